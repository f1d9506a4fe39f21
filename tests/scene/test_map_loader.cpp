/*
 * Writes small map folders through TestWorld, loads them with MapLoader and compares each
 * LoadedMap with the records that were written. Data flows from addMap to the files, through load
 * into the picture, records and display texts, and from there into the marker lists. A loader also
 * carries state between loads: recycle hands it a map's memory, which a later load may decode
 * into, so several tests load, recycle and load again. Others damage, remove or replace single
 * files to see that the remaining parts still arrive. Each test builds its own TestWorld, so the
 * tests can run in any order.
 */
#include "scene/map_loader.h"
#include "scene/map_picture.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QTest>

#include <sys/stat.h>

using namespace mapview;

namespace {

// Pads with NULs to the full thirty characters of a title field, so a three-letter title gets 27
// of them. A title of exactly thirty gets none; the titles used here are no longer than that.
QString TitleField(const QString& title)
{
    return title + QString(30 - title.size(), QChar(0));
}

// Monster i stands at (10 + i, 20 + i), so a lost or reordered record shows up in a comparison.
// All of them share one experience value, which makes the expected total simply count times
// experience.
QList<MonsterEntry> Monsters(int count, int16_t experience = 0)
{
    QList<MonsterEntry> monsters;
    for (int i = 0; i < count; ++i)
        monsters.append(Monster(int16_t(i % 20), int16_t(10 + i), int16_t(20 + i), experience));
    return monsters;
}

// Exits stand in a row six pixels apart at height 40: Exits(3, -1) gives x = 30, 36 and 42. The
// last two arguments also differ from exit to exit, so entries cannot be swapped unnoticed.
QList<ExitEntry> Exits(int count, int16_t target)
{
    QList<ExitEntry> exits;
    for (int i = 0; i < count; ++i)
        exits.append(Exit(int16_t(30 + 6 * i), 40, target, int16_t(i), int16_t(2 * i)));
    return exits;
}

QImage Plain(int width, int height, QRgb colour)
{
    // QImage leaves new pixels uninitialised; the fill below sets every one, which comparing whole
    // pictures depends on.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

// Qt Test runs a slot ending in _data before the slot of the same name and then calls that test
// once for each row. The column names and types declared there must match the QFETCH lines
// exactly.
class TestMapLoader : public QObject {
    Q_OBJECT

private slots:
    void loadsEveryPartOfTheMap();
    void arrivalPointIsKeptAsGiven();
    void markersFollowTheRecords();
    void mapLineHoldsTitleAndStatistics_data();
    void mapLineHoldsTitleAndStatistics();
    void oneFailingFileLeavesTheRestOfTheLoad_data();
    void oneFailingFileLeavesTheRestOfTheLoad();
    void reusedMemoryCarriesNothingOver();
    void onlyRegularPictureFilesAreRead();
    void missingFilesAreNotCreated();
};

// Every file of the map is present, and its number is negative to show that the sign survives in
// the file names and in the catalogue line.
void TestMapLoader::loadsEveryPartOfTheMap()
{
    TestWorld world;
    // The experiences 7 and -2 must add up to the 5 in the statistics, so negative values are
    // subtracted rather than dropped.
    const QList<MonsterEntry> monsters{Monster(0, 5, 6, 7), Monster(25, 300, 200, -2, 1)};
    const QList<ExitEntry> exits{Exit(1, 2, 1, 8, 9), Exit(400, 350, -4)};
    world.addMap(-5,
                 {.Picture = GradientPicture(40, 30),
                  .Title = QStringLiteral("Лес"),
                  .HiddenObjects = QList<HiddenObject>{{10, 20}},
                  .Monsters = monsters,
                  .Exits = exits});
    MapLoader loader(world.maps());

    const LoadedMap map = loader.load(-5, std::nullopt);

    QCOMPARE(map.Number, -5);
    // QImage equality also compares the pixel format, so the decoded picture is converted to that
    // of the expected one first.
    QCOMPARE(map.Picture.convertToFormat(QImage::Format_RGB32), GradientPicture(40, 30));
    // The raw field keeps its filler NULs, while Texts.Title further down ends before them.
    QCOMPARE(map.TitleField, std::optional<QString>(TitleField(QStringLiteral("Лес"))));
    QCOMPARE(map.HiddenObjects.Count, 1);
    QCOMPARE(map.HiddenObjects.Objects, (QList<HiddenObject>{{10, 20}}));
    QCOMPARE(map.Monsters.RecordCount, 2);
    QCOMPARE(map.Monsters.Entries, monsters);
    QCOMPARE(map.Exits.ExitCount, 2);
    QCOMPARE(map.Exits.Entries, exits);
    QCOMPARE(map.Arrival, std::nullopt);
    QCOMPARE(map.Texts.Title, QStringLiteral("Лес"));
    QCOMPARE(map.Texts.Statistics, QStringLiteral(", Мобов 2, Обший опыт 5"));
    // The statistics text brings its own leading comma and space, so the map line is the two texts
    // joined with nothing between.
    QCOMPARE(map.Texts.mapLine(), QStringLiteral("Лес, Мобов 2, Обший опыт 5"));
    QCOMPARE(map.Texts.HiddenObjectCount, QStringLiteral("1"));
    QCOMPARE(map.Texts.MonsterCount, QStringLiteral("2"));
    QCOMPARE(map.Texts.CatalogueLine, QStringLiteral("Лес(-5)"));
}

void TestMapLoader::arrivalPointIsKeptAsGiven()
{
    TestWorld world;
    // The map's own exit carries 4, 4, unlike the point passed to load, so an arrival taken from
    // the wrong place would fail the comparison.
    world.addMap(2, {.Picture = GradientPicture(20, 20), .Exits = QList<ExitEntry>{Exit(3, 3, 1, 4, 4)}});
    MapLoader loader(world.maps());
    // The point comes from the exit clicked on the map being left; the new
    // map's own exits have nothing to do with it.
    QCOMPARE(loader.load(2, QPoint(70, 80)).Arrival, std::optional<QPoint>(QPoint(70, 80)));
    // The same loader is used again, so this also shows that the previous arrival point does not
    // linger.
    QCOMPARE(loader.load(2, std::nullopt).Arrival, std::nullopt);
}

void TestMapLoader::markersFollowTheRecords()
{
    TestWorld world;
    world.addMap(2, {.Picture = GradientPicture(20, 20), .Monsters = Monsters(5), .Exits = Exits(3, -1)});
    // The loader is a temporary and is gone after this statement; the loaded map is used beyond
    // its lifetime.
    const LoadedMap map = MapLoader(world.maps()).load(2, std::nullopt);

    // One marker for each record, in record order. The corner of the first is the position less
    // half of seven, rounded down: 10 - 3 = 7 and 20 - 3 = 17.
    const QList<MonsterMarker> monsters = MonsterMarkers(map);
    QCOMPARE(monsters.size(), 5);
    // Centred 7 x 7 on the monster at (10, 20).
    QCOMPARE(monsters.first().TopLeft, QPoint(7, 17));
    const QList<ExitMarker> exits = ExitMarkers(map);
    QCOMPARE(exits.size(), 3);
    // An exit marker's corner is the exit's position, not centred on it.
    QCOMPARE(exits[1].TopLeft, QPoint(36, 40));
    QCOMPARE(exits[1].TargetMap, -1);
}

// Each row is loaded as map 4, hence the (4) at the end of every catalogue line. Titles vary in
// how they fill the field, monster lists in how their experience adds up.
void TestMapLoader::mapLineHoldsTitleAndStatistics_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QList<MonsterEntry>>("monsters");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("statistics");
    QTest::addColumn<QString>("catalogueLine");

    // 30 - 10 + 5 gives the 25 expected in the first row.
    QList<MonsterEntry> mixed{Monster(1, 0, 0, 30), Monster(2, 0, 0, -10), Monster(3, 0, 0, 5)};
    QTest::newRow("title with filler") << std::optional<QString>(QStringLiteral("abc")) << mixed
                                       << QStringLiteral("abc") << QStringLiteral(", Мобов 3, Обший опыт 25")
                                       << QStringLiteral("abc(4)");
    // 26 letters, a space, two digits and a space make thirty, so the field has no terminating
    // NUL. The trailing space belongs to the title and must not be trimmed.
    const QString full = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ 12 ");
    QTest::newRow("thirty characters") << std::optional<QString>(full) << QList<MonsterEntry>() << full
                                       << QStringLiteral(", Мобов 0, Обший опыт 0") << full + QStringLiteral("(4)");
    // The line cuts at a NUL inside the field, as the catalogue does.
    QTest::newRow("NUL inside") << std::optional<QString>(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"))
                                << QList<MonsterEntry>() << QStringLiteral("ab")
                                << QStringLiteral(", Мобов 0, Обший опыт 0") << QStringLiteral("ab(4)");
    // An unset title must lead to an empty text, leaving the statistics alone on the map line and
    // the bare number in the catalogue.
    QTest::newRow("no title, no monsters") << std::optional<QString>() << QList<MonsterEntry>() << QString()
                                           << QStringLiteral(", Мобов 0, Обший опыт 0") << QStringLiteral("(4)");
    // 101 times 1000 is 101000, more than a 16-bit sum can hold although each single experience
    // fits one.
    QTest::newRow("total beyond 16 bits") << std::optional<QString>() << Monsters(101, 1000) << QString()
                                          << QStringLiteral(", Мобов 101, Обший опыт 101000") << QStringLiteral("(4)");
    // Every record counts, not only those of the first 101 table slots.
    QTest::newRow("more than 101 records") << std::optional<QString>() << Monsters(150, 10) << QString()
                                           << QStringLiteral(", Мобов 150, Обший опыт 1500") << QStringLiteral("(4)");
}

void TestMapLoader::mapLineHoldsTitleAndStatistics()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(QList<MonsterEntry>, monsters);
    QFETCH(QString, shownTitle);
    QFETCH(QString, statistics);
    QFETCH(QString, catalogueLine);
    TestWorld world;
    world.addMap(4, {.Picture = GradientPicture(8, 8), .Title = title, .Monsters = monsters});
    const LoadedMap map = MapLoader(world.maps()).load(4, std::nullopt);

    // A missing title stays distinguishable from an empty one: the optional is unset, whereas the
    // displayed text is empty in both cases.
    QCOMPARE(map.TitleField.has_value(), title.has_value());
    if (title)
        QCOMPARE(*map.TitleField, TitleField(*title));
    QCOMPARE(map.Texts.Title, shownTitle);
    QCOMPARE(map.Texts.Statistics, statistics);
    QCOMPARE(map.Texts.mapLine(), shownTitle + statistics);
    QCOMPARE(map.Texts.CatalogueLine, catalogueLine);
    QCOMPARE(map.Monsters.Entries, monsters);
    // Markers are made for all records, including the 150 of the longest row.
    QCOMPARE(MonsterMarkers(map).size(), monsters.size());
}

// Each row spoils one file of map -5. The picture and the title are also tried with unusable
// contents, the record files just by removal.
void TestMapLoader::oneFailingFileLeavesTheRestOfTheLoad_data()
{
    QTest::addColumn<MapFile>("file");
    QTest::addColumn<QByteArray>("damage"); // the file's new bytes; empty: remove it
    QTest::newRow("picture missing") << MapFile::Picture << QByteArray();
    QTest::newRow("picture not a bitmap") << MapFile::Picture << QByteArray("not a bitmap at all");
    QTest::newRow("title missing") << MapFile::Title << QByteArray();
    // Thirty characters of two bytes need 60 bytes, so this file is a single byte short of a full
    // field.
    QTest::newRow("title too short") << MapFile::Title << QByteArray(59, 'a');
    QTest::newRow("hidden objects missing") << MapFile::HiddenObjects << QByteArray();
    QTest::newRow("monsters missing") << MapFile::Monsters << QByteArray();
    QTest::newRow("exits missing") << MapFile::Exits << QByteArray();
}

// Every row checks all the parts, with the expectation switched just for the spoilt one. The two
// maps differ in picture size, title and record counts, so anything left from the first is
// recognisable.
void TestMapLoader::oneFailingFileLeavesTheRestOfTheLoad()
{
    QFETCH(MapFile, file);
    QFETCH(QByteArray, damage);
    TestWorld world;
    // A first map whose picture and texts must not survive into the second.
    world.addMap(1,
                 {.Picture = GradientPicture(30, 30),
                  .Title = QStringLiteral("Старая"),
                  .HiddenObjects = QList<HiddenObject>{{5, 5}},
                  .Monsters = Monsters(4),
                  .Exits = Exits(4, 1)});
    world.addMap(-5,
                 {.Picture = GradientPicture(20, 10),
                  .Title = QStringLiteral("Болото"),
                  .HiddenObjects = QList<HiddenObject>{{1, 1}, {2, 2}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 3, 3, 9)},
                  .Exits = QList<ExitEntry>{Exit(1, 1, 1), Exit(2, 2, 1)}});
    const QString path = MapFilePath(world.maps(), -5, file);
    // Removing the file first means a damaged one holds exactly the given bytes, whatever length
    // the original had. With no damage given it stays absent.
    QFile::remove(path);
    if (!damage.isEmpty())
        WriteFileBytes(path, damage);

