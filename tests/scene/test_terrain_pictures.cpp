/*
 * Builds small worlds of maps in temporary folders and checks how a land of them is laid out,
 * which reduction level a zoom picks, and how TerrainPictures makes, keeps and drops its pictures.
 * The landscape in world_ is written once and only read by the tests; the one that changes a map
 * writes a world of its own. Each test that makes pictures starts from an empty cache folder, so
 * nothing on disk carries over from another test. Results arrive from worker threads through the
 * event loop, which is why the tests wait on a QSignalSpy or poll with QTRY macros.
 */
#include "data/world_index.h"
#include "data/world_lands.h"
#include "scene/land_picture.h"
#include "scene/map_loader.h"
#include "scene/reduced_picture.h"
#include "scene/terrain_pictures.h"
#include "tests/support/landscape_world.h"
#include "tests/support/process_census.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace mapview;

namespace {

// A picture cache whose decoders are the default ones with a counter in front. Only calls that
// reach a decoder are counted, so a picture served from the disk cache leaves the numbers as they
// were.
struct CountedCache {
    // The decoders hold shares of the counters, so these outlive a CountedCache that was only a
    // temporary from which Cache was taken. They are atomic because decoders run outside the
    // test's thread.
    std::shared_ptr<std::atomic<int>> Pyramids = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> Thumbnails = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<PictureCache> Cache;

    explicit CountedCache(const QString& folder)
    {
        PictureCache::Decoders decoders = PictureCache::DefaultDecoders();
        // The default decoder is copied into make before the member is overwritten. Captured by
        // reference instead, the wrapper would call itself without end.
        decoders.Pyramid = [count = Pyramids, make = decoders.Pyramid](const QString& path,
                                                                       const std::atomic<bool>* stop,
                                                                       FileStamp* stamp) {
            ++*count;
            return make(path, stop, stamp);
        };
        decoders.Thumbnail = [count = Thumbnails, make = decoders.Thumbnail](const QString& path, QSize fit,
                                                                             const std::atomic<bool>* stop,
                                                                             FileStamp* stamp) {
            ++*count;
            return make(path, fit, stop, stamp);
        };
        Cache = std::make_shared<PictureCache>(std::make_shared<DiskCache>(folder), decoders);
    }
};

// The layout of the land that holds map 1. landOf gives a row in Lands, not a land number, so it
// can be used as an index straight away.
std::shared_ptr<const TerrainLayout> LandscapeLayout(const QString& maps)
{
    const WorldIndex index = BuildWorldIndex(maps).value();
    const WorldLands lands = LayOutLands(index);
    return std::make_shared<const TerrainLayout>(lands.Lands[lands.landOf(1)], index);
}

} // namespace

class TestTerrainPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WriteLandscapeWorld(world_); }
    void layout();
    void levelForZoom_data();
    void levelForZoom();
    void landsLaidOutOffThread();
    void overviewKeptOnDiskAndRemadeOnChange();
    void picturesAtEachLevel_data();
    void picturesAtEachLevel();
    void levelsStayWithinTheirBudget();
    void destroyedInsideWorkLeavesNoThread();

private:
    // Shared by the tests and not written again after initTestCase; a test that changes maps needs
    // its own TestWorld.
    TestWorld world_;
};

// Maps in drawing order, found by the part of the land they meet.
void TestTerrainPictures::layout()
{
    const auto land = LandscapeLayout(world_.maps());
    QCOMPARE(land->width(), 300);
    QCOMPARE(land->height(), 200);
    QCOMPARE(int(land->maps().size()), 5);
    QCOMPARE(land->overviewShift(), TerrainLayout::kLeastOverviewShift);
    // An eighth of 300 x 200, rounded up so that the last partial column is kept: 300 / 8 = 37.5
    // gives 38, 200 / 8 gives 25.
    QCOMPARE(land->overviewSize(), QSize(38, 25));
    // 5 was placed after 2 and lies on top of it.
    QCOMPARE(land->map(land->mapAt(QPointF(210, 70))).Number, MapNumber(5));
    QCOMPARE(land->map(land->mapAt(QPointF(130, 70))).Number, MapNumber(2));
    QCOMPARE(land->mapAt(QPointF(170, 95)), -1); // the gap right of 3
    std::vector<int> rows;
    // The rectangle covers x 100 to 130 and y 80 to 95, where maps 1, 2 and 3 meet, and so has to
    // find all three but neither 4 nor 5.
    land->mapsIn(QRectF(100, 80, 30, 15), rows);
    QList<MapNumber> numbers;
    for (const int row : rows)
        numbers.append(land->map(row).Number);
    // Sorted because the rows need not come in the order of the map numbers.
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers, (QList<MapNumber>{1, 2, 3}));
    QCOMPARE(land->map(land->rowOf(4)).Label, QStringLiteral("(4)"));
}

