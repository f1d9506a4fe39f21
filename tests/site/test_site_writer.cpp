/*
 * Writes whole sites from small worlds and holds them against other evidence: a first run into an
 * empty folder, the maps as they are rendered, and an index built anew from the same data. Before
 * each test or data row, init gives a fresh world and output folder, while leaflet_ and cache_
 * serve the whole class. Tests go through write(), which returns the run's status and counters;
 * ContentTree and TimeTree then show which files differ and which were touched. Tests of repeated
 * runs usually call AgeFiles between them, so that a rewritten file shows by its time. The helpers
 * at the top report failures with QVERIFY, which leaves only the helper, so their callers ask
 * currentTestFailed afterwards.
 */
#include "data/atlas_values.h"
#include "data/world_index.h"
#include "data/world_lands.h"
#include "scene/land_picture.h"
#include "scene/map_export.h"
#include "scene/map_loader.h"
#include "scene/marker_index.h"
#include "site/site_json.h"
#include "site/site_state.h"
#include "site/site_tiles.h"
#include "tests/site/site_test_world.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <unistd.h>

using namespace mapview;

namespace {

// QJsonDocument holds only arrays and objects, so the value is wrapped in an array of one.
// Comparing the text also tells types apart: the number 5 gives [5], the string gives ["5"].
QString Json(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// A map as --render draws it, opaque.
QImage RenderedMap(const QString& folder, MapNumber n)
{
    LoadedMap map = MapLoader(folder).load(n, std::nullopt);
    const QImage image = ExportedPicture(map, {.Scale = 1, .Plain = false, .ArrivalRing = false});
    // The step through RGB32 drops the alpha channel, and the way back sets it to 255, so the
    // result has the same format as the cut tiles and can be compared pixel by pixel.
    return image.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
}

// A rectangle of a land's pixels as its tiles of level z hold them;
// transparent where no tile is.
QImage TilesCut(const QDir& site, MapNumber land, int z, const QRect& rect)
{
    QImage cut(rect.size(), QImage::Format_ARGB32);
    cut.fill(0);
    // right() and bottom() are the last pixels inside the rectangle, so both ends count. With
    // tiles of 256, a rectangle at x 120 and 180 wide ends at 299 and touches columns 0 and 1.
    for (int ty = rect.top() / kTileSize; ty <= rect.bottom() / kTileSize; ++ty) {
        for (int tx = rect.left() / kTileSize; tx <= rect.right() / kTileSize; ++tx) {
            // A tile that is not there loads as a null image. The loop below then copies nothing,
            // and its part of the cut stays transparent.
            const QImage tile = QImage(site.filePath(TilePath(land, z, tx, ty))).convertToFormat(QImage::Format_ARGB32);
            // The part of the rectangle inside this tile, in land pixels. Subtracting the
            // rectangle's corner gives the place in the cut, and the remainder by kTileSize the
            // place in the tile.
            const QRect part = rect.intersected(QRect(tx * kTileSize, ty * kTileSize, kTileSize, kTileSize));
            for (int y = part.top(); y <= part.bottom() && !tile.isNull(); ++y) {
                for (int x = part.left(); x <= part.right(); ++x)
                    cut.setPixel(x - rect.left(), y - rect.top(), tile.pixel(x % kTileSize, y % kTileSize));
            }
        }
    }
    return cut;
}

// Where map n's page takes its pixels from, as its data says, checked
// against --render: its own picture, or its land's deepest tiles cut to its
// place (which no map drawn later may cover).
void CheckPageSource(const QDir& site, const QString& folder, MapNumber n, bool ownPicture)
{
    const QString key = QStringLiteral("maps/%1").arg(n);
    const QJsonObject page = DataJson(ReadAll(site.filePath(QStringLiteral("data/%1.js").arg(key))), key).object();
    // Land and place are worked out anew from the game data, so the page's numbers are checked
    // against something the site writer did not supply.
    const std::optional<WorldIndex> index = BuildWorldIndex(folder);
    QVERIFY(index);
    const WorldLands lands = LayOutLands(*index);
    const Land& land = lands.Lands[lands.landOf(n)];
    const auto place = std::find_if(land.Maps.cbegin(), land.Maps.cend(), [&](const LandMap& m) { return m.Map == n; });
    // The order matters: the iterator may be read only once it is known not to be the end. A map
    // without a size has no place to cut from.
    QVERIFY(place != land.Maps.cend() && place->Size);
    const QString picture = QStringLiteral("pictures/%1.png").arg(n);
    const QImage expected = RenderedMap(folder, n);
    // With a picture of its own the page must name no tiles, and the file has to hold the rendered
    // map exactly.
    if (ownPicture) {
        QVERIFY(page[QStringLiteral("tiles")].isNull());
        QCOMPARE(page[QStringLiteral("picture")].toString(), picture);
        const QImage written = QImage(site.filePath(picture)).convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(FirstDifference(written, expected).isEmpty(), qPrintable(FirstDifference(written, expected)));
        return;
    }
    QVERIFY(page[QStringLiteral("picture")].isNull());
    // A page that uses tiles must leave no picture file behind either, for instance one from an
    // earlier run.
    QVERIFY(!QFileInfo::exists(site.filePath(picture)));
    const int z = SiteMaxZoom(land.Width, land.Height);
    // The whole object is compared, so a missing or additional key fails as well as a wrong
    // number. X and Y are cast because QJsonValue has a constructor for qint64, which need not be
    // the same type as int64_t.
    QCOMPARE(page[QStringLiteral("tiles")].toObject(),
             (QJsonObject{{QStringLiteral("land"), land.Number},
                          {QStringLiteral("x"), qint64(place->X)},
                          {QStringLiteral("y"), qint64(place->Y)},
                          {QStringLiteral("maxZoom"), z}}));
    // The deepest level is 1:1, so the map's place in the land serves as the rectangle without
    // scaling.
    const QImage cut = TilesCut(site, land.Number, z,
                                QRect(int(place->X), int(place->Y), place->Size->width(), place->Size->height()));
    QVERIFY2(FirstDifference(cut, expected).isEmpty(), qPrintable(FirstDifference(cut, expected)));
}

} // namespace

class SiteWriterTest : public QObject {
    Q_OBJECT

private slots:
    void jsonIsScriptSafe_data();
    void jsonIsScriptSafe();
    void init();
    void sameWorldSameBytes();
    void secondRunReadsNothing();
    void unchangedRunDoesNothing_data();
    void unchangedRunDoesNothing();
    void changesRedoOnlyTheirFiles_data();
    void changesRedoOnlyTheirFiles();
    void removedMapTakesItsFiles();
    void mendedTilesAreFreshTiles();
    void hostileTextsStayData_data();
    void hostileTextsStayData();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void dataMatchesTheIndex();
    void deepestTilesAreTheWorldPicture();
    void stateReadsBackOrNotAtAll();
    void oldJsonStateKeepsTheTiles();
    void halvingWeighsByAlpha_data();
    void halvingWeighsByAlpha();
    void coveredMapKeepsItsPicture();

private:
    // Runs WriteSite on the current world into the given folder. Two jobs by default, so that most
    // tests exercise the threaded path.
    SiteResult write(const QString& out, int jobs = 2) const;
    void checkTilesAgainstTheLand();

