#include "scene/map_loader.h"
#include "tests/scene/recording_view.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QTest>

using namespace mapview;

namespace {

QString TitleField(const QString& title)
{
    return title + QString(30 - title.size(), QChar(0));
}

QStringList FigureCalls(const RecordingView& view)
{
    QStringList figures;
    for (const QString& call : view.calls) {
        if (call.startsWith(QLatin1String("ring ")) || call.startsWith(QLatin1String("box ")))
            figures.append(call);
    }
    return figures;
}

QList<MonsterEntry> Monsters(int count, int16_t experience = 0)
{
    QList<MonsterEntry> monsters;
    for (int i = 0; i < count; ++i)
        monsters.append(Monster(int16_t(i % 20), int16_t(10 + i), int16_t(20 + i), experience));
    return monsters;
}

QList<ExitEntry> Exits(int count, int16_t target)
{
    QList<ExitEntry> exits;
    for (int i = 0; i < count; ++i)
        exits.append(Exit(int16_t(30 + 6 * i), 40, target, int16_t(i), int16_t(2 * i)));
    return exits;
}

} // namespace

class TestMapLoader : public QObject {
    Q_OBJECT

private slots:
    void stepsRunInOrder();
    void arrivalRingComesFromTheMapBeingLeft_data();
    void arrivalRingComesFromTheMapBeingLeft();
    void nextMapReplacesMarkersAndTables();
    void mapLineHoldsTitleAndStatistics_data();
    void mapLineHoldsTitleAndStatistics();
    void oneFailingFileLeavesTheRestOfTheLoad_data();
    void oneFailingFileLeavesTheRestOfTheLoad();
    void kindFigures_data();
    void kindFigures();
    void loadResetsHoveredExit();
    void missingFilesAreNotCreated();
};

void TestMapLoader::stepsRunInOrder()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(40, 30),
                     .Title = QStringLiteral("Лес"),
                     .HiddenObjects = QList<HiddenObject>{{10, 20}},
                     .Monsters = QList<MonsterEntry>{Monster(0, 5, 6, 7)},
                     .Exits = QList<ExitEntry>{Exit(1, 2, 1, 8, 9)}});
    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(1, 0);
    view.calls.clear();
    MapLoader(world.maps(), state, view).load(1, 1);

    const QString title = TitleField(QStringLiteral("Лес"));
    QCOMPARE(view.calls, (QStringList{
        "picture 40x30",
        "line " + title,
        "ring 10,20 r6 #ff0000",
        "hidden 1",
        "monsters 1",
        "box 3,4 7,8 #ff00ff",
        "monster-markers 1",
        "line " + title + ", Мобов 1, Обший опыт 7",
        "ring 8,9 r2 #ff0000",
        "ring 8,9 r3 #ff0000",
        "ring 8,9 r4 #ff0000",
        "exit-markers 1",
    }));
}

void TestMapLoader::arrivalRingComesFromTheMapBeingLeft_data()
{
    QTest::addColumn<int>("arrivalExit");
    QTest::addColumn<QStringList>("rings");
    const QStringList second{"ring 70,80 r2 #ff0000", "ring 70,80 r3 #ff0000", "ring 70,80 r4 #ff0000"};
    QTest::newRow("second exit") << 2 << second;
    QTest::newRow("chosen from a list") << 0 << QStringList();
    QTest::newRow("negative") << -1 << QStringList();
    QTest::newRow("beyond the table") << 3 << QStringList();
}

void TestMapLoader::arrivalRingComesFromTheMapBeingLeft()
{
    QFETCH(int, arrivalExit);
    QFETCH(QStringList, rings);
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(20, 20),
                     .Exits = QList<ExitEntry>{Exit(1, 1, 2, 50, 60), Exit(5, 5, 2, 70, 80)}});
    const ExitEntry back = Exit(3, 3, 1, 4, 4);
    world.addMap(2, {.Picture = GradientPicture(20, 20), .Exits = QList<ExitEntry>{back}});
    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(1, 0);
    view.calls.clear();

    MapLoader(world.maps(), state, view).load(2, int16_t(arrivalExit));

    QCOMPARE(FigureCalls(view), rings);
    QCOMPARE(state.Exits, (QList<ExitEntry>{ExitEntry{}, back}));
}

