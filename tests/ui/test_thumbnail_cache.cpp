/*
 * Checks the thumbnails that ThumbnailCache delivers for maps and lands: how they look, when they
 * are decoded again, and that a cancelled request delivers nothing. Pictures are written to a test
 * world and requested through a PictureCache that counts its thumbnail decodes. Results come by
 * signal into a QSignalSpy, inside the request itself for kept thumbnails and later, from the
 * event loop, for new ones. The tests wait for isBusy() to turn false before they count what a
 * request brought.
 */
#include "data/map_files.h"
#include "data/world_index.h"
#include "data/world_lands.h"
#include "scene/map_picture.h"
#include "scene/picture_cache.h"
#include "scene/reduced_picture.h"
#include "tests/support/land_graph_world.h"
#include "tests/support/test_world.h"
#include "ui/thumbnail_cache.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace mapview;

namespace {

// A bound and not the final size, since the proportions are kept: 240 x 180 fills it, while 60 x
// 250 comes out 21 x 90.
const QSize kFit(120, 90);

// The largest difference of a channel between two pictures of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    // Both pictures must have the same size, because b is read at a's coordinates. Two empty
    // pictures give 0.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The worst channel counts and not an average, so one wrong pixel is enough to show.
            // Alpha is left out.
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// Decodes counted, so that a test sees which thumbnails were made again.
struct CountingPictures {
    // Declared first and so destroyed last: the cache lets go of the folder before the folder is
    // removed.
    QTemporaryDir folder;
    // Shared because the decoder keeps a copy of the pointer, and atomic because decoding may run
    // on a thread other than the test's.
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<PictureCache> cache;

    CountingPictures()
    {
        PictureCache::Decoders decoders = PictureCache::DefaultDecoders();
        // Only this decoder is replaced, and it passes the work on to the real one, so the
        // thumbnails stay genuine.
        decoders.Thumbnail = [decodes = decodes](const QString& path, QSize fit, const std::atomic<bool>* stop,
                                                 FileStamp* stamp) {
            // Counted before the work, so a decode that fails or is stopped counts as well.
            ++*decodes;
            return DecodeThumbnail(path, fit, stop, stamp);
        };
        cache = std::make_shared<PictureCache>(std::make_shared<DiskCache>(folder.path()), decoders);
    }
};

// Serves both signals, as each carries a number and then an image. A later delivery for a number
// replaces the earlier one, so repeats have to be counted on the spy itself.
QHash<MapNumber, QImage> Delivered(const QSignalSpy& spy)
{
    QHash<MapNumber, QImage> pictures;
    for (const QList<QVariant>& call : spy)
        pictures.insert(call.at(0).value<MapNumber>(), call.at(1).value<QImage>());
    return pictures;
}

} // namespace

class ThumbnailCacheTest : public QObject {
    Q_OBJECT

private slots:
    void thumbnailsMatchAScaledFullDecode_data();
    void thumbnailsMatchAScaledFullDecode();
    void keptUntilTheFileChanges();
    void nothingAfterCancel();
    void landsOfMoreThanOneMap();
};

void ThumbnailCacheTest::thumbnailsMatchAScaledFullDecode_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("a reduction by two exactly") << QSize(240, 180);
    QTest::newRow("sides not multiples, then scaled") << QSize(250, 170);
    QTest::newRow("tall") << QSize(60, 250);
    // Enlarged: 50 x 40 becomes 112 x 90, where the height is the side that limits it.
    QTest::newRow("smaller than the thumbnail") << QSize(50, 40);
}

void ThumbnailCacheTest::thumbnailsMatchAScaledFullDecode()
{
    QFETCH(QSize, size);
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(size.width(), size.height())});
    CountingPictures pictures;
    ThumbnailCache cache(pictures.cache);
    QSignalSpy spy(&cache, &ThumbnailCache::thumbnailReady);
    const QString path = MapFilePath(world.maps(), 1, MapFile::Picture);
    cache.request({{1, path}}, kFit);
    QTRY_COMPARE_WITH_TIMEOUT(spy.size(), 1, 10000);
    const QImage thumbnail = Delivered(spy).value(1);
    const QImage full = DecodeMapPictureFile(path, QImage());
    // A smaller picture is enlarged to fit, as a larger one is reduced.
    const QImage expected = full.scaled(kFit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Sizes are compared first because LargestDifference() relies on their being equal.
    QCOMPARE(thumbnail.size(), expected.size());
    const int difference = LargestDifference(thumbnail.convertToFormat(QImage::Format_RGB32),
                                             expected.convertToFormat(QImage::Format_RGB32));
    // Reducing a picture in steps rounds differently from scaling it once, so up to 6 of 255 is
    // let through on a channel.
    QVERIFY2(difference <= 6, qPrintable(QString::number(difference)));
}