    // Held by pointers so that init, and tests that need another world, can replace them;
    // replacing one deletes the old folder.
    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<QTemporaryDir> out_;
    FakeLeaflet leaflet_;
    // Shared by the tests, whose output folders have different paths. One row of
    // unchangedRunDoesNothing deletes it, and the next run has to make it again.
    QTemporaryDir cache_; // the user's cache folder
};

void SiteWriterTest::jsonIsScriptSafe_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("script end") << "</script><!--";
    QTest::newRow("markup") << "<b>&amp;</b> > <";
    // Both separators are plain characters in JSON, but ended a line in JavaScript strings before
    // ES2019, so a script file needs them escaped.
    QTest::newRow("line separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("quotes and backslash") << "\"'\\";
    QTest::newRow("controls") << QStringLiteral("\u0001\n\r\t\u001f");
    QTest::newRow("Cyrillic") << "Деревня № 1";
}

void SiteWriterTest::jsonIsScriptSafe()
{
    QFETCH(QString, text);
    // The text is used as key and as value, since both have to be escaped.
    const QByteArray file = SiteDataFile(QStringLiteral("maps/-3"), SiteJson(QJsonObject{{text, text}}));
    // The file ends in a line break by design, so a bare one cannot be searched for here. The
    // count below takes care of it: exactly one, the last.
    for (const char* raw : {"<", ">", "&", "\xe2\x80\xa8", "\xe2\x80\xa9", "\n\"", "\r"})
        QVERIFY2(!file.contains(raw), raw);
    QVERIFY(file.endsWith(");\n"));
    QCOMPARE(file.count('\n'), 1);
    // Escaping must not change the text: parsed again, it has to be the same string.
    const QJsonDocument json = DataJson(file, QStringLiteral("maps/-3"));
    QCOMPARE(json.object().value(text).toString(), text);
}

// Called by Qt Test before each test function and each data row, so no row sees the changes made
// by another.
void SiteWriterTest::init()
{
    world_ = std::make_unique<TestWorld>();
    WriteSiteWorld(*world_);
    out_ = std::make_unique<QTemporaryDir>();
}

SiteResult SiteWriterTest::write(const QString& out, int jobs) const
{
    SiteOptions options;
    options.DataFolder = world_->maps();
    options.OutputFolder = out;
    options.Jobs = jobs;
    // A folder inside cache_, so the runs neither read nor fill the real cache of the user.
    options.CacheFolder = cache_.filePath(QStringLiteral("sites"));
    leaflet_.apply(options);
    return WriteSite(options);
}

void SiteWriterTest::sameWorldSameBytes()
{
    // Into a fresh folder and into one that has a site already; with one
    // thread and with several.
    const QString a = out_->filePath(QStringLiteral("a"));
    const QString b = out_->filePath(QStringLiteral("b"));
    QCOMPARE(write(a, 1).Status, 0);
    QCOMPARE(write(b, 3).Status, 0);
    // The tree of the run with one thread is the measure for the other two runs.
    const QMap<QString, QByteArray> tree = ContentTree(a);
    QCOMPARE(ContentTree(b), tree);
    for (const char* file : {"index.html",
                             "atlas.html",
                             "search.html",
                             "maps/1.html",
                             "static/common.js",
                             "static/leaflet/leaflet.js",
                             "static/leaflet/LICENSE",
                             "static/leaflet/images/marker-icon.png",
                             "data/world.js",
                             "data/atlas.js",
                             "data/routes.js",
                             "data/maps/1.js",
                             "data/find/monsters/0.js",
                             "data/find/exits/0.js",
                             "data/find/hidden/0.js",
                             "pictures/2.png",
                             "items/1.png",
                             "tiles/1/1/0/0.png",
                             "tiles/1/0/0/0.png",
                             "tiles/7/0/0/0.png",
                             "site-state.bin"}) {
        QVERIFY2(tree.contains(QString::fromLatin1(file)), file);
    }
    // No picture for the map whose picture cannot be read, nor for the item
    // whose picture file is missing; none for maps the tiles show whole.
    for (int n : {1, 3, 4, 5, 7, 9})
        QVERIFY2(!tree.contains(QStringLiteral("pictures/%1.png").arg(n)), qPrintable(QString::number(n)));
    // Item 2 is needed by an exit of map 1 and its entry names picture 9, but only picture 4 was
    // written.
    QVERIFY(!tree.contains(QStringLiteral("items/2.png")));
    // Nothing of the machine in any file: no folder of it, no temporary name.
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        QVERIFY2(!ReadAll(QDir(a).filePath(it.key())).contains(world_->root().toUtf8()), qPrintable(it.key()));
        QVERIFY2(!it.key().contains(QLatin1Char('~')) && !it.key().endsWith(QStringLiteral(".part")),
                 qPrintable(it.key()));
    }
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("data/"))) {
            // The key is the path without its folder and ending: "data/maps/1.js" loses five
            // characters in front and three behind, which leaves "maps/1".
            const QString key = it.key().sliced(5).chopped(3);
            QVERIFY2(IsCanonicalDataFile(ReadAll(QDir(a).filePath(it.key())), key), qPrintable(key));
        }
    }
    // A run over a finished site must not disturb it, whatever number of jobs made it.
    QCOMPARE(write(b, 2).Status, 0);
    QCOMPARE(ContentTree(b), tree);
}

void SiteWriterTest::secondRunReadsNothing()
{
    const QString site = out_->path();
    const SiteResult first = write(site);
    QCOMPARE(first.Status, 0);
    // Shows that the counters count at all, without which the zeros of the second run would prove
    // nothing.
    QVERIFY(first.PictureReads > 0);
    QVERIFY(first.MapsDrawn > 0);
    AgeFiles(site);
    const QMap<QString, QDateTime> times = TimeTree(site);
    const SiteResult second = write(site);
    QCOMPARE(second.Status, 0);
    QCOMPARE(second.PictureReads, 0);
    QCOMPARE(second.MapsDrawn, 0);
    QCOMPARE(second.TilesMade, 0);
    // Includes the state file: with nothing to record, it too has to stay as it is.
    QCOMPARE(second.FilesWritten, 0);
    QCOMPARE(second.FilesRemoved, 0);
    // The counters are the writer's own account; the files' times confirm it from outside.
    QCOMPARE(TimeTree(site), times);
}