void TestMapLoader::nextMapReplacesMarkersAndTables()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(20, 20), .Monsters = Monsters(12), .Exits = Exits(7, 2)});
    world.addMap(2, {.Picture = GradientPicture(20, 20), .Monsters = Monsters(5), .Exits = Exits(3, -1)});
    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(1, 0);
    QCOMPARE(view.monsterMarkers.size(), 12);
    QCOMPARE(view.exitMarkers.size(), 7);

    MapLoader(world.maps(), state, view).load(2, 0);

    QCOMPARE(view.monsterMarkers.size(), 5);
    QCOMPARE(state.MonsterMarkerCount, 5);
    QCOMPARE(state.MonsterTable, Monsters(5));
    // Centred 7 x 7 on the monster at (10, 20).
    QCOMPARE(view.monsterMarkers.first().TopLeft, QPoint(7, 17));
    QCOMPARE(view.exitMarkers.size(), 3);
    QCOMPARE(state.ExitCount, 3);
    QCOMPARE(state.Exits.size(), 4);
    QCOMPARE(state.Exits[3], Exits(3, -1)[2]);
    // An exit marker's corner is the exit's position, not centred on it.
    QCOMPARE(view.exitMarkers[1].TopLeft, QPoint(36, 40));
    QCOMPARE(view.exitMarkers[1].TargetMap, -1);
}

void TestMapLoader::mapLineHoldsTitleAndStatistics_data()
{
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<QList<MonsterEntry>>("monsters");
    QTest::addColumn<QString>("line");

    QList<MonsterEntry> mixed{Monster(1, 0, 0, 30), Monster(2, 0, 0, -10), Monster(3, 0, 0, 5)};
    QTest::newRow("title with filler") << std::optional<QString>(QStringLiteral("abc")) << mixed
                                       << TitleField(QStringLiteral("abc")) + QStringLiteral(", Мобов 3, Обший опыт 25");
    const QString full = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ 12 ");
    QTest::newRow("thirty characters") << std::optional<QString>(full) << QList<MonsterEntry>()
                                       << full + QStringLiteral(", Мобов 0, Обший опыт 0");
    QTest::newRow("no title, no monsters") << std::optional<QString>() << QList<MonsterEntry>()
                                           << QStringLiteral(", Мобов 0, Обший опыт 0");
    QTest::newRow("total beyond 16 bits") << std::optional<QString>() << Monsters(101, 1000)
                                          << QStringLiteral(", Мобов 101, Обший опыт 101000");
    // Every record counts, not only those of the first 101 table slots.
    QTest::newRow("more than 101 records") << std::optional<QString>() << Monsters(150, 10)
                                           << QStringLiteral(", Мобов 150, Обший опыт 1500");
}

void TestMapLoader::mapLineHoldsTitleAndStatistics()
{
    QFETCH(std::optional<QString>, title);
    QFETCH(QList<MonsterEntry>, monsters);
    QFETCH(QString, line);
    TestWorld world;
    world.addMap(4, {.Picture = GradientPicture(8, 8), .Title = title, .Monsters = monsters});
    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(4, 0);

    QCOMPARE(view.callsOf(QStringLiteral("line")).constLast(), line);
    QCOMPARE(view.monsterMarkers.size(), monsters.size());
    QCOMPARE(state.MonsterTable, monsters);
}

void TestMapLoader::oneFailingFileLeavesTheRestOfTheLoad_data()
{
    QTest::addColumn<MapFile>("file");
    QTest::addColumn<QByteArray>("damage"); // the file's new bytes; empty: remove it
    QTest::newRow("picture missing") << MapFile::Picture << QByteArray();
    QTest::newRow("picture not a bitmap") << MapFile::Picture << QByteArray("not a bitmap at all");
    QTest::newRow("title missing") << MapFile::Title << QByteArray();
    QTest::newRow("title too short") << MapFile::Title << QByteArray(59, 'a');
    QTest::newRow("hidden objects missing") << MapFile::HiddenObjects << QByteArray();
    QTest::newRow("monsters missing") << MapFile::Monsters << QByteArray();
    QTest::newRow("exits missing") << MapFile::Exits << QByteArray();
}