void ThumbnailCacheTest::keptUntilTheFileChanges()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(200, 150)});
    world.addMap(2, {.Picture = GradientPicture(100, 150)});
    CountingPictures pictures;
    ThumbnailCache cache(pictures.cache);
    QSignalSpy spy(&cache, &ThumbnailCache::thumbnailReady);
    const QList<ThumbnailCache::MapPicture> maps = {{1, MapFilePath(world.maps(), 1, MapFile::Picture)},
                                                    {2, MapFilePath(world.maps(), 2, MapFile::Picture)}};
    cache.request(maps, kFit);
    QTRY_VERIFY_WITH_TIMEOUT(!cache.isBusy(), 10000);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(pictures.decodes->load(), 2);

    // Asked again: given at once, made again by nobody.
    spy.clear();
    cache.request(maps, kFit);
    // Compared with no wait in between: kept thumbnails are delivered before request() returns.
    QCOMPARE(spy.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!cache.isBusy(), 10000);
    // The wait gives a second delivery time to turn up, and none does.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(pictures.decodes->load(), 2);

    // Map 2's picture changed: its thumbnail is made again and delivered
    // after the old one.
    QImage red(100, 150, QImage::Format_RGB32);
    red.fill(qRgb(220, 0, 0));
    world.addMap(2, {.Picture = red});
    spy.clear();
    cache.request(maps, kFit);
    QTRY_VERIFY_WITH_TIMEOUT(!cache.isBusy(), 10000);
    // Three deliveries: the two kept thumbnails at once, then map 2's new one.
    QCOMPARE(spy.size(), 3);
    QCOMPARE(spy.last().at(0).value<MapNumber>(), MapNumber(2));
    // A picture of one colour keeps it when scaled, so the pixel can be compared exactly.
    QCOMPARE(QColor(spy.last().at(1).value<QImage>().pixel(5, 5)), QColor(220, 0, 0));
    QCOMPARE(pictures.decodes->load(), 3);
}

void ThumbnailCacheTest::nothingAfterCancel()
{
    TestWorld world;
    QList<ThumbnailCache::MapPicture> first;
    // Twenty pictures make it likely that work is still under way when cancel() follows.
    for (MapNumber n = 1; n <= 20; ++n) {
        world.addMap(n, {.Picture = GradientPicture(200, 200)});
        first.append({n, MapFilePath(world.maps(), n, MapFile::Picture)});
    }
    world.addMap(99, {.Picture = GradientPicture(100, 100)});
    CountingPictures pictures;
    ThumbnailCache cache(pictures.cache);
    QSignalSpy spy(&cache, &ThumbnailCache::thumbnailReady);
    cache.request(first, kFit);
    cache.cancel();
    // Holds at once, with no event loop run since the cancel.
    QVERIFY(!cache.isBusy());
    // The next request's results come after anything the first could post.
    cache.request({{99, MapFilePath(world.maps(), 99, MapFile::Picture)}}, kFit);
    QTRY_VERIFY_WITH_TIMEOUT(!cache.isBusy(), 10000);
    // A late thumbnail of the first request would show up here as a number from 1 to 20.
    QCOMPARE(Delivered(spy).keys(), QList<MapNumber>{99});

    // Destroyed while it works: it stops and waits for its thread.
    auto doomed = std::make_unique<ThumbnailCache>(pictures.cache);
    doomed->request(first, kFit);
    // Nothing is compared afterwards: the check is that the destructor returns, without hanging or
    // crashing.
    doomed.reset();
}

void ThumbnailCacheTest::landsOfMoreThanOneMap()
{
    TestWorld world;
    WriteLandWorld(world, QStringLiteral("Болото"));
    const std::optional<WorldIndex> index = BuildWorldIndex(world.maps());
    QVERIFY(index);
    const WorldLands lands = LayOutLands(*index);
    CountingPictures pictures;
    ThumbnailCache cache(pictures.cache);
    QSignalSpy spy(&cache, &ThumbnailCache::landThumbnailReady);
    cache.requestLands(world.maps(), lands.Lands, QSize(160, 112));
    QTRY_VERIFY_WITH_TIMEOUT(!cache.isBusy(), 10000);
    QHash<MapNumber, QImage> delivered = Delivered(spy);
    QList<MapNumber> numbers = delivered.keys();
    // A hash gives its keys in no fixed order, so they are sorted before the comparison.
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<MapNumber>{1, 3}));
    // Land 1 is two maps of 100 x 80 side by side: drawn whole, within the fit.
    const QImage land = delivered.value(1);
    // Both maps together are 200 x 80, which fits into 160 x 112 as 160 x 64.
    QVERIFY(land.width() <= 160 && land.height() <= 112);
    QVERIFY(land.width() > land.height());
    // Kept: asked again, given at once.
    spy.clear();
    cache.requestLands(world.maps(), lands.Lands, QSize(160, 112));
    // Again no wait: both come from within requestLands().
    QCOMPARE(spy.size(), 2);
}

// Signals and timers need only a QCoreApplication, and QImage works without a display. A test that
// used widgets or QPixmap would need QTEST_MAIN.
QTEST_GUILESS_MAIN(ThumbnailCacheTest)
#include "test_thumbnail_cache.moc"