void SiteWriterTest::unchangedRunDoesNothing_data()
{
    // Whatever a full run would find to do must stop a run from taking
    // the folders as the last run left them; after the full run the next
    // one finds nothing to do again.
    QTest::addColumn<QString>("change");
    // Empty where the change leaves no file of the site to be made again.
    QTest::addColumn<QString>("restored"); // a file of the site the full run makes again
    QTest::newRow("nothing") << QString() << QString();
    QTest::newRow("a game file touched") << "touch maps/1.map" << QString();
    QTest::newRow("a game file added") << "add maps/77.map" << QString();
    QTest::newRow("an item picture touched") << "touch tga/items/4.bmp000.png" << QString();
    QTest::newRow("a map page removed") << "remove site/maps/2.html"
                                        << "maps/2.html";
    QTest::newRow("a map's data removed") << "remove site/data/maps/1.js"
                                          << "data/maps/1.js";
    QTest::newRow("a script edited") << "edit site/static/common.js"
                                     << "static/common.js";
    QTest::newRow("the world's data edited") << "edit site/data/world.js"
                                             << "data/world.js";
    QTest::newRow("the state copied in") << "copy site/site-state.bin" << QString();
    QTest::newRow("the memory lost") << "remove cache" << QString();
}

void SiteWriterTest::unchangedRunDoesNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, restored);
    const QString site = out_->filePath(QStringLiteral("site"));
    QCOMPARE(write(site).NothingChanged, false);
    const QMap<QString, QByteArray> bytes = ContentTree(site);
    const QMap<QString, QDateTime> times = TimeTree(site);
    const SiteResult same = write(site);
    QVERIFY(same.NothingChanged);
    // FilesUnchanged is in the sum as well: such a run does not even get as far as comparing its
    // files with those on disk.
    QCOMPARE(same.FilesWritten + same.FilesUnchanged + same.PictureReads + same.MapsDrawn, 0);
    QCOMPARE(TimeTree(site), times);
    if (change.isEmpty())
        return;

    // A change reads "verb path". The verb is the part before the first space, and the rest is the
    // path.
    const QString what = change.section(QLatin1Char(' '), 0, 0);
    const QString where = change.section(QLatin1Char(' '), 1);
    const QDir root(world_->root());
    // Three places are possible: the cache folder, a file of the site, or a file of the world.
    // sliced(4) drops "site" but keeps the slash, so "site/maps/2.html" becomes the site folder
    // followed by "/maps/2.html".
    const QString path = where == QLatin1String("cache") ? cache_.path()
        : where.startsWith(QLatin1String("site/"))       ? site + where.sliced(4)
                                                         : root.filePath(where);
    if (what == QLatin1String("touch")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Five seconds ahead, so the time differs from the recorded one even on a file system with
        // coarse times.
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime));
    } else if (what == QLatin1String("add")) {
        WriteFileBytes(path, "not a map anyone lists");
    } else if (what == QLatin1String("remove")) {
        QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
    } else if (what == QLatin1String("edit")) {
        WriteFileBytes(path, "edited by hand\n");
    } else if (what == QLatin1String("copy")) {
        // The limit of 1 GiB is far above the size of the state, so the whole file is read.
        const QByteArray state = ReadFileStart(path, qint64(1) << 30);
        // Removed first, so that the write makes a new file with the same bytes, as a copy would,
        // and does not refill the old one.
        QVERIFY(QFile::remove(path));
        WriteFileBytes(path, state);
        // With the time it had where it came from.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(
            file.setFileTime(QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC), QFileDevice::FileModificationTime));
    }
    const SiteResult full = write(site);
    QCOMPARE(full.Status, 0);
    QCOMPARE(full.NothingChanged, false);
    // The state holds the files' times; everything else is as it was.
    QMap<QString, QByteArray> now = ContentTree(site);
    // Checked apart from the whole tree, so that a file not restored is reported by itself.
    if (!restored.isEmpty())
        QCOMPARE(now.value(restored), bytes.value(restored));
    now.remove(QStringLiteral("site-state.bin"));
    QMap<QString, QByteArray> before = bytes;
    before.remove(QStringLiteral("site-state.bin"));
    QCOMPARE(now, before);
    // The full run has to record what it left, or each later run would be a full one again.
    QVERIFY(write(site).NothingChanged);
}

void SiteWriterTest::changesRedoOnlyTheirFiles_data()
{
    QTest::addColumn<int>("change");
    // Hashing and drawing count apart. For map 1, 2 is one read to hash it and one to draw it. For
    // map 2, 3 adds map 5, which lies on it. With the tile deleted, 6 is one hash and all five
    // maps of the land drawn.
    QTest::addColumn<int>("pictureReads");
    QTest::addColumn<QStringList>("changed"); // every file whose time changes
    // The order has to match the numbers of the cases in changesRedoOnlyTheirFiles: NewPixels is 0
    // and NewPixelsTileGone is 5.
    enum { NewPixels, NewPixelsCovered, SameBytesTouched, NewTitle, OwnLand, NewPixelsTileGone };
    // The map's picture hashed, and drawn with the maps that reach into its
    // place: the rest of its tiles is mended from their files.
    QTest::newRow("new pixels in map 1") << int(NewPixels) << 2
                                         << QStringList{"tiles/1/1/0/0.png", "tiles/1/0/0/0.png", "site-state.bin"};
    QTest::newRow("new pixels in map 2, which 5 covers")
        << int(NewPixelsCovered) << 3
        << QStringList{"pictures/2.png", "tiles/1/1/0/0.png", "tiles/1/1/1/0.png", "tiles/1/0/0/0.png",
                       "site-state.bin"};
    // A new time makes the writer read and hash the picture once. The hash is the same, so nothing
    // is drawn and only the recorded time changes.
    QTest::newRow("map 2's picture rewritten as it was") << int(SameBytesTouched) << 1 << QStringList{"site-state.bin"};
    // The data of maps 1 and 3 changes as well, though their own game files did not: a title also
    // shows where other maps refer to it.
    QTest::newRow("map 2's title") << int(NewTitle) << 0
                                   << QStringList{"data/world.js",  "data/atlas.js",  "maps/2.html",
                                                  "data/maps/1.js", "data/maps/3.js", "site-state.bin"};
    // Alone in its land, map 7 is hashed once and drawn once, and the tiles of land 1 stay
    // untouched.
    QTest::newRow("map 7, a land of its own")
        << int(OwnLand) << 2 << QStringList{"tiles/7/0/0/0.png", "site-state.bin"};
    // A tile to mend that is gone has its block drawn whole from the maps.
    QTest::newRow("new pixels in map 1, its tile deleted")
        << int(NewPixelsTileGone) << 6 << QStringList{"tiles/1/1/0/0.png", "tiles/1/0/0/0.png", "site-state.bin"};
}

