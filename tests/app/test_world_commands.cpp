/*
 * Runs the viewer's command-line modes against a small written world and checks status, standard
 * output and standard error. Most tests share one world made in initTestCase() and leave it
 * unchanged; those that take a snapshot or add folders and links build their own. Viewer() runs
 * the program for the ordinary cases, while ViewerIn() also controls the settings folder and the
 * path the program is started by. Step() and AtlasLine() build the expected JSON. Through all of
 * it 0 means an answer, 1 means no route and 2 means a bad request.
 */
#include "tests/support/folder_snapshot.h"
#include "tests/support/headless_run.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mapview;

namespace {

const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);

using Run = HeadlessRun;

Run Viewer(const QStringList& arguments, const QString& workingFolder = {})
{
    return RunWithoutDisplay(kProgram, arguments, workingFolder);
}

// 1 Деревня -> 3 Замок by an exit needing item 2 and level 20; 3 -> 5 (no
// files); 4 has a tab in its title and an unusable picture; 6 is alone; 8
// has a title file and nothing else.
void WriteWorld(const TestWorld& world)
{
    // The two monsters give 30000 experience each, so the atlas must show 60000, more than a
    // signed 16-bit number can hold. One of them is a guard. The exit to map 3 is the second in
    // the list and arrives at (7, 8); it is the only way from 1 to 3, so leaving it out leaves no
    // route.
    world.addMap(1,
                 {.Picture = GradientPicture(20, 10),
                  .Title = QStringLiteral("Деревня"),
                  .HiddenObjects = QList<HiddenObject>{{1, 1}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 30000, 1), Monster(0, 1, 1, 30000, 0)},
                  .Exits = QList<ExitEntry>{Exit(10, 10, 4), Exit(200, 200, 3, 7, 8, 2, 20)}});
    world.addMap(3,
                 {.Picture = GradientPicture(5, 6),
                  .Variant = BitmapVariant::Rgb24TopDown,
                  .Title = QStringLiteral("Замок"),
                  .Exits = QList<ExitEntry>{Exit(1, 2, 5, 3, 4)}});
    // The tab and the line break would split a table row, so this title shows how the atlas treats
    // them in each format.
    world.addMap(4, {.Title = QStringLiteral("Лес\tи\nполе")});
    // Thirty equal bytes are no bitmap, so the map is listed without a width and a height.
    WriteFileBytes(MapFilePath(world.maps(), 4, MapFile::Picture), QByteArray(30, '\x7f'));
    world.addMap(6, {.Picture = GradientPicture(4, 4)});
    world.addMap(8, {.Title = QStringLiteral("Хижина")});
    // Items are numbered from 1 by their place in the list. The empty first entry makes the key
    // item 2, the number the exit of map 1 asks for.
    world.writeItems({{}, {QStringLiteral("Ключ от ворот"), {}, 1}});
}

// The program started by path from folder, with no settings of its own.
Run ViewerIn(const QString& folder, const QString& program, const QStringList& arguments, const QString& config)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none"));
    // The settings are looked up below this folder, so a last folder remembered by the user
    // running the tests cannot change the result.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    // setWorkingDirectory() changes the child's folder but not this variable, which would
    // otherwise still name the folder of the test itself.
    environment.insert(QStringLiteral("PWD"), folder);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Builds one step as --route --json prints it. An exit that needs nothing has item 0, an empty
// name and level limit 0. QJsonObject compares by key, so the order written here does not matter.
QJsonObject Step(int map, int exit, int x, int y, int target, int ax, int ay, int item, const QString& name, int level)
{
    return {{"map", map},        {"exit", exit},        {"x", x},          {"y", y},
            {"target", target},  {"arrival_x", ax},     {"arrival_y", ay}, {"item", item},
            {"item_name", name}, {"level_limit", level}};
}

// Width and height are passed as QJsonValue so that a map without a usable picture can expect null
// instead of a number.
QJsonObject AtlasLine(int map, const QString& title, QJsonValue width, QJsonValue height, int monsters, int experience,
                      int guards, int hidden, int exits, int entrances)
{
    return {{"map", map},           {"title", title},           {"width", width},   {"height", height},
            {"monsters", monsters}, {"experience", experience}, {"guards", guards}, {"hidden", hidden},
            {"exits", exits},       {"entrances", entrances}};
}

} // namespace

class WorldCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void routeAsText();
    void routeAsJson_data();
    void routeAsJson();
    void atlasAsTable();
    void atlasAsJson();
    void badArguments_data();
    void badArguments();
    void gameFolderUntouched();
    void unknownMapIsStatusTwoEverywhere_data();
    void unknownMapIsStatusTwoEverywhere();
    void withoutFolder_data();
    void withoutFolder();

