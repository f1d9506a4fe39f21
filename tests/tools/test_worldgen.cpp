/*
 * Checks the world generator from its command line down to single records in the files it writes.
 * The set-up makes the world three times: by running the program, by calling the writer in this
 * process, and in memory as a BuiltWorld. The tests then read the program's files back through the
 * viewer's own loaders and compare them with the world in memory. Most per-map tests share one
 * table with a row for each planned map, so a failure names its map.
 */
#include "data/bitmap_layout.h"
#include "data/byte_reader.h"
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/item_database.h"
#include "data/map_catalogue.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "data/world_index.h"
#include "data/world_lands.h"
#include "data/map_title.h"
#include "scene/map_picture.h"
#include "tests/support/viewer_layout.h"
#include "tools/worldgen/item_painter.h"
#include "tools/worldgen/world_builder.h"
#include "tools/worldgen/world_writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineF>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// Contents keyed by path relative to root, so trees in different temporary folders can be
// compared. The map keeps its keys sorted, whatever order the iterator delivers.
QMap<QString, QByteArray> FilesBelow(const QString& root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that cannot be opened stays listed with empty bytes, so its path still takes part
        // in the comparison.
        files.insert(QDir(root).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// The mask is read through the lowest byte of the pixel, its blue channel: 128 is open ground, 127
// is not. The bounds test comes first because pixel() is not valid outside the image, so a point
// off the map counts as not walkable.
bool WalkableAt(const BuiltMap& map, QPoint at)
{
    return map.WalkMask.rect().contains(at) && (map.WalkMask.pixel(at) & 0xff) > 127;
}

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase before the rest, and calls
// each _data slot before the test of the same name. The helpers under plain private are not slots,
// so they are not run as tests. The tests share the folders and the world set up once and only
// read them; a test that changed them would disturb those after it.
class WorldgenTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void sameBytesEveryRun();
    void commandLine_data();
    void commandLine();
    void catalogueListsEveryMapByTitle();
    void picture_data() { mapRows(); }
    void picture();
    void monsters_data() { mapRows(); }
    void monsters();
    void hiddenObjects_data() { mapRows(); }
    void hiddenObjects();
    void exits_data() { mapRows(); }
    void exits();
    void itemsReadBack();
    void worldHasTheVarietyTheViewerMeets();
    void overworldIsOneLand();

private:
    void mapRows();
    const BuiltMap& built(MapNumber n) const;
    QString mapsFolder() const { return programRun_.path() + QStringLiteral("/maps"); }

    // Both folders are deleted with the test object, so paths into them must not outlive it.
    QTemporaryDir programRun_;
    QTemporaryDir libraryRun_;
    BuiltWorld world_;
    QString itemRoot_;
};

// Everything later rests on these steps, and a failure here makes Qt Test skip the remaining tests
// instead of letting them read a half-made world.
void WorldgenTest::initTestCase()
{
    QVERIFY(programRun_.isValid());
    QVERIFY(libraryRun_.isValid());
    QProcess program;
    program.start(QStringLiteral(WORLDGEN_PROGRAM), {programRun_.path()});
    // False on a failed start as well as after 60 seconds, so the exit status is looked at only
    // for a program that ended.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(WriteWorld(libraryRun_.path()));
    world_ = BuildWorld();
    // The item folder is searched for from the maps folder, so this also shows that the viewer's
    // lookup finds the generated layout.
    itemRoot_ = ItemRoot(mapsFolder()).value_or(QString());
    QVERIFY(!itemRoot_.isEmpty());
}

// One row per planned map, tagged with number and title. Rows come from the plan and not from the
// folder, so a map whose files were not written still gets its row and fails there.
void WorldgenTest::mapRows()
{
    QTest::addColumn<int>("number");
    // The number is cast because Qt Test demands the exact type of the column, and the tests fetch
    // it as int.
    for (const MapDesign& design : world_.Plan.maps())
        QTest::addRow("%d %s", design.Number, qPrintable(design.Title)) << int(design.Number);
}

// Finds a map by its number, since numbers may be negative or have gaps and cannot serve as an
// index.
const BuiltMap& WorldgenTest::built(MapNumber n) const
{
    for (const BuiltMap& map : world_.Maps) {
        if (map.Design.Number == n)
            return map;
    }
    // Static, because the function returns a reference: a number that is not in the world gets
    // this default map, which outlives the call.
    static const BuiltMap none;
    return none;
}

// The two trees come from different processes, so output that hung on something set per process,
// such as the seed of Qt's hashes, could show up as a difference.
void WorldgenTest::sameBytesEveryRun()
{
    const QMap<QString, QByteArray> first = FilesBelow(programRun_.path());
    const QMap<QString, QByteArray> second = FilesBelow(libraryRun_.path());
    // With equal path lists, the loop below needs to walk only one of the maps.
    QCOMPARE(first.keys(), second.keys());
    for (auto it = first.cbegin(); it != first.cend(); ++it)
        QVERIFY2(it.value() == second.value(it.key()), qPrintable(it.key()));

    // What was written is what the builder made, here, in this process.
    const QList<WorldFile> files = WorldFiles(world_);
    // The loop goes over the builder's list alone, so equal counts are needed to notice a written
    // file that the list lacks.
    QCOMPARE(files.size(), first.size());
    for (const WorldFile& file : files)
        QVERIFY2(first.value(file.Path) == file.Bytes, qPrintable(file.Path));
}

void WorldgenTest::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("helpOnStandardOutput");

    // Asking for help succeeds with status 0 and prints to standard output; a command line that is
    // not understood ends with 2 and keeps the help off it.
    QTest::newRow("--help") << QStringList{"--help"} << 0 << true;
    QTest::newRow("-h") << QStringList{"-h"} << 0 << true;
    QTest::newRow("unknown option") << QStringList{"--colour"} << 2 << false;
    QTest::newRow("no folder") << QStringList{} << 2 << false;
    QTest::newRow("two folders") << QStringList{"a", "b"} << 2 << false;
}