void SiteWriterTest::changesRedoOnlyTheirFiles()
{
    QFETCH(int, change);
    QFETCH(int, pictureReads);
    QFETCH(QStringList, changed);
    const QString site = out_->path();
    QCOMPARE(write(site).Status, 0);
    AgeFiles(site);
    // Taken before a case deletes a tile, so the tile is in the list and has to be back after the
    // run for the file names to agree.
    const QMap<QString, QDateTime> before = TimeTree(site);
    const QString picture1 = MapFilePath(world_->maps(), 1, MapFile::Picture);
    const QString picture2 = MapFilePath(world_->maps(), 2, MapFile::Picture);
    switch (change) {
    case 5:
        // Goes on into the change of map 1, so the run finds both new pixels and no tile to mend.
        QVERIFY(QFile::remove(site + QStringLiteral("/tiles/1/1/0/0.png")));
        [[fallthrough]];
    case 0:
    case 1: {
        // The same size as the picture it replaces, so the land keeps its layout and only pixels
        // change.
        QImage picture(change == 1 ? 180 : 120, 90, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        // Only a picture is encoded, so the first file is the picture; the map's other files are
        // not touched.
        WriteFileBytes(change == 1 ? picture2 : picture1, EncodeMap({.Picture = picture}).first().Bytes);
        break;
    }
    case 2:
        WriteFileBytes(picture2, ReadAll(picture2));
        QFile(picture2).setFileTime(QDateTime::currentDateTimeUtc().addSecs(5), QFileDevice::FileModificationTime);
        break;
    case 3:
        // Only the title is given, and the map's picture stays: the row expects no picture to be
        // read.
        world_->addMap(2, {.Title = QStringLiteral("Тёмный лес")});
        break;
    case 4:
        world_->addMap(7,
                       {.Picture = GradientPicture(40, 40).mirrored(),
                        .Exits = QList<ExitEntry>{Exit(20, 20, 3, 75, 55)}});
        break;
    }
    const SiteResult result = write(site);
    QCOMPARE(result.Status, 0);
    QCOMPARE(result.PictureReads, pictureReads);
    const QMap<QString, QDateTime> after = TimeTree(site);
    // No change here adds or removes a file of the site, so only times may differ.
    QCOMPARE(after.keys(), before.keys());
    QStringList differ;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() != before.value(it.key()))
            differ.append(it.key());
    }
    // Both lists are sorted because the rows name their files in no particular order.
    differ.sort();
    changed.sort();
    QCOMPARE(differ, changed);
    // Mended or drawn, what a run after a change leaves is what a first run
    // makes of the world as it now is.
    const QTemporaryDir fresh;
    QCOMPARE(write(fresh.path()).Status, 0);
    QCOMPARE(ContentTree(site), ContentTree(fresh.path()));
}

void SiteWriterTest::removedMapTakesItsFiles()
{
    const QString site = out_->filePath(QStringLiteral("site"));
    QCOMPARE(write(site).Status, 0);
    // The files are there before the change, so their absence afterwards is the work of the second
    // run.
    QVERIFY(QFileInfo::exists(site + QStringLiteral("/pictures/2.png")));
    QVERIFY(QFileInfo::exists(site + QStringLiteral("/tiles/7/0/0/0.png")));
    QVERIFY(QFileInfo::exists(site + QStringLiteral("/tiles/1/1/1/0.png")));
    // The results of remove are not checked: a map that lacks one of these files is left without
    // it just the same.
    for (MapNumber n : {MapNumber(7), MapNumber(2), MapNumber(4), MapNumber(5)}) {
        for (MapFile file : {MapFile::Picture, MapFile::Title, MapFile::Exits})
            QFile::remove(MapFilePath(world_->maps(), n, file));
    }
    QCOMPARE(write(site).Status, 0);
    const QMap<QString, QByteArray> tree = ContentTree(site);
    for (const QString& gone : {QStringLiteral("maps/5.html"), QStringLiteral("data/maps/5.js"),
                                QStringLiteral("pictures/2.png"), QStringLiteral("tiles/1/1/1/0.png")})
        QVERIFY2(!tree.contains(gone), qPrintable(gone));
    // Exits still lead to 7: its page stays, without a picture.
    QVERIFY(tree.contains(QStringLiteral("maps/7.html")));
    // With its own files gone, map 7 is known only as a target, so its data names neither a
    // picture nor tiles.
    const QJsonObject seven =
        DataJson(ReadAll(site + QStringLiteral("/data/maps/7.js")), QStringLiteral("maps/7")).object();
    QVERIFY(seven[QStringLiteral("picture")].isNull());
    QVERIFY(seven[QStringLiteral("tiles")].isNull());
    // The land's folder has to go too, not just the tiles in it.
    QVERIFY(!QFileInfo::exists(site + QStringLiteral("/tiles/7")));
    // Maps 1 and 3 are left, 150 x 200: the land fits one tile.
    QVERIFY(tree.contains(QStringLiteral("tiles/1/0/0/0.png")));
    // What is left is what a first run into an empty folder makes.
    const QString fresh = out_->filePath(QStringLiteral("fresh"));
    QCOMPARE(write(fresh).Status, 0);
    QCOMPARE(tree, ContentTree(fresh));
}

void SiteWriterTest::mendedTilesAreFreshTiles()
{
    // Nine maps of 800 x 700 in a land of 2400 x 2100: four blocks of tiles
    // and a level above them. A run after a change mends the tiles around
    // it from their files; they must come out as a first run draws them.
    world_ = std::make_unique<TestWorld>();
    constexpr int kSide = 3, kWidth = 800, kHeight = 700;
    // Numbers run along the rows from 1, so column 1 of row 1 is map 5, the middle, and column 2
    // of row 1 is map 6.
    const auto number = [](int column, int row) { return MapNumber(1 + row * kSide + column); };
    // Pixels follow from the place in the land, so neighbours differ and a tile from the wrong
    // place shows. The seed shifts the pattern sideways, which gives the same map new pixels.
    const auto picture = [&](int column, int row, int seed) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                image.setPixel(x, y, LandscapePixel(column * kWidth + x + seed, row * kHeight + y));
        }
        return image;
    };
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            // Exits join each map to its neighbours in both directions, from ten pixels inside one
            // edge to ten inside the facing one. The layout gets the grid from these pairs alone.
            QList<ExitEntry> exits;
            if (column + 1 < kSide)
                exits.append(Exit(kWidth - 10, 350, number(column + 1, row), 10, 350));
            if (column > 0)
                exits.append(Exit(10, 350, number(column - 1, row), kWidth - 10, 350));
            if (row + 1 < kSide)
                exits.append(Exit(400, kHeight - 10, number(column, row + 1), 400, 10));
            if (row > 0)
                exits.append(Exit(400, 10, number(column, row - 1), 400, kHeight - 10));
            world_->addMap(number(column, row), {.Picture = picture(column, row, 0), .Exits = exits});
        }
    }
    const QString site = out_->path();
    const SiteResult first = write(site);
    QCOMPARE(first.Status, 0);
    QCOMPARE(first.MapsDrawn, 9);
    // The tile in the last corner. 2400 / 256 = 9.4 makes columns 0 to 9, and 2100 / 256 = 8.2
    // rows 0 to 8. Level 4 is the first whose 16 tiles, 4096 pixels, span the land; 8 tiles would
    // reach only 2048.
    QVERIFY(QFileInfo::exists(site + QStringLiteral("/tiles/1/4/9/8.png"))); // the deepest level: 1:1

    // New pixels in the middle map; the right middle map's picture gone,
    // which leaves the land as large as it was.
    world_->addMap(5, {.Picture = picture(1, 1, 77)});
    QVERIFY(QFile::remove(MapFilePath(world_->maps(), 6, MapFile::Picture)));
    const SiteResult again = write(site);
    QCOMPARE(again.Status, 0);
    // The middle map, and those placed after the gone one, whose order in
    // the land moved: not the whole land.
    QVERIFY2(again.MapsDrawn < first.MapsDrawn, qPrintable(QString::number(again.MapsDrawn)));

    const QTemporaryDir fresh;
    // A first run into an empty folder has no tiles to mend, so it draws everything from the maps.
    QCOMPARE(write(fresh.path()).Status, 0);
    const QMap<QString, QByteArray> mended = ContentTree(site);
    const QMap<QString, QByteArray> drawn = ContentTree(fresh.path());
    QCOMPARE(mended.keys(), drawn.keys());
    // Compared file by file, so that a failure names the tile that is wrong.
    for (auto it = drawn.cbegin(); it != drawn.cend(); ++it)
        QVERIFY2(mended.value(it.key()) == it.value(), qPrintable(it.key()));
}