private:
    // Shared by the tests that only read it, so a test that changes files must make a world of its
    // own.
    std::unique_ptr<TestWorld> world_;
};

void WorldCommandsTest::initTestCase()
{
    // Qt Test calls this function once before the first test, so the world is ready for every row.
    world_ = std::make_unique<TestWorld>();
    WriteWorld(*world_);
}

void WorldCommandsTest::routeAsText()
{
    // Map 5 has no title, so its number stands alone. The first exit lists its item and its level
    // limit; the second needs neither and shows just its position.
    const Run found = Viewer({world_->maps(), "--route", "1", "5"});
    QCOMPARE(found.Status, 0);
    QCOMPARE(QString::fromUtf8(found.Out),
             QStringLiteral("Деревня(1) → Замок(3): выход у (200, 200), «Ключ от ворот», <20lvl\n"
                            "Замок(3) → (5): выход у (1, 2)\n"));
    QCOMPARE(found.Err, QByteArray());

    // Without exits that need an item, the way from 1 to 3 is gone. That is status 1 with a
    // message on standard error, and standard output stays empty.
    const Run none = Viewer({world_->maps(), "--route", "1", "5", "--no-items"});
    QCOMPARE(none.Status, 1);
    QCOMPARE(none.Out, QByteArray());
    QVERIFY(!none.Err.isEmpty());
}

void WorldCommandsTest::routeAsJson_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("noLevelLimits");
    QTest::addColumn<int>("status");
    // Null when there is no route, an array otherwise. An empty array is a route without steps.
    QTest::addColumn<QJsonValue>("steps");

    // The exit number counts from 1 in the map's own list: map 1 is left by its second exit, map 3
    // by its first.
    QTest::newRow("found") << 1 << 5 << false << 0
                           << QJsonValue(
                                  QJsonArray{Step(1, 2, 200, 200, 3, 7, 8, 2, QStringLiteral("Ключ от ворот"), 20),
                                             Step(3, 1, 1, 2, 5, 3, 4, 0, {}, 0)});
    // The exit from 1 to 3 has level limit 20 and is left out, and the other exit leads to map 4,
    // which has none.
    QTest::newRow("option leaves none") << 1 << 3 << true << 1 << QJsonValue(QJsonValue::Null);
    QTest::newRow("unreachable") << 6 << 1 << false << 1 << QJsonValue(QJsonValue::Null);
    // Start and target are the same, so the route is found at once and has no steps, although map
    // 6 has no exits.
    QTest::newRow("same map") << 6 << 6 << false << 0 << QJsonValue(QJsonArray());
    QTest::newRow("same map, only a title file") << 8 << 8 << false << 0 << QJsonValue(QJsonArray());
    // Map 5 is known because an exit leads there, so the answer is "no route" with status 1 and
    // not "no map" with status 2.
    QTest::newRow("from a map only exits lead to") << 5 << 1 << false << 1 << QJsonValue(QJsonValue::Null);
}

void WorldCommandsTest::routeAsJson()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, noLevelLimits);
    QFETCH(int, status);
    QFETCH(QJsonValue, steps);

    QStringList arguments{world_->maps(), "--route", QString::number(from), QString::number(to), "--json"};
    if (noLevelLimits)
        arguments.append("--no-level-limits");
    const Run run = Viewer(arguments);
    QCOMPARE(run.Status, status);
    // In JSON form an answer is printed for status 1 as well, unlike the text form, which prints
    // nothing then.
    QVERIFY(run.Out.endsWith('\n'));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // Comparing the whole object also catches keys that were added or lost.
    QCOMPARE(document.object(), (QJsonObject{{"from", from}, {"to", to}, {"steps", steps}}));
}

void WorldCommandsTest::atlasAsTable()
{
    const Run run = Viewer({world_->maps(), "--atlas"});
    QCOMPARE(run.Status, 0);
    // Map 5, which has no files, and map 8, which has only a title, get no row. In the title of
    // map 4 the tab and the line break each become a space, and its unknown size leaves two empty
    // cells. The empty last string comes from the line break that ends the output.
    QCOMPARE(QString::fromUtf8(run.Out).split(QLatin1Char('\n')),
             (QStringList{
                 "map\ttitle\twidth\theight\tmonsters\texperience\tguards\thidden\texits\tentrances",
                 "1\tДеревня\t20\t10\t2\t60000\t1\t1\t2\t0",
                 "3\tЗамок\t5\t6\t0\t0\t0\t0\t1\t1",
                 "4\tЛес и поле\t\t\t0\t0\t0\t0\t0\t1",
                 "6\t\t4\t4\t0\t0\t0\t0\t0\t0",
                 "",
             }));
    QCOMPARE(run.Err, QByteArray());
}