    MapLoader loader(world.maps());
    // Giving the first map back leaves its memory with the loader, so a part that fails to load
    // next could expose old contents if it were not cleared.
    loader.recycle(loader.load(1, std::nullopt));
    const LoadedMap map = loader.load(-5, std::nullopt);

    QCOMPARE(map.Picture.isNull(), file == MapFile::Picture);
    if (!map.Picture.isNull())
        QCOMPARE(map.Picture.size(), QSize(20, 10));
    QCOMPARE(map.Texts.Title, file == MapFile::Title ? QString() : QStringLiteral("Болото"));
    QCOMPARE(map.TitleField.has_value(), file != MapFile::Title);
    const bool monstersOk = file != MapFile::Monsters;
    // Unreadable monsters give a statistics text with zeros, not an empty text.
    QCOMPARE(map.Texts.Statistics,
             monstersOk ? QStringLiteral(", Мобов 1, Обший опыт 9") : QStringLiteral(", Мобов 0, Обший опыт 0"));
    QCOMPARE(map.Texts.HiddenObjectCount, file == MapFile::HiddenObjects ? QStringLiteral("0") : QStringLiteral("2"));
    QCOMPARE(map.HiddenObjects.Objects.size(), file == MapFile::HiddenObjects ? 0 : 2);
    QCOMPARE(map.Texts.MonsterCount, monstersOk ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(map.Monsters.Entries.size(), monstersOk ? 1 : 0);
    QCOMPARE(map.Exits.ExitCount, file == MapFile::Exits ? 0 : 2);
    QCOMPARE(map.Exits.Entries.size(), file == MapFile::Exits ? 0 : 2);
}

// Follows pixel addresses as well as pixel values: equal addresses prove that memory was reused,
// and equal values prove that reuse altered nothing still held.
void TestMapLoader::reusedMemoryCarriesNothingOver()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(64, 48, qRgb(200, 0, 0))});
    world.addMap(2, {.Picture = GradientPicture(64, 48)});
    world.addMap(3, {.Picture = GradientPicture(7, 5)}); // a shorter file after a longer one
    MapLoader loader(world.maps());

    LoadedMap first = loader.load(1, std::nullopt);
    // Copying a QImage shares its pixels and raises the reference count, which is how another
    // holder becomes noticeable after the recycle.
    const QImage kept = first.Picture; // still held, as a view might hold it
    loader.recycle(std::move(first));
    LoadedMap second = loader.load(2, std::nullopt);
    QCOMPARE(second.Picture, GradientPicture(64, 48));
    QCOMPARE(kept, Plain(64, 48, qRgb(200, 0, 0)));

    // A picture nobody else holds is decoded into again.
    const uchar* memory = second.Picture.constBits();
    // The move matters: a reference left behind in second would make the picture count as still
    // held, and its memory could not be reused.
    loader.recycle(std::move(second));
    QCOMPARE(loader.load(2, std::nullopt).Picture.constBits(), memory);

    // A second view holds each map until it shows the next: two pictures'
    // memory then takes turns, never the one the view still shows.
    LoadedMap shown = loader.load(1, std::nullopt);
    QImage inView = shown.Picture;
    QList<const uchar*> used{shown.Picture.constBits()};
    // Even rounds load map 2 and odd rounds map 1. The view starts on map 1, so what it still
    // shows is always the other map of the pair.
    for (int load = 0; load < 4; ++load) {
        // inView shares these pixels at this moment, so the loader must decode the next picture
        // into different memory.
        loader.recycle(std::move(shown));
        shown = loader.load(load % 2 ? 1 : 2, std::nullopt);
        QVERIFY(shown.Picture.constBits() != inView.constBits());
        QCOMPARE(shown.Picture, load % 2 ? Plain(64, 48, qRgb(200, 0, 0)) : GradientPicture(64, 48));
        QCOMPARE(inView, load % 2 ? GradientPicture(64, 48) : Plain(64, 48, qRgb(200, 0, 0)));
        if (!used.contains(shown.Picture.constBits()))
            used.append(shown.Picture.constBits());
        // Letting go of the older picture here frees its memory for the next round; without this
        // step the two blocks could not alternate.
        inView = shown.Picture;
    }
    // One block for the picture in view and one for the picture being loaded. A larger count would
    // mean that a round used fresh memory instead.
    QCOMPARE(used.size(), 2);

    QCOMPARE(loader.load(3, std::nullopt).Picture, GradientPicture(7, 5));
}