void SiteWriterTest::hostileTextsStayData_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("markup") << "<img src=x onerror=alert(1)>";
    QTest::newRow("end of script") << "</script><script>";
    QTest::newRow("quotes") << "\"'\\\"";
    QTest::newRow("references") << "&amp;&lt;&#0;";
    QTest::newRow("comment") << "<!-- x -->";
    // Looks like a place to fill in within a template. It has to come out as typed and not be
    // replaced.
    QTest::newRow("placeholder") << "{{root}}{{map}}";
    QTest::newRow("control") << QStringLiteral("a\tb\u0001c\u0098");
}

void SiteWriterTest::hostileTextsStayData()
{
    QFETCH(QString, text);
    world_ = std::make_unique<TestWorld>();
    // The title is cut to 30 characters, while the item name carries the whole text.
    WriteSiteWorld(*world_, text.left(30), text);
    QCOMPARE(write(out_->path()).Status, 0);
    const QDir site(out_->path());
    for (const QString& key : {QStringLiteral("world"), QStringLiteral("atlas"), QStringLiteral("maps/1"),
                               QStringLiteral("find/exits/0"), QStringLiteral("find/monsters/0")}) {
        const QByteArray file = ReadAll(site.filePath(QStringLiteral("data/%1.js").arg(key)));
        // None of the three may stand raw anywhere in a data file, neither in a text nor around
        // it.
        for (char c : {'<', '>', '&'})
            QVERIFY2(!file.contains(c), qPrintable(key));
        QVERIFY2(IsCanonicalDataFile(file, key), qPrintable(key));
    }
    const QJsonObject world = DataJson(ReadAll(site.filePath(QStringLiteral("data/world.js"))), "world").object();
    // Map 1 is the lowest number and comes first in the list.
    QCOMPARE(world[QStringLiteral("maps")][0][QStringLiteral("title")].toString(), text.left(30));
    QCOMPARE(world[QStringLiteral("items")][QStringLiteral("1")][QStringLiteral("name")].toString(), text);
    // The page carries the catalogue line, escaped, and nothing else of it.
    const QString page = QString::fromUtf8(ReadAll(site.filePath(QStringLiteral("maps/1.html"))));
    // The line is copied out before the temporary index goes at the end of the statement; a
    // pointer or reference to it would be left dangling.
    const QString line = BuildWorldIndex(world_->maps())->listed(1)->CatalogueLine;
    QVERIFY(line.startsWith(text.left(30).section(QChar(0), 0, 0)));
    QVERIFY(page.contains(HtmlEscaped(line)));
    // Where escaping changes nothing, the raw line is the escaped one and has to be on the page,
    // so its absence can be asked for only in the other rows.
    if (HtmlEscaped(line) != line)
        QVERIFY(!page.contains(line));
}

void SiteWriterTest::badInputChangesNothing_data()
{
    QTest::addColumn<QString>("problem");
    QTest::newRow("no data folder") << "folder";
    QTest::newRow("folder without maps") << "empty";
    QTest::newRow("no leaflet") << "leaflet";
    QTest::newRow("output is a file") << "file";
    QTest::newRow("output folder read-only") << "readonly";
}