void WorldCommandsTest::atlasAsJson()
{
    // The folder comes last here and first in the other tests, so both orders are covered.
    const Run run = Viewer({"--atlas", "--json", world_->maps()});
    QCOMPARE(run.Status, 0);
    // JSON can carry the tab and the line break, so the title of map 4 is expected unchanged, and
    // its unknown size is null.
    const QJsonArray expected{
        AtlasLine(1, QStringLiteral("Деревня"), 20, 10, 2, 60000, 1, 1, 2, 0),
        AtlasLine(3, QStringLiteral("Замок"), 5, 6, 0, 0, 0, 0, 1, 1),
        AtlasLine(4, QStringLiteral("Лес\tи\nполе"), QJsonValue(), QJsonValue(), 0, 0, 0, 0, 0, 1),
        AtlasLine(6, QString(), 4, 4, 0, 0, 0, 0, 0, 0),
    };
    QCOMPARE(QJsonDocument::fromJson(run.Out).array(), expected);
}

void WorldCommandsTest::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("one number") << QStringList{"--route", "1"};
    QTest::newRow("not a number") << QStringList{"--route", "1", "castle"};
    // 32767 is the largest signed 16-bit number, so this is the first value too large for a map
    // number.
    QTest::newRow("beyond 16 bits") << QStringList{"--route", "1", "32768"};
    QTest::newRow("unknown option") << QStringList{"--route", "1", "2", "--fast"};
    // The option is valid with --route, so the row shows that options are checked against the
    // chosen mode.
    QTest::newRow("option of another mode") << QStringList{"--atlas", "--no-items"};
    QTest::newRow("no such folder") << QStringList{"/nonexistent/maps", "--atlas"};
}

void WorldCommandsTest::badArguments()
{
    QFETCH(QStringList, arguments);

    const Run run = Viewer(arguments);
    QCOMPARE(run.Status, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY(!run.Err.isEmpty());
}

// Started in the map folder, as a player starts the viewer, and also without
// FOLDER: nothing in the game's folder is written, made or changed.
void WorldCommandsTest::gameFolderUntouched()
{
    const TestWorld world;
    WriteWorld(world);
    // The snapshot covers the world's root and not just the maps folder, so the files beside the
    // maps are watched too.
    const QStringList before = FolderSnapshot(world.root());
    // Two empty snapshots would be equal, so this makes sure that there is something to compare.
    QVERIFY(before.size() > 10);

    // Runs that find no route are included, since they too must leave the folder alone.
    const QList<std::pair<QStringList, int>> runs = {
        {{"--route", "1", "5"}, 0},           {{"--route", "1", "5", "--no-items", "--json"}, 1},
        {{"--route", "6", "1", "--json"}, 1}, {{"--atlas"}, 0},
        {{"--atlas", "--json"}, 0},
    };
    for (const auto& [arguments, status] : runs) {
        QCOMPARE(Viewer(QStringList{world.maps()} + arguments).Status, status);
        // Naming the folder as "." from inside it makes the working folder the game's own, so a
        // file written to a relative path would show up in the snapshot.
        QCOMPARE(Viewer(QStringList{"."} + arguments, world.maps()).Status, status);
    }
    const QStringList after = FolderSnapshot(world.root());
    // On failure the message lists what differs, not just that something does.
    QVERIFY2(after == before, qPrintable(SnapshotDifference(before, after)));
}

void WorldCommandsTest::unknownMapIsStatusTwoEverywhere_data()
{
    QTest::addColumn<QStringList>("arguments"); // @ stands for an output file
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // the whole of standard error

    // 42 and -3: no file and no exit leading there.
    QTest::newRow("route to") << QStringList{"--route", "1", "42"} << 2 << QByteArray("mapviewer: no map 42\n");
    // The number is negative, so the row also shows that -3 is read as a map and that the message
    // repeats it with its sign.
    QTest::newRow("route from") << QStringList{"--route", "-3", "1", "--json"} << 2
                                << QByteArray("mapviewer: no map -3\n");
    // Start and target being equal gives an empty route only for a known map, as with 6 and 8 in
    // the JSON rows. An unknown one is still an error.
    QTest::newRow("route to itself") << QStringList{"--route", "42", "42"} << 2
                                     << QByteArray("mapviewer: no map 42\n");
    QTest::newRow("find from") << QStringList{"--find", "exits", "--from", "42"} << 2
                               << QByteArray("mapviewer: no map 42\n");
    QTest::newRow("world graph around") << QStringList{"--world-graph", "@", "--around", "42"} << 2
                                        << QByteArray("mapviewer: no map 42\n");

    // 5: no files, but an exit leads there; 8: a title file alone.
    QTest::newRow("route to a map only exits lead to") << QStringList{"--route", "3", "5"} << 0 << QByteArray();
    QTest::newRow("find from a map only exits lead to")
        << QStringList{"--find", "exits", "--from", "5"} << 0 << QByteArray();
    QTest::newRow("world graph around a map only exits lead to")
        << QStringList{"--world-graph", "@", "--around", "5"} << 0 << QByteArray();
    QTest::newRow("world graph around a map of one title file")
        << QStringList{"--world-graph", "@", "--around", "8"} << 0 << QByteArray();
}

void WorldCommandsTest::unknownMapIsStatusTwoEverywhere()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QTemporaryDir out;
    // Replaces the mark inside each argument; rows without it pass through unchanged. The file
    // lies in a folder made for this row, so the check below can tell whether anything was
    // written.
    arguments.replaceInStrings(QStringLiteral("@"), out.filePath(QStringLiteral("world.dot")));

    const Run run = Viewer(QStringList{world_->maps()} + arguments);
    QCOMPARE(run.Status, status);
    QCOMPARE(run.Err, message);
    // A refused request prints no partial answer and creates no output file.
    if (status == 2) {
        QCOMPARE(run.Out, QByteArray());
        QVERIFY(QDir(out.path()).isEmpty());
    }
}