// The level is the whole part of log2(1 / zoom), and 0 from 1:1 upwards. Zoom 0.3 gives log2(3.33)
// = 1.74, so level 1, drawn at 0.6 of its size; zoom 0.01 gives 6.64, so level 6, drawn at 0.64.
void TestTerrainPictures::levelForZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<int>("level");
    QTest::newRow("4:1") << 4.0 << 0;
    QTest::newRow("1:1") << 1.0 << 0;
    QTest::newRow("just below 1:1") << 0.99 << 0;
    QTest::newRow("1/2") << 0.5 << 1;
    QTest::newRow("fitted 0.3") << 0.3 << 1;
    QTest::newRow("1/16") << 1.0 / 16 << 4;
    QTest::newRow("fitted 1/100") << 0.01 << 6;
}

// A level is never scaled up, nor down by half or more.
void TestTerrainPictures::levelForZoom()
{
    QFETCH(double, zoom);
    QFETCH(int, level);
    QCOMPARE(TerrainLevel(zoom), level);
}

void TestTerrainPictures::landsLaidOutOffThread()
{
    QTemporaryDir cache;
    TerrainPictures pictures(world_.maps(), CountedCache(cache.path()).Cache);
    // Connected before the work starts, so that the signal cannot be missed.
    QSignalSpy laidOut(&pictures, &TerrainPictures::landsLaidOut);
    pictures.layOutLands(BuildWorldIndex(world_.maps()).value(), MapNumber(7));
    QVERIFY(laidOut.wait(10000));
    const auto lands = laidOut.at(0).at(0).value<std::shared_ptr<const WorldLands>>();
    const auto layout = laidOut.at(0).at(1).value<std::shared_ptr<const TerrainLayout>>();
    QCOMPARE(lands->Lands.size(), 3);
    // The layout has to be that of the land asked for with map 7, not of the first land in the
    // list.
    QCOMPARE(layout->number(), MapNumber(7));
}

// Made from thumbnails the first time, read back from disk the second, and
// made again when a picture changes.
void TestTerrainPictures::overviewKeptOnDiskAndRemadeOnChange()
{
    // A world of its own, because map 1 is replaced further down.
    TestWorld world;
    WriteLandscapeWorld(world);
    QTemporaryDir cacheFolder;
    struct Made {
        QImage Overview;
        int Thumbnails = -1;
        bool Halved = false;
    };
    // Each call starts with new counters and a new TerrainPictures over the same cache folder, so
    // only what is on disk passes from one call to the next.
    const auto overviewOf = [&] {
        CountedCache counted(cacheFolder.path());
        Made made;
        TerrainPictures pictures(world.maps(), counted.Cache);
        QSignalSpy done(&pictures, &TerrainPictures::overviewCompleted);
        pictures.setLand(LandscapeLayout(world.maps()));
        if (done.wait(10000)) {
            made.Overview = pictures.overview(0);
            // The halved overview may come after overviewCompleted, so it is polled for while the
            // event loop runs.
            made.Halved = QTest::qWaitFor([&] { return pictures.overview(1).width() < made.Overview.width(); });
        }
        made.Thumbnails = counted.Thumbnails->load();
        return made;
    };
    const Made first = overviewOf();
    // One thumbnail for each of the five maps of the land.
    QCOMPARE(first.Thumbnails, 5);
    QVERIFY(first.Halved);
    QCOMPARE(first.Overview.size(), QSize(38, 25));
    // Pixel (3, 3) stands for the land from (24, 24) to (31, 31), well inside map 1, and so has to
    // be opaque.
    QCOMPARE(qAlpha(first.Overview.pixel(3, 3)), 255);
    const Made again = overviewOf();
    QCOMPARE(again.Thumbnails, 0);
    QCOMPARE(again.Overview, first.Overview);
    // The piece is looked up for its exits: passed on unchanged, they keep the land laid out as
    // before, and only the pixels differ.
    for (const LandscapePiece& piece : LandscapePieces()) {
        if (piece.Number == 1)
            world.addMap(1, {.Picture = GradientPicture(120, 90), .Exits = piece.Exits});
    }
    const Made changed = overviewOf();
    // Only the changed picture is decoded again: the others' thumbnails are on disk.
    QCOMPARE(changed.Thumbnails, 1);
    QVERIFY(changed.Overview != first.Overview);
}

void TestTerrainPictures::picturesAtEachLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("plain");
    QTest::newRow("full, with marks") << 0 << false;
    QTest::newRow("full, plain") << 0 << true;
    QTest::newRow("1/2") << 1 << false;
    QTest::newRow("1/4") << 2 << false;
    QTest::newRow("1/64, past map 5's smallest level") << 6 << false;
}