void SiteWriterTest::badInputChangesNothing()
{
    QFETCH(QString, problem);
    const QString site = out_->filePath(QStringLiteral("site"));
    // A finished site comes first, so there is something a failing run could spoil.
    QCOMPARE(write(site).Status, 0);
    AgeFiles(site);
    // Built by hand and not through write(), since each row breaks one of the options.
    SiteOptions options;
    options.DataFolder = world_->maps();
    options.OutputFolder = site;
    leaflet_.apply(options);
    QTemporaryDir empty;
    if (problem == QLatin1String("folder"))
        options.DataFolder = world_->root() + QStringLiteral("/none");
    if (problem == QLatin1String("empty"))
        options.DataFolder = empty.path();
    if (problem == QLatin1String("leaflet"))
        options.LeafletFolder = empty.path();
    if (problem == QLatin1String("file")) {
        options.OutputFolder = out_->filePath(QStringLiteral("file"));
        WriteFileBytes(options.OutputFolder, "x");
    }
    if (problem == QLatin1String("readonly")) {
        // Permissions do not stop root, so the run would succeed and the row would say nothing.
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        QFile::setPermissions(site, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    // A change the run would write, were it to write anything.
    world_->addMap(2, {.Title = QStringLiteral("Другое")});
    // Taken after the map has changed and just before the run, so any difference later comes from
    // the run itself.
    const QMap<QString, QByteArray> contents = ContentTree(site);
    const QMap<QString, QDateTime> times = TimeTree(site);
    const SiteResult result = WriteSite(options);
    // Given back before the first check: a failing check returns at once, and the temporary folder
    // could not be deleted while the site is read-only.
    QFile::setPermissions(site, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(result.Status, 2);
    QVERIFY(!result.Message.isEmpty());
    QCOMPARE(ContentTree(site), contents);
    QCOMPARE(TimeTree(site), times);
    // The file in the way has to survive too, not be replaced by a folder.
    if (problem == QLatin1String("file"))
        QCOMPARE(ReadAll(options.OutputFolder), QByteArray("x"));
}

void SiteWriterTest::dataMatchesTheIndex()
{
    QCOMPARE(write(out_->path()).Status, 0);
    const QDir site(out_->path());
    // Reads a data file of the site by its key and gives the object inside the script wrapper.
    const auto data = [&](const QString& key) {
        return DataJson(ReadAll(site.filePath(QStringLiteral("data/%1.js").arg(key))), key).object();
    };
    const std::optional<WorldIndex> index = BuildWorldIndex(world_->maps());
    QVERIFY(index);
    const WorldLands lands = LayOutLands(*index);

    const QJsonObject world = data(QStringLiteral("world"));
    const QJsonArray maps = world[QStringLiteral("maps")].toArray();
    const QJsonArray rows = data(QStringLiteral("atlas"))[QStringLiteral("rows")].toArray();
    QCOMPARE(maps.size(), 7); // 1 2 3 4 5 7 9
    // The two lists run in parallel: row i of the atlas belongs to map i of the world, which the
    // loop relies on.
    QCOMPARE(rows.size(), maps.size());
    for (qsizetype i = 0; i < maps.size(); ++i) {
        const QJsonObject m = maps[i].toObject();
        const MapNumber n = MapNumber(m[QStringLiteral("map")].toInt());
        const WorldMap* listed = index->listed(n);
        QVERIFY(listed);
        QCOMPARE(m[QStringLiteral("line")].toString(), listed->CatalogueLine);
        const int landRow = lands.landOf(n);
        const LandMap* place = nullptr;
        for (const LandMap& lm : lands.Lands[landRow].Maps) {
            if (lm.Map == n)
                place = &lm;
        }
        QVERIFY(place);
        // Without a size there is nothing to draw. Such a map belongs to a land in the index, but
        // the site's data gives it neither land nor position.
        if (place->Size) {
            QCOMPARE(m[QStringLiteral("land")].toInt(), lands.Lands[landRow].Number);
            QCOMPARE(m[QStringLiteral("x")].toInteger(), place->X);
            QCOMPARE(m[QStringLiteral("y")].toInteger(), place->Y);
            QCOMPARE(m[QStringLiteral("width")].toInt(), place->Size->width());
        } else {
            QVERIFY(m[QStringLiteral("land")].isNull());
            QVERIFY(m[QStringLiteral("x")].isNull());
        }
        const QJsonArray row = rows[i].toArray();
        QCOMPARE(row.size(), kAtlasColumnCount);
        // Compared as JSON text, so that a number written as a string is found as well.
        for (int c = 0; c < kAtlasColumnCount; ++c)
            QCOMPARE(Json(row[c]), Json(QJsonValue::fromVariant(AtlasValue(*listed, c, true))));

        const QJsonObject page = data(QStringLiteral("maps/%1").arg(n));
        const QJsonArray exits = page[QStringLiteral("exits")].toArray();
        const QList<ExitEntry>& expected = index->exitsOf(n);
        QCOMPARE(exits.size(), expected.size());
        const QJsonArray routes = data(QStringLiteral("routes"))[QStringLiteral("exits")][QString::number(n)].toArray();
        QCOMPARE(routes.size(), expected.size());
        for (qsizetype k = 0; k < exits.size(); ++k) {
            const QJsonObject e = exits[k].toObject();
            // Exits are numbered from 1, while the array starts at 0.
            QCOMPARE(e[QStringLiteral("index")].toInt(), k + 1);
            QCOMPARE(e[QStringLiteral("target")].toInt(), expected[k].TargetMap);
            QCOMPARE(e[QStringLiteral("arrivalX")].toInt(), expected[k].ArrivalX);
            const QRect hit = ExitMarkerArea(expected[k]);
            QCOMPARE(e[QStringLiteral("hit")].toArray(), (QJsonArray{hit.x(), hit.y(), hit.width(), hit.height()}));
            // A route is an array without names, so the order is the format: number, place,
            // target, arrival, needed item, level limit. A change of order here has to be matched
            // by whatever reads it.
            QCOMPARE(routes[k].toArray(),
                     (QJsonArray{int(k + 1), expected[k].X, expected[k].Y, expected[k].TargetMap, expected[k].ArrivalX,
                                 expected[k].ArrivalY, expected[k].RequiredItem, expected[k].LevelLimit}));
        }
        QCOMPARE(page[QStringLiteral("monsters")].toArray().size(), listed->Monsters.size());
        QCOMPARE(page[QStringLiteral("hidden")].toArray().size(), listed->HiddenObjects.size());
    }
    // The exit that needs an item names it, shows its picture, and says so
    // on hover.
    const QJsonObject needy = data(QStringLiteral("maps/1"))[QStringLiteral("exits")][3].toObject();
    QCOMPARE(needy[QStringLiteral("itemName")].toString(), QStringLiteral("Ключ"));
    QCOMPARE(needy[QStringLiteral("itemPicture")].toString(), QStringLiteral("items/1.png"));
    QCOMPARE(needy[QStringLiteral("levelLimit")].toInt(), 15);
    QCOMPARE(needy[QStringLiteral("hover")].toArray(),
             QJsonArray({QStringLiteral("Вход на локацию № 4"), QStringLiteral("Ключ"),
                         QStringLiteral("Открывает дверь"), QStringLiteral("Ограничение по уровню!!! <15lvl")}));
    // The second monster of map 1, which WriteSiteWorld makes a guard.
    const QJsonObject monster = data(QStringLiteral("maps/1"))[QStringLiteral("monsters")][1].toObject();
    QCOMPARE(monster[QStringLiteral("hover")].toArray().size(), 9);
    QCOMPARE(monster[QStringLiteral("guard")].toInt(), 1);
    // The map without a readable picture has no picture and no place.
    QVERIFY(data(QStringLiteral("maps/9"))[QStringLiteral("picture")].isNull());
    QVERIFY(data(QStringLiteral("maps/9"))[QStringLiteral("tiles")].isNull());
    // The pages' pixels as --render draws them: 5 lies on 2, so 2 keeps a
    // picture of its own; the tiles show every other map whole.
    for (MapNumber n : {MapNumber(1), MapNumber(2), MapNumber(3), MapNumber(4), MapNumber(5), MapNumber(7)}) {
        CheckPageSource(site, world_->maps(), n, n == 2);
        // The checks in the helper end only the helper. Without this the loop would go on, and the
        // message would not say which map failed.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("map %1").arg(n)));
    }
    const QImage item(site.filePath(QStringLiteral("items/1.png")));
    // At its own size of 12 x 10 and with its own pixels: item pictures are not scaled.
    QCOMPARE(item.convertToFormat(QImage::Format_RGB32), GradientPicture(12, 10));
}

void SiteWriterTest::deepestTilesAreTheWorldPicture()
{
    // Three maps of 1100 x 300 in a row: two blocks across, one map in both,
    // and the level above the blocks made from the tiles written. Then the
    // middle map changes, and the tiles made again must still be the land.
    world_ = std::make_unique<TestWorld>();
    for (MapNumber n : {MapNumber(1), MapNumber(2), MapNumber(3)}) {
        QList<ExitEntry> exits;
        // Each map leads from its right edge to the left edge of the next, which puts the three in
        // a row of 3300 pixels.
        if (n < 3)
            exits.append(Exit(1095, 100, MapNumber(n + 1), 3, 100));
        exits.append(Exit(300, 150, 1, 5, 5));
        QImage picture = GradientPicture(1100, 300);
        // One pixel carries the map's number. Otherwise the three pictures would be the same, and
        // a map drawn in another's place would pass.
        picture.setPixel(0, 0, qRgb(n, n, n));
        world_->addMap(n, {.Picture = picture, .Monsters = QList<MonsterEntry>{Monster(2, 500, 100)}, .Exits = exits});
    }
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // Turned by 180 degrees: the same size, so the layout stays, but with other pixels.
            world_->addMap(2, {.Picture = GradientPicture(1100, 300).mirrored(true, true)});
            const SiteResult again = write(out_->path());
            QCOMPARE(again.Status, 0);
            // Shows that the second pass made tiles and does not just compare what the first one
            // left.
            QVERIFY(again.TilesMade > 0);
        } else {
            QCOMPARE(write(out_->path()).Status, 0);
        }
        checkTilesAgainstTheLand();
    }
}

void SiteWriterTest::checkTilesAgainstTheLand()
{
    const std::optional<WorldIndex> index = BuildWorldIndex(world_->maps());
    QVERIFY(index);
    // value(0) gives an empty Land when there is none, so the width check fails instead of the
    // access crashing.
    const Land land = LayOutLands(*index).Lands.value(0);
    QCOMPARE(land.Width, 3300);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty string means success; otherwise the message shows in the failure.
    QCOMPARE(WriteLandPicture(world_->maps(), land, {}, &buffer), QString());
    const QImage whole = QImage::fromData(png).convertToFormat(QImage::Format_ARGB32);
    const int z = SiteMaxZoom(land.Width, land.Height);
    // Level 4 spans 256 x 16 = 4096 pixels, the first to hold 3300; level 3 ends at 2048.
    QCOMPARE(z, 4);
    const QDir site(out_->path());
    // A missing tile gives a null image, which equals no expected tile and counts as transparent
    // when the levels above are checked.
    const auto tile = [&](int level, int x, int y) {
        const QString path = site.filePath(TilePath(1, level, x, y));
        return QFileInfo::exists(path) ? QImage(path).convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    // 3300 / 256 = 12.9 makes 13 columns and 300 / 256 = 1.2 two rows. The last column holds 3300
    // - 3072 = 228 pixels of land, and the rest of it has to be transparent.
    for (int x = 0; x < 13; ++x) {
        for (int y = 0; y < 2; ++y) {
            QImage expected(kTileSize, kTileSize, QImage::Format_ARGB32);
            expected.fill(0);
            for (int row = 0; row < kTileSize && y * kTileSize + row < whole.height(); ++row) {
                for (int col = 0; col < kTileSize && x * kTileSize + col < whole.width(); ++col)
                    expected.setPixel(col, row, whole.pixel(x * kTileSize + col, y * kTileSize + row));
            }
            QVERIFY2(tile(z, x, y) == expected, qPrintable(QStringLiteral("tile %1 %2").arg(x).arg(y)));
        }
    }
    // No empty tile is written past the edge of the land.
    QVERIFY(!QFileInfo::exists(site.filePath(TilePath(1, z, 13, 0))));
    // Side by side, each map is whole in the tiles, and its page shows them.
    for (MapNumber n : {MapNumber(1), MapNumber(2), MapNumber(3)}) {
        CheckPageSource(site, world_->maps(), n, false);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("map %1").arg(n)));
    }
    // Every tile above is the 2 x 2 means of the four below it.
    for (int level = z - 1; level >= 0; --level) {
        // The land's width in tiles of this level, rounded up. At level 3 a tile spans 512 pixels:
        // (3300 + 511) >> 9 = 7. At level 0 it spans 4096, which gives 1. Row 0 is enough, as 300
        // pixels fit into one tile from level 3 up.
        const int64_t across = (land.Width + (int64_t(kTileSize) << (z - level)) - 1) >> (8 + z - level);
        for (int x = 0; x < across; ++x) {
            QImage below(2 * kTileSize, 2 * kTileSize, QImage::Format_ARGB32);
            below.fill(0);
            // d counts the four children: d % 2 is the column and d / 2 the row, so 3 is the lower
            // right one. Children that do not exist stay transparent.
            for (int d = 0; d < 4; ++d) {
                const QImage child = tile(level + 1, 2 * x + d % 2, d / 2);
                for (int row = 0; row < kTileSize && !child.isNull(); ++row) {
                    for (int col = 0; col < kTileSize; ++col)
                        below.setPixel((d % 2) * kTileSize + col, (d / 2) * kTileSize + row, child.pixel(col, row));
                }
            }
            QImage expected(kTileSize, kTileSize, QImage::Format_ARGB32);
            // Strides are given in pixels, not bytes, hence the division by the four bytes of a
            // pixel.
            HalveTilePixels(reinterpret_cast<const uint32_t*>(below.constBits()), below.bytesPerLine() / 4, kTileSize,
                            reinterpret_cast<uint32_t*>(expected.bits()), expected.bytesPerLine() / 4);
            QVERIFY2(tile(level, x, 0) == expected, qPrintable(QStringLiteral("level %1, tile %2").arg(level).arg(x)));
        }
    }
}