void TestMapLoader::oneFailingFileLeavesTheRestOfTheLoad()
{
    QFETCH(MapFile, file);
    QFETCH(QByteArray, damage);
    TestWorld world;
    // A first map whose picture and marks must not survive into the second.
    world.addMap(1, {.Picture = GradientPicture(30, 30), .Title = QStringLiteral("Старая")});
    world.addMap(-5, {.Picture = GradientPicture(20, 10),
                      .Title = QStringLiteral("Болото"),
                      .HiddenObjects = QList<HiddenObject>{{1, 1}, {2, 2}},
                      .Monsters = QList<MonsterEntry>{Monster(0, 3, 3, 9)},
                      .Exits = QList<ExitEntry>{Exit(1, 1, 1), Exit(2, 2, 1)}});
    const QString path = MapFilePath(world.maps(), -5, file);
    QFile::remove(path);
    if (!damage.isEmpty())
        WriteFileBytes(path, damage);

    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(1, 0);
    view.calls.clear();
    MapLoader(world.maps(), state, view).load(-5, 0);

    const bool pictureOk = file != MapFile::Picture;
    QCOMPARE(view.calls.first(), pictureOk ? QStringLiteral("picture 20x10") : QStringLiteral("picture none"));
    QCOMPARE(view.picture.isNull(), !pictureOk);
    const QString title = file == MapFile::Title ? QString() : TitleField(QStringLiteral("Болото"));
    const bool monstersOk = file != MapFile::Monsters;
    QCOMPARE(view.callsOf(QStringLiteral("line")).constLast(),
             title + (monstersOk ? QStringLiteral(", Мобов 1, Обший опыт 9") : QStringLiteral(", Мобов 0, Обший опыт 0")));
    QCOMPARE(view.callsOf(QStringLiteral("hidden")), QStringList{file == MapFile::HiddenObjects ? "0" : "2"});
    QCOMPARE(view.callsOf(QStringLiteral("monsters")), QStringList{monstersOk ? "1" : "0"});
    QCOMPARE(view.monsterMarkers.size(), monstersOk ? 1 : 0);
    QCOMPARE(view.exitMarkers.size(), file == MapFile::Exits ? 0 : 2);
    QCOMPARE(state.ExitCount, file == MapFile::Exits ? 0 : 2);
}

void TestMapLoader::kindFigures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("guard");
    QTest::addColumn<QStringList>("figures");
    const auto rings = [](const char* colour) {
        return QStringList{QStringLiteral("ring 50,50 r3 %1").arg(colour), QStringLiteral("ring 50,50 r2 %1").arg(colour),
                           QStringLiteral("ring 50,50 r1 %1").arg(colour)};
    };
    const QString guardRing = QStringLiteral("ring 50,50 r4 #ff0000");
    QTest::newRow("0 square magenta") << 0 << 0 << QStringList{"box 48,48 52,52 #ff00ff"};
    QTest::newRow("4 two squares") << 4 << 0 << QStringList{"box 49,49 51,51 #ffff00", "box 48,48 52,52 #ffff00"};
    QTest::newRow("6 brown rings") << 6 << 0 << rings("#804000");
    QTest::newRow("8 blue outer ring") << 8 << 0
        << QStringList{"ring 50,50 r1 #00ff00", "ring 50,50 r2 #00ff00", "ring 50,50 r3 #0000ff"};
    QTest::newRow("10 rings") << 10 << 0 << rings("#0080ff");
    QTest::newRow("17 grey square") << 17 << 0 << QStringList{"box 48,48 52,52 #676767"};
    QTest::newRow("18 olive rings") << 18 << 0 << rings("#808000");
    QTest::newRow("19 olive square") << 19 << 0 << QStringList{"box 48,48 52,52 #808000"};
    QTest::newRow("guard ring after the figure") << 13 << 1 << rings("#ff0000") + QStringList{guardRing};
    QTest::newRow("guard 2 is no guard") << 1 << 2 << QStringList{"box 48,48 52,52 #00ffff"};
    QTest::newRow("unknown kind 20") << 20 << 0 << QStringList();
    QTest::newRow("unknown kind -1, guard") << -1 << 1 << QStringList{guardRing};
}

void TestMapLoader::kindFigures()
{
    QFETCH(int, kind);
    QFETCH(int, guard);
    QFETCH(QStringList, figures);
    TestWorld world;
    world.addMap(3, {.Picture = GradientPicture(100, 100),
                     .Monsters = QList<MonsterEntry>{Monster(int16_t(kind), 50, 50, 0, int16_t(guard))}});
    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(3, 0);

    QCOMPARE(FigureCalls(view), figures);
    QCOMPARE(view.monsterMarkers.size(), 1); // every record gets a marker, drawn or not
}

void TestMapLoader::loadResetsHoveredExit()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(20, 20), .Exits = Exits(3, 1)});
    MapViewState state;
    RecordingView view;
    state.HoveredExit = 3;
    MapLoader(world.maps(), state, view).load(1, 0);
    QCOMPARE(state.HoveredExit, 0);
}

void TestMapLoader::missingFilesAreNotCreated()
{
    TestWorld world;
    MapViewState state;
    RecordingView view;
    MapLoader(world.maps(), state, view).load(9, 0);
    QCOMPARE(QDir(world.maps()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    QCOMPARE(view.callsOf(QStringLiteral("picture")), QStringList{"none"});
}

QTEST_GUILESS_MAIN(TestMapLoader)
#include "test_map_loader.moc"