// Nothing but a folder is taken for the folder, and nothing is written when
// the command line is not one folder.
void WorldgenTest::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, helpOnStandardOutput);

    // The program runs inside an empty folder, so relative names such as "a" and "b" would be
    // created here if it took them for a target.
    QTemporaryDir here;
    QVERIFY(here.isValid());
    QProcess program;
    program.setWorkingDirectory(here.path());
    program.start(QStringLiteral(WORLDGEN_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), status);
    // The word ROOT stands for the help text here: it must appear in the two help rows and be
    // absent from standard output in the others.
    QCOMPARE(program.readAllStandardOutput().contains("ROOT"), helpOnStandardOutput);
    QCOMPARE(QDir(here.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void WorldgenTest::catalogueListsEveryMapByTitle()
{
    const MapCatalogue catalogue = BuildMapCatalogue(mapsFolder());
    QCOMPARE(catalogue.Files.size(), world_.Plan.maps().size());
    QStringList expected;
    // An entry is the title with the number in brackets straight after it, so map 5 titled Name
    // reads "Name(5)".
    for (const MapDesign& design : world_.Plan.maps())
        expected << design.Title + QLatin1Char('(') + QString::number(design.Number) + QLatin1Char(')');
    QStringList entries = catalogue.Entries;
    // Both lists are sorted, so this test says nothing about the order of the catalogue.
    entries.sort();
    expected.sort();
    QCOMPARE(entries, expected);
}

// Goes from the file's bytes to the layout and then to the decoded image. The layout is checked
// first, so that incomplete pixel data fails as such and not as a difference in colours.
void WorldgenTest::picture()
{
    QFETCH(int, number);
    const BuiltMap& map = built(MapNumber(number));
    const QByteArray bytes = ReadMapPictureFile(MapFilePath(mapsFolder(), MapNumber(number), MapFile::Picture));
    const BitmapLayout layout = InspectMapPicture(bytes);
    QVERIFY(layout.PixelData == BitmapLayout::Pixels::Complete);
    const QImage decoded = DecodeMapPicture(bytes);
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded.size(), map.Design.Size);
    // Every variant holds the painted picture exactly; a paletted one only
    // if its painting kept to 256 colours.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), map.Picture.convertToFormat(QImage::Format_RGB32));

    // Every variant other than the paletted and the 32-bit one is expected to have 24 bits, the
    // top-down one included.
    const int bits = map.Design.Variant == BitmapVariant::Paletted8 ? 8
        : map.Design.Variant == BitmapVariant::Rgb32                ? 32
                                                                    : 24;
    QCOMPARE(layout.BitsPerPixel, bits);
    const bool topDown = ByteReader(bytes).int32At(20).value_or(0) < 0;
    QCOMPARE(topDown, map.Design.Variant == BitmapVariant::Rgb24TopDown);
}

// Compares the design's count, the builder's list and the loaded file with each other, then checks
// that each record makes sense on its map.
void WorldgenTest::monsters()
{
    QFETCH(int, number);
    const BuiltMap& map = built(MapNumber(number));
    const QString path = MapFilePath(mapsFolder(), MapNumber(number), MapFile::Monsters);
    const MonsterFile file = LoadMonsterFile(mapsFolder(), MapNumber(number));
    // A design without a monster count means no file at all, and loading the missing file must
    // still give zero records.
    if (!map.Design.Monsters) {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(int(file.RecordCount), 0);
        return;
    }
    QCOMPARE(int(file.RecordCount), *map.Design.Monsters);
    QCOMPARE(file.Entries, map.Monsters);
    int guards = 0;
    for (const MonsterEntry& m : file.Entries) {
        const QString where = QStringLiteral("kind %1 at %2,%3").arg(m.Kind).arg(m.X).arg(m.Y);
        QVERIFY2(WalkableAt(map, QPoint(m.X, m.Y)), qPrintable(where + " stands off open ground"));
        QVERIFY2(m.HP > 0 && m.Attack > 0 && m.Defence > 0 && m.Experience > 0 && m.AttackRange >= 1,
                 qPrintable(where));
        // Item numbers run from 1 to the size of the list; 0 is accepted as well.
        QVERIFY2(m.RarItem >= 0 && m.RarItem <= world_.Plan.items().size(), qPrintable(where));
        QVERIFY(m.Guard == 0 || m.Guard == 1);
        guards += m.Guard;
    }
    // Each Guard was just shown to be 0 or 1, so their sum is the number of guards.
    QCOMPARE(guards, map.Design.Guards);
}

void WorldgenTest::hiddenObjects()
{
    QFETCH(int, number);
    const BuiltMap& map = built(MapNumber(number));
    const HiddenObjectFile file = LoadHiddenObjectFile(mapsFolder(), MapNumber(number));
    // An unset count means no file; when it is set, the file must exist with that many objects.
    if (!map.Design.HiddenObjects) {
        QVERIFY(!QFileInfo::exists(MapFilePath(mapsFolder(), MapNumber(number), MapFile::HiddenObjects)));
        return;
    }
    QCOMPARE(int(file.Count), *map.Design.HiddenObjects);
    QCOMPARE(file.Objects, map.HiddenObjects);
    // Objects need only lie on the picture; unlike monsters they are not held to open ground.
    for (const HiddenObject& object : file.Objects)
        QVERIFY(QRect(QPoint(0, 0), map.Design.Size).contains(object.X, object.Y));
}

// Follows each exit from its marker to the target map, to the arrival point there and to an exit
// leading back. The target's side is read from the written files too, so the two maps must agree
// on disk.
void WorldgenTest::exits()
{
    QFETCH(int, number);
    const MapNumber here = MapNumber(number);
    const BuiltMap& map = built(here);
    const ExitFile file = LoadExitFile(mapsFolder(), here);
    if (!map.Design.HasExitFile) {
        QVERIFY(!QFileInfo::exists(MapFilePath(mapsFolder(), here, MapFile::Exits)));
        // Nothing leads to a map one could not leave again.
        for (const BuiltMap& other : world_.Maps) {
            for (const ExitEntry& exit : other.Exits)
                QVERIFY(exit.TargetMap != here);
        }
        return;
    }
    QCOMPARE(qsizetype(file.ExitCount), file.Entries.size());
    QCOMPARE(file.Entries, map.Exits);
    // A map that has an exit file must also have an exit in it; an empty file does not pass.
    QVERIFY(!file.Entries.isEmpty());
    const QString databasePath = ItemDatabasePath(itemRoot_);
    for (const ExitEntry& exit : file.Entries) {
        const QString which = QStringLiteral("exit to %1").arg(exit.TargetMap);
        // The whole marker lies on the picture, so the whole-map window can
        // show and click it.
        QVERIFY2(QRect(QPoint(0, 0), map.Design.Size).contains(QRect(exit.X, exit.Y, 5, 5)), qPrintable(which));
        // The marker covers 5 x 5 pixels, so adding 2 gives its middle: an exit at x 10 covers 10
        // to 14 and is tested at 12.
        QVERIFY2(WalkableAt(map, QPoint(exit.X + 2, exit.Y + 2)), qPrintable(which + " stands off open ground"));

        const BuiltMap& target = built(exit.TargetMap);
        QVERIFY2(QFileInfo::exists(MapFilePath(mapsFolder(), exit.TargetMap, MapFile::Picture)), qPrintable(which));
        const QPoint arrival(exit.ArrivalX, exit.ArrivalY);
        QVERIFY2(QRect(QPoint(0, 0), target.Design.Size).contains(arrival), qPrintable(which));
        QVERIFY2(WalkableAt(target, arrival), qPrintable(which + " arrives off open ground"));

        // The way back starts right where the traveller arrives.
        const ExitFile targetExits = LoadExitFile(mapsFolder(), exit.TargetMap);
        // Starts far above the limit, so a target with no exit back to this map fails the same
        // check as one whose exit is too far away.
        double nearestBack = 1e9;
        for (const ExitEntry& back : targetExits.Entries) {
            // Measured to the middle of the marker. From arrival 50,40 an exit at 60,50 has its
            // middle at 62,52, about 17 pixels away, and passes; one at 70,50 is about 25 away and
            // does not.
            if (back.TargetMap == here)
                nearestBack = qMin(nearestBack, QLineF(arrival, QPointF(back.X + 2, back.Y + 2)).length());
        }
        QVERIFY2(nearestBack <= 24, qPrintable(which + " has no way back beside its arrival point"));

        // An exit that asks for an item must name one the viewer can show, with a name in the
        // database and a picture that loads.
        if (exit.RequiredItem > 0) {
            const ItemRecord item = ReadItemRecord(databasePath, exit.RequiredItem);
            QVERIFY2(!CutAtFirstNul(item.Name).isEmpty(), qPrintable(which));
            QVERIFY2(!QImage(ItemPicturePath(itemRoot_, item.PictureNumber)).isNull(), qPrintable(which));
        }
    }
}

void WorldgenTest::itemsReadBack()
{
    const QList<ItemDesign>& items = world_.Plan.items();
    QVERIFY(items.size() >= 10);
    const QString databasePath = ItemDatabasePath(itemRoot_);
    QSet<uint8_t> pictures;
    // Item numbers start at 1 and the list at 0, so item 1 is compared with items[0].
    for (int n = 1; n <= items.size(); ++n) {
        const ItemRecord record = ReadItemRecord(databasePath, int16_t(n));
        QCOMPARE(CutAtFirstNul(record.Name), items[n - 1].Name);
        QCOMPARE(CutAtFirstNul(record.InfoText), items[n - 1].InfoText);
        QCOMPARE(record.PictureNumber, items[n - 1].Picture);
        const QImage picture(ItemPicturePath(itemRoot_, record.PictureNumber));
        QCOMPARE(picture.size(), QSize(kItemPictureSize, kItemPictureSize));
        pictures.insert(record.PictureNumber);
    }
    // A set drops duplicates, so equal sizes mean that no two items share a picture number.
    QCOMPARE(pictures.size(), items.size());
}

// Each flag is gathered over the whole world with |=, so one map that has the feature is enough
// and it does not matter which.
void WorldgenTest::worldHasTheVarietyTheViewerMeets()
{
    QSet<int> kinds;
    bool crowded = false;
    bool withoutMonsters = false;
    bool withoutExits = false;
    bool negative = false;
    bool larger = false;
    bool smaller = false;
    QSet<int> variants;
    for (const BuiltMap& map : world_.Maps) {
        for (const MonsterEntry& m : map.Monsters)
            kinds.insert(m.Kind);
        crowded |= map.Monsters.size() > 101;
        // Looks for the file on disk and not at the design, since the viewer meets the missing
        // file.
        withoutMonsters |= !QFileInfo::exists(MapFilePath(mapsFolder(), map.Design.Number, MapFile::Monsters));
        withoutExits |= !QFileInfo::exists(MapFilePath(mapsFolder(), map.Design.Number, MapFile::Exits));
        negative |= map.Design.Number < 0;
        // Both sides must exceed the 389 x 301 canvas, or both fall short of it; a map of 500 x
        // 200 counts as neither.
        larger |= map.Design.Size.width() > 389 && map.Design.Size.height() > 301;
        smaller |= map.Design.Size.width() < 389 && map.Design.Size.height() < 301;
        variants.insert(int(map.Design.Variant));
    }
    for (int kind = 0; kind <= 19; ++kind)
        QVERIFY2(kinds.contains(kind), qPrintable(QString::number(kind)));
    // The loop above wants every kind from 0 to 19; this wants at least one outside that range as
    // well.
    QVERIFY(std::any_of(kinds.cbegin(), kinds.cend(), [](int kind) { return kind < 0 || kind > 19; }));
    QVERIFY(crowded);
    QVERIFY(withoutMonsters);
    QVERIFY(withoutExits);
    QVERIFY(negative);
    QVERIFY(larger);
    QVERIFY(smaller);
    QCOMPARE(variants.size(), 4);

    // Exits asking for nothing, for an item, for a level and for both.
    QSet<int> needs;
    for (const BuiltMap& map : world_.Maps) {
        // An item adds 1 and a level adds 2, so 0 is no condition and 3 is both; the four values
        // together cover every combination.
        for (const ExitEntry& exit : map.Exits)
            needs.insert((exit.RequiredItem > 0 ? 1 : 0) + (exit.LevelLimit > 0 ? 2 : 0));
    }
    QCOMPARE(needs, QSet<int>({0, 1, 2, 3}));

    // Exits, monsters and chests that only the whole-map window can reach,
    // and at least one exit on every map that has any that the classic
    // canvas shows, so each map can be left from the classic window.
    bool farExit = false;
    bool farMonster = false;
    bool farChest = false;
    for (const BuiltMap& map : world_.Maps) {
        // A map without exits starts as true, because there is nothing on it that the canvas could
        // show.
        bool visibleExit = map.Exits.isEmpty();
        for (const ExitEntry& exit : map.Exits) {
            // The whole marker has to fit. The visible columns end at 383, so an exit at x 379
            // just fits and one at 380 counts as far.
            const bool visible = kCanvasVisible.contains(QRect(exit.X, exit.Y, 5, 5));
            visibleExit |= visible;
            farExit |= !visible;
        }
        QVERIFY2(visibleExit, qPrintable(map.Design.Title));
        for (const MonsterEntry& m : map.Monsters)
            farMonster |= !kCanvasVisible.contains(m.X, m.Y);
        for (const HiddenObject& object : map.HiddenObjects)
            farChest |= !kCanvasVisible.contains(object.X, object.Y);
    }
    QVERIFY(farExit);
    QVERIFY(farMonster);
    QVERIFY(farChest);
}

// The overworld's maps meet at their edges, every road across an edge
// answered by one back across it; the dungeon, the cave and the island lie
// apart. Read from the written files, as the viewer lays them out.
void WorldgenTest::overworldIsOneLand()
{
    const std::optional<WorldIndex> index = BuildWorldIndex(mapsFolder());
    QVERIFY(index);
    const WorldLands lands = LayOutLands(*index);
    QStringList described;
    for (const Land& land : lands.Lands) {
        QStringList maps;
        for (const LandMap& map : land.Maps)
            maps.append(QString::number(map.Map));
        described.append(maps.join(QLatin1Char(' ')));
    }
    // Each text is one land with its map numbers. The comparison is exact, so it pins the order of
    // the lands, and of the maps within them, as well as which maps belong together.
    QCOMPARE(described, (QStringList{"1 2 3 4 5 6 10", "-3", "7", "9"}));
    QVERIFY(lands.Conflicts.isEmpty());
    QVERIFY(lands.Overlaps.isEmpty());

    int roads = 0;
    for (const BuiltMap& map : world_.Maps) {
        for (const ExitEntry& exit : map.Exits) {
            const std::optional<EdgeJoin> join =
                EdgeExit(map.Design.Size, exit, map.Design.Number, built(exit.TargetMap).Design.Size);
            // EdgeExit gives no value for an exit that is not a way across an edge, such as one to
            // a separate land; those need no answer here.
            if (!join)
                continue;
            ++roads;
            bool back = false;
            for (const ExitEntry& other : built(exit.TargetMap).Exits) {
                const std::optional<EdgeJoin> reverse =
                    EdgeExit(built(exit.TargetMap).Design.Size, other, exit.TargetMap, map.Design.Size);
                // Both conditions must hold for the same exit: it leads back to this map, and it
                // crosses the edge when the two maps swap roles.
                back |= other.TargetMap == map.Design.Number && reverse;
            }
            QVERIFY2(back, qPrintable(QStringLiteral("%1 to %2").arg(map.Design.Number).arg(exit.TargetMap)));
        }
    }
    // Each direction is counted by itself, so a road with one exit each way adds two.
    QCOMPARE(roads, 12);
}

// The guiless main creates no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(WorldgenTest)
#include "test_worldgen.moc"