void TestTerrainPictures::picturesAtEachLevel()
{
    QFETCH(int, level);
    QFETCH(bool, plain);
    QTemporaryDir cacheFolder;
    TerrainPictures pictures(world_.maps(), CountedCache(cacheFolder.path()).Cache);
    // Set before anything is asked for, so that the pictures are made in the style under test from
    // the start.
    pictures.setPlain(plain);
    const auto land = LandscapeLayout(world_.maps());
    pictures.setLand(land);
    std::vector<int> rows;
    for (int row = 0; row < int(land->maps().size()); ++row)
        rows.push_back(row);
    pictures.request(rows, level);
    QTRY_COMPARE(pictures.pending(), 0);
    MapLoader loader(world_.maps());
    for (const int row : rows) {
        const TerrainMap& map = land->map(row);
        const QImage& picture = pictures.picture(row, level);
        QVERIFY(!picture.isNull());
        // Full size has to match what RenderLandMap draws, with or without marks; reduced levels
        // are checked by size alone.
        if (level == 0) {
            QImage expected;
            RenderLandMap(loader, map.Number, QSize(map.W, map.H), plain, expected);
            QCOMPARE(picture, expected);
        } else {
            // A map has only so many levels. Past its last one the smallest picture is given
            // instead of none, hence the min.
            const int levels = PyramidLevels(QSize(map.W, map.H));
            QCOMPARE(picture.size(), ReducedSize(QSize(map.W, map.H), std::min(level, levels)));
        }
    }
}

// Levels drawn in an earlier paint go first; those of the paint under way
// stay however many there are.
void TestTerrainPictures::levelsStayWithinTheirBudget()
{
    QTemporaryDir cacheFolder;
    TerrainPictures pictures(world_.maps(), CountedCache(cacheFolder.path()).Cache);
    const auto land = LandscapeLayout(world_.maps());
    pictures.setLand(land);
    // Bytes of a 180 x 90 picture halved once, at four bytes a pixel: 90 x 45 x 4 = 16200. The
    // budget below is two of these, 32400.
    const qint64 oneLevel = qint64(ReducedSize(QSize(180, 90), 1).width()) * 45 * 4;
    pictures.setBudget({oneLevel * 2, oneLevel * 2});
    for (int row = 0; row < int(land->maps().size()); ++row) {
        // A new paint for each row, which makes the levels of the rows before it free to go.
        pictures.beginPaint();
        pictures.request({row}, 1);
        QTRY_VERIFY(!pictures.picture(row, 1).isNull());
        // One level more than the budget is allowed, as the paint under way keeps its picture even
        // when that goes over.
        QVERIFY2(pictures.keptBytes() <= oneLevel * 2 + oneLevel, qPrintable(QString::number(pictures.keptBytes())));
    }
    QVERIFY(!pictures.picture(int(land->maps().size()) - 1, 1).isNull());
    QVERIFY(pictures.picture(0, 1).isNull());
}

void TestTerrainPictures::destroyedInsideWorkLeavesNoThread()
{
    // Qt's own pool converts and scales large images on threads of its own,
    // which stay idle for a while unless told otherwise; they are not ours.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    // The pool's idle threads have to be gone before the names are taken, or the comparison at the
    // end would start from a wrong list.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    const QStringList before = ThreadNames();
    QTemporaryDir cacheFolder;
    auto entered = std::make_shared<std::atomic<int>>(0);
    PictureCache::Decoders decoders = PictureCache::DefaultDecoders();
    // Counts itself in and then spins until told to stop. The decoders below therefore cannot
    // finish by themselves: unless the destructor sets the stop flag, the test hangs.
    const auto hold = [entered](const std::atomic<bool>* stop) {
        ++*entered;
        while (!stop->load())
            std::this_thread::yield();
    };
    decoders.Thumbnail = [hold](const QString&, QSize, const std::atomic<bool>* stop, FileStamp*) {
        hold(stop);
        return QImage();
    };
    decoders.Pyramid = [hold](const QString&, const std::atomic<bool>* stop, FileStamp*) {
        hold(stop);
        return QList<QImage>();
    };
    {
        TerrainPictures pictures(world_.maps(),
                                 std::make_shared<PictureCache>(std::make_shared<DiskCache>(cacheFolder.path()),
                                                                decoders));
        const auto land = LandscapeLayout(world_.maps());
        pictures.setLand(land);
        pictures.request({0, 1, 2}, 1);
        pictures.request({0, 1, 2}, 0);
        // Waits until two decoders are inside their work, so that the end of this block destroys
        // pictures while threads are busy.
        QTRY_VERIFY(entered->load() >= 2);
        QVERIFY(pictures.pending() > 0);
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    // Polled, as a thread that has ended may stay listed for a moment.
    QTRY_VERIFY2(NoThreadBeyond(before), qPrintable(ThreadNames().join(QLatin1String(", "))));
}

// No GUI application is needed: QImage works without one, and the core application supplies the
// event loop the waits rely on.
QTEST_GUILESS_MAIN(TestTerrainPictures)
#include "test_terrain_pictures.moc"