void SiteWriterTest::stateReadsBackOrNotAtAll()
{
    // The state as a run leaves it reads back whole; any damage reads as no
    // state (every file made afresh), never as part of one.
    QCOMPARE(write(out_->path()).Status, 0);
    const QByteArray bytes = ReadFileStart(out_->filePath(QStringLiteral("site-state.bin")), qint64(1) << 30);
    const SiteState state = SiteState::fromBytes(bytes);
    QVERIFY(!state.Maps.isEmpty());
    QVERIFY(!state.Outputs.isEmpty());
    // Written again, the state has to give the same bytes, so nothing is lost in reading and the
    // order is fixed.
    QCOMPARE(state.toBytes(), bytes);
    // About 97 cuts spread over the file, the empty one included; the step is at least 1, so that
    // a small file cannot stop the loop from moving on.
    for (qsizetype cut = 0; cut < bytes.size(); cut += std::max<qsizetype>(1, bytes.size() / 97))
        QVERIFY(SiteState::fromBytes(bytes.first(cut)).Maps.isEmpty());
    QByteArray longer = bytes;
    // A single byte too many is damage as well: the reader has to end exactly where the bytes do.
    QVERIFY(SiteState::fromBytes(longer.append('\0')).Maps.isEmpty());
    // A count of maps past what the bytes could hold: after the magic, the
    // layout and the writer's name.
    QByteArray counted = bytes;
    // The name takes two bytes a character, so the place of the count moves with its length. A
    // change to the layout before it has to be followed here.
    const qsizetype at = 4 + 20 + 4 + 4 + 2 * SiteWriterName().size();
    QVERIFY(at + 4 <= counted.size());
    // Four equal bytes, so the count is 2139062143 in either byte order.
    counted.replace(at, 4, QByteArray(4, char(0x7f)));
    QVERIFY(SiteState::fromBytes(counted).Maps.isEmpty());
}