void WorldCommandsTest::withoutFolder_data()
{
    QTest::addColumn<QString>("startIn");  // maps, empty: folders of the test world
    QTest::addColumn<bool>("dropIn");      // started through a symlink in the maps folder
    QTest::addColumn<bool>("lastFolder");  // the window opened the maps folder last
    QTest::addColumn<int>("status");

    QTest::newRow("the current folder holds maps") << "maps" << false << false << 0;
    QTest::newRow("the program's folder holds maps") << "empty" << true << false << 0;
    // The program is started from its own folder, which holds no maps, so only the settings file
    // can lead to them.
    QTest::newRow("the window's last folder holds maps") << "empty" << false << true << 0;
    // Nothing is remembered in this row, so there is no last folder to try and the search has to
    // give up.
    QTest::newRow("no folder holds maps") << "empty" << false << false << 2;
}

// Without FOLDER, the modes look where the maps are, and a folder without
// any is an error naming it, not an empty answer.
void WorldCommandsTest::withoutFolder()
{
    QFETCH(QString, startIn);
    QFETCH(bool, dropIn);
    QFETCH(bool, lastFolder);
    QFETCH(int, status);
    const TestWorld world;
    WriteWorld(world);
    QVERIFY(QDir(world.root()).mkdir(QStringLiteral("empty")));
    // Stays empty unless the row wants a remembered folder, which gives the viewer a clean set of
    // settings.
    QTemporaryDir config;
    if (lastFolder) {
        QVERIFY(QDir(config.path()).mkdir(QStringLiteral("mapviewer")));
        QFile settings(config.filePath(QStringLiteral("mapviewer/mapviewer.conf")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // Written by hand in the INI form the viewer reads, so the section and key must match its
        // own. The file is closed and flushed at the end of this block, before the viewer starts.
        settings.write("[folders]\nlast=" + world.maps().toUtf8() + "\n");
    }
    QString program = kProgram;
    if (dropIn) {
        program = world.maps() + QStringLiteral("/mapviewer");
        // Started through this link, the program must take the folder the link lies in as its own,
        // not the folder of the file it points to.
        QVERIFY(QFile::link(kProgram, program));
    }
    const QString folder = world.root() + QLatin1Char('/') + startIn;

    // Both modes run in the same surroundings, so they must find the same folder and return the
    // same status.
    for (const QStringList& arguments : {QStringList{"--atlas"}, QStringList{"--route", "1", "3"}}) {
        const Run run = ViewerIn(folder, program, arguments, config.path());
        QCOMPARE(run.Status, status);
        if (status == 0) {
            QVERIFY(run.Out.contains("Деревня") || run.Out.contains("1\t2\t200\t200"));
            QCOMPARE(run.Err, QByteArray());
        } else {
            QCOMPARE(run.Out, QByteArray());
            // Names the folder it looked in last: the program's own.
            const QString programFolder = QFileInfo(kProgram).absolutePath();
            QVERIFY2(run.Err.startsWith("mapviewer: no maps in '" + programFolder.toUtf8() + "'"), run.Err.constData());
            // A single line break means that the error stays one line long.
            QCOMPARE(run.Err.count('\n'), 1);
        }
    }
}

QTEST_GUILESS_MAIN(WorldCommandsTest)
#include "test_world_commands.moc"