void TestMapLoader::onlyRegularPictureFilesAreRead()
{
    TestWorld world;
    // Neither map is given a picture, which leaves the picture names free for the pipe and the
    // folder made below.
    world.addMap(1, {.Title = QStringLiteral("Пещера"), .Monsters = Monsters(2)});
    world.addMap(2, {.Title = QStringLiteral("Грот")});
    // A pipe nobody writes to would block an ordinary open for ever.
    QVERIFY(::mkfifo(QFile::encodeName(MapFilePath(world.maps(), 1, MapFile::Picture)).constData(), 0600) == 0);
    QVERIFY(QDir(world.maps()).mkdir(MapFileName(2, MapFile::Picture)));
    MapLoader loader(world.maps());

    const LoadedMap piped = loader.load(1, std::nullopt);
    QVERIFY(piped.Picture.isNull());
    // The pipe costs the map its picture alone; title and monsters still load, with experience at
    // its default of 0.
    QCOMPARE(piped.Texts.mapLine(), QStringLiteral("Пещера, Мобов 2, Обший опыт 0"));
    const LoadedMap folder = loader.load(2, std::nullopt);
    QVERIFY(folder.Picture.isNull());
    QCOMPARE(folder.Texts.Title, QStringLiteral("Грот"));
}

void TestMapLoader::missingFilesAreNotCreated()
{
    TestWorld world;
    const LoadedMap map = MapLoader(world.maps()).load(9, std::nullopt);
    // Hidden entries are listed too, so no file of any name may appear merely because a load tried
    // to open it.
    QCOMPARE(QDir(world.maps()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QVERIFY(map.Picture.isNull());
    QCOMPARE(map.Texts.mapLine(), QStringLiteral(", Мобов 0, Обший опыт 0"));
    QCOMPARE(map.Texts.CatalogueLine, QStringLiteral("(9)"));
}

// Runs without a GUI application, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMapLoader)
#include "test_map_loader.moc"
