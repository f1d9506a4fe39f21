#include "tests/support/folder_snapshot.h"
#include "tests/support/headless_run.h"
#include "tests/support/test_world.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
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
// files); 4 has a tab in its title and an unusable picture; 6 is alone.
void WriteWorld(const TestWorld& world)
{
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
    world.addMap(4, {.Title = QStringLiteral("Лес\tи\nполе")});
    WriteFileBytes(MapFilePath(world.maps(), 4, MapFile::Picture), QByteArray(30, '\x7f'));
    world.addMap(6, {.Picture = GradientPicture(4, 4)});
    world.writeItems({{}, {QStringLiteral("Ключ от ворот"), {}, 1}});
}

QJsonObject Step(int map, int exit, int x, int y, int target, int ax, int ay, int item, const QString& name, int level)
{
    return {{"map", map},        {"exit", exit},        {"x", x},          {"y", y},
            {"target", target},  {"arrival_x", ax},     {"arrival_y", ay}, {"item", item},
            {"item_name", name}, {"level_limit", level}};
}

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

private:
    std::unique_ptr<TestWorld> world_;
};

void WorldCommandsTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteWorld(*world_);
}

void WorldCommandsTest::routeAsText()
{
    const Run found = Viewer({world_->maps(), "--route", "1", "5"});
    QCOMPARE(found.Status, 0);
    QCOMPARE(QString::fromUtf8(found.Out),
             QStringLiteral("Деревня(1) → Замок(3): выход у (200, 200), «Ключ от ворот», <20lvl\n"
                            "Замок(3) → (5): выход у (1, 2)\n"));
    QCOMPARE(found.Err, QByteArray());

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
    QTest::addColumn<QJsonValue>("steps");

    QTest::newRow("found") << 1 << 5 << false << 0
                           << QJsonValue(
                                  QJsonArray{Step(1, 2, 200, 200, 3, 7, 8, 2, QStringLiteral("Ключ от ворот"), 20),
                                             Step(3, 1, 1, 2, 5, 3, 4, 0, {}, 0)});
    QTest::newRow("option leaves none") << 1 << 3 << true << 1 << QJsonValue(QJsonValue::Null);
    QTest::newRow("unreachable") << 6 << 1 << false << 1 << QJsonValue(QJsonValue::Null);
    QTest::newRow("same map") << 6 << 6 << false << 0 << QJsonValue(QJsonArray());
    QTest::newRow("negative, no files") << -3 << -3 << false << 0 << QJsonValue(QJsonArray());
    QTest::newRow("from a map without files") << -3 << 1 << false << 1 << QJsonValue(QJsonValue::Null);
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
    QVERIFY(run.Out.endsWith('\n'));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.object(), (QJsonObject{{"from", from}, {"to", to}, {"steps", steps}}));
}

void WorldCommandsTest::atlasAsTable()
{
    const Run run = Viewer({world_->maps(), "--atlas"});
    QCOMPARE(run.Status, 0);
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
    const Run run = Viewer({"--atlas", "--json", world_->maps()});
    QCOMPARE(run.Status, 0);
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
    QTest::newRow("beyond 16 bits") << QStringList{"--route", "1", "32768"};
    QTest::newRow("unknown option") << QStringList{"--route", "1", "2", "--fast"};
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
    const QStringList before = FolderSnapshot(world.root());
    QVERIFY(before.size() > 10);

    const QList<std::pair<QStringList, int>> runs = {
        {{"--route", "1", "5"}, 0},           {{"--route", "1", "5", "--no-items", "--json"}, 1},
        {{"--route", "6", "1", "--json"}, 1}, {{"--atlas"}, 0},
        {{"--atlas", "--json"}, 0},
    };
    for (const auto& [arguments, status] : runs) {
        QCOMPARE(Viewer(QStringList{world.maps()} + arguments).Status, status);
        QCOMPARE(Viewer(QStringList{"."} + arguments, world.maps()).Status, status);
    }
    const QStringList after = FolderSnapshot(world.root());
    QVERIFY2(after == before, qPrintable(SnapshotDifference(before, after)));
}

QTEST_GUILESS_MAIN(WorldCommandsTest)
#include "test_world_commands.moc"