void SiteWriterTest::oldJsonStateKeepsTheTiles()
{
    // A site written while the state was JSON ("size:time:hash" a file) is
    // not made again whole by the first run that keeps it in binary.
    const QString site = out_->path();
    QCOMPARE(write(site).Status, 0);
    const QString binary = out_->filePath(QStringLiteral("site-state.bin"));
    const SiteState state = SiteState::fromBytes(ReadFileStart(binary, qint64(1) << 30));
    // One source file in the old form, with size, time and hash in one string joined by colons.
    const auto stamp = [](const SourceStamp& s) {
        return QJsonValue(QStringLiteral("%1:%2:%3").arg(s.Size).arg(s.ModifiedNs).arg(QString::fromLatin1(s.Hash)));
    };
    QJsonObject maps, lands, pictures, items, outputs;
    for (auto it = state.Maps.cbegin(); it != state.Maps.cend(); ++it) {
        QJsonArray files;
        for (const SourceStamp& file : it->Files)
            files.append(stamp(file));
        QJsonObject map{{"files", files}, {"picture", it->Picture ? 1 : 0}};
        // Only placed maps have the key. The array has no names, so its order is the format: land,
        // x, y, width, height, order.
        if (it->Placed)
            map.insert("place", QJsonArray{it->Land, qint64(it->X), qint64(it->Y), it->Width, it->Height, it->Order});
        maps.insert(QString::number(it.key()), map);
    }
    for (auto it = state.Lands.cbegin(); it != state.Lands.cend(); ++it)
        lands.insert(QString::number(it.key()), QJsonArray{qint64(it->Width), qint64(it->Height), it->MaxZoom});
    for (auto it = state.ItemPictures.cbegin(); it != state.ItemPictures.cend(); ++it)
        pictures.insert(QString::number(it.key()), stamp(it.value()));
    for (auto it = state.ItemOutputs.cbegin(); it != state.ItemOutputs.cend(); ++it)
        items.insert(QString::number(it.key()), it.value());
    for (auto it = state.Outputs.cbegin(); it != state.Outputs.cend(); ++it)
        outputs.insert(it.key(), QString::fromLatin1(it.value()));
    const QJsonObject old{{"itemPictures", pictures}, {"items", items},        {"lands", lands}, {"maps", maps},
                          {"outputs", outputs},       {"writer", state.Writer}};
    // The binary state has to go, so that the run finds only the JSON one.
    QVERIFY(QFile::remove(binary));
    WriteFileBytes(out_->filePath(QStringLiteral("site-state.json")), QJsonDocument(old).toJson());

    const SiteResult again = write(site);
    QCOMPARE(again.Status, 0);
    // No tile made and no map drawn shows that the old state was taken over and not just passed
    // by.
    QCOMPARE(again.TilesMade, 0);
    QCOMPARE(again.MapsDrawn, 0);
    // The old file goes once the binary one has taken its place.
    QVERIFY(!QFileInfo::exists(out_->filePath(QStringLiteral("site-state.json"))));
    // Nothing may get lost on the way through JSON: the state has to come out byte for byte as it
    // was.
    QCOMPARE(SiteState::fromBytes(ReadFileStart(binary, qint64(1) << 30)).toBytes(), state.toBytes());
}

void SiteWriterTest::halvingWeighsByAlpha_data()
{
    // Alphas of the pixels, cycled: the fast path for opaque runs must meet
    // the weighed one wherever a transparent or partial pixel breaks them.
    QTest::addColumn<QList<int>>("alphas");
    QTest::newRow("opaque") << QList<int>{255};
    QTest::newRow("transparent") << QList<int>{0};
    QTest::newRow("edge of a land") << QList<int>{255, 255, 255, 0, 0, 255, 255};
    QTest::newRow("partial") << QList<int>{255, 17, 255, 255, 128, 0, 1};
}

void SiteWriterTest::halvingWeighsByAlpha()
{
    QFETCH(QList<int>, alphas);
    constexpr int kSide = 2 * 10 + 2; // odd count of pixels out: the last one alone
    constexpr int kOut = kSide / 2;
    std::vector<uint32_t> in(kSide * kSide);
    // A fixed start gives the same pixels in each run, so a failure can be repeated. The
    // arithmetic is unsigned, where overflow wraps by definition.
    uint32_t seed = 12345;
    for (size_t i = 0; i < in.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // The colours come from the upper bits, as the lowest ones of such a generator repeat
        // quickly. A row has 22 pixels, so a list of seven alphas starts one further in each row
        // and its breaks fall on different positions.
        in[i] =
            qRgba(int(seed >> 8) & 0xff, int(seed >> 16) & 0xff, int(seed >> 24), alphas[qsizetype(i) % alphas.size()]);
    }
    std::vector<uint32_t> expected(kOut * kOut);
    for (int y = 0; y < kOut; ++y) {
        for (int x = 0; x < kOut; ++x) {
            // The expected value is worked out the plain way in doubles, apart from the code under
            // test.
            double a = 0, r = 0, g = 0, b = 0;
            for (const uint32_t p : {in[2 * y * kSide + 2 * x], in[2 * y * kSide + 2 * x + 1],
                                     in[(2 * y + 1) * kSide + 2 * x], in[(2 * y + 1) * kSide + 2 * x + 1]}) {
                // Colours count by their alpha, so a transparent pixel adds none. One opaque pixel
                // among three transparent ones keeps its colour and gets alpha 255 / 4 = 63.75,
                // rounded to 64.
                a += qAlpha(p);
                r += qRed(p) * qAlpha(p);
                g += qGreen(p) * qAlpha(p);
                b += qBlue(p) * qAlpha(p);
            }
            const auto mean = [&](double sum) { return int(std::floor(sum / a + 0.5)); };
            // Four transparent pixels give 0 outright. Checked before mean is called, which would
            // divide by zero.
            expected[size_t(y * kOut + x)] =
                a == 0 ? 0 : qRgba(mean(r), mean(g), mean(b), int(std::floor(a / 4 + 0.5)));
        }
    }
    std::vector<uint32_t> out(kOut * kOut);
    HalveTilePixels(in.data(), kSide, kOut, out.data(), kOut);
    QCOMPARE(out, expected);
    // The tiles halve their block in place.
    HalveTilePixels(in.data(), kSide, kOut, in.data(), kSide);
    // In place, the result keeps the stride of the source: row y starts at y * 22, while the
    // expected rows lie 11 apart. They are therefore compared one by one.
    for (int y = 0; y < kOut; ++y)
        QVERIFY(std::equal(expected.begin() + y * kOut, expected.begin() + (y + 1) * kOut, in.begin() + y * kSide));
}

void SiteWriterTest::coveredMapKeepsItsPicture()
{
    // 5 lies on 2 and takes 2's picture away when it goes (its picture no
    // longer readable), and brings it back when it returns: each run leaves
    // what a first run makes.
    const QString site = out_->filePath(QStringLiteral("site"));
    const QString picture5 = MapFilePath(world_->maps(), 5, MapFile::Picture);
    // Kept so that map 5 can return with the very same bytes later.
    const QByteArray bytes5 = ReadAll(picture5);
    QCOMPARE(write(site).Status, 0);
    CheckPageSource(QDir(site), world_->maps(), 2, true);
    if (QTest::currentTestFailed())
        return;
    // First bytes that are no picture, which uncover map 2, then the original ones, which cover it
    // again.
    for (const QByteArray& bytes : {QByteArray("no picture"), bytes5}) {
        WriteFileBytes(picture5, bytes);
        QCOMPARE(write(site).Status, 0);
        const bool covered = bytes == bytes5;
        CheckPageSource(QDir(site), world_->maps(), 2, covered);
        if (QTest::currentTestFailed())
            return;
        // A folder for each round, so that its run is a first run.
        const QString fresh = out_->filePath(QStringLiteral("fresh%1").arg(int(covered)));
        QCOMPARE(write(fresh).Status, 0);
        QCOMPARE(ContentTree(site), ContentTree(fresh));
    }
}

QTEST_GUILESS_MAIN(SiteWriterTest)
#include "test_site_writer.moc"
