#include "app/world_commands.h"
#include "tests/support/test_world.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>

using namespace mapview;

namespace {

struct Run {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs a command with standard output and error going to files, as a script
// that redirects them would see it.
Run Capture(const std::function<int()>& command)
{
    QTemporaryFile out, err;
    if (!out.open() || !err.open())
        qFatal("no temporary files");
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    ::dup2(out.handle(), STDOUT_FILENO);
    ::dup2(err.handle(), STDERR_FILENO);
    Run run;
    run.Status = command();
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    out.seek(0);
    err.seek(0);
    run.Out = out.readAll();
    run.Err = err.readAll();
    return run;
}

// 1 Деревня -> 3 Замок by an exit needing item 2 and level 20; 3 -> 5 (no
// files); 4 has a tab in its title and an unusable picture; 6 is alone.
void WriteWorld(const TestWorld& world)
{
    world.addMap(1, {.Picture = GradientPicture(20, 10),
                     .Title = QStringLiteral("Деревня"),
                     .HiddenObjects = QList<HiddenObject>{{1, 1}},
                     .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 30000, 1), Monster(0, 1, 1, 30000, 0)},
                     .Exits = QList<ExitEntry>{Exit(10, 10, 4), Exit(200, 200, 3, 7, 8, 2, 20)}});
    world.addMap(3, {.Picture = GradientPicture(5, 6),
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
    return {{"map", map},       {"exit", exit}, {"x", x},           {"y", y},         {"target", target},
            {"arrival_x", ax}, {"arrival_y", ay}, {"item", item}, {"item_name", name}, {"level_limit", level}};
}

QJsonObject AtlasLine(int map, const QString& title, QJsonValue width, QJsonValue height, int monsters,
                      int experience, int guards, int hidden, int exits, int entrances)
{
    return {{"map", map},           {"title", title},         {"width", width},     {"height", height},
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
    void missingFolder();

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
    const Run found = Capture([&] { return RunRoute({.DataFolder = world_->maps(), .From = 1, .To = 5}); });
    QCOMPARE(found.Status, 0);
    QCOMPARE(QString::fromUtf8(found.Out),
             QStringLiteral("Деревня(1) → Замок(3): выход у (200, 200), «Ключ от ворот», <20lvl\n"
                            "Замок(3) → (5): выход у (1, 2)\n"));
    QCOMPARE(found.Err, QByteArray());

    const Run none =
        Capture([&] { return RunRoute({.DataFolder = world_->maps(), .From = 1, .To = 5, .NoItems = true}); });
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
                           << QJsonValue(QJsonArray{
                                  Step(1, 2, 200, 200, 3, 7, 8, 2, QStringLiteral("Ключ от ворот"), 20),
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

    const RouteRequest request{.DataFolder = world_->maps(), .From = MapNumber(from), .To = MapNumber(to),
                               .NoLevelLimits = noLevelLimits, .Json = true};
    const Run run = Capture([&] { return RunRoute(request); });
    QCOMPARE(run.Status, status);
    QVERIFY(run.Out.endsWith('\n'));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(document.object(), (QJsonObject{{"from", from}, {"to", to}, {"steps", steps}}));
}

void WorldCommandsTest::atlasAsTable()
{
    const Run run = Capture([&] { return RunAtlas({.DataFolder = world_->maps()}); });
    QCOMPARE(run.Status, 0);
    QCOMPARE(QString::fromUtf8(run.Out).split(QLatin1Char('\n')), (QStringList{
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
    const Run run = Capture([&] { return RunAtlas({.DataFolder = world_->maps(), .Json = true}); });
    QCOMPARE(run.Status, 0);
    const QJsonArray expected{
        AtlasLine(1, QStringLiteral("Деревня"), 20, 10, 2, 60000, 1, 1, 2, 0),
        AtlasLine(3, QStringLiteral("Замок"), 5, 6, 0, 0, 0, 0, 1, 1),
        AtlasLine(4, QStringLiteral("Лес\tи\nполе"), QJsonValue(), QJsonValue(), 0, 0, 0, 0, 0, 1),
        AtlasLine(6, QString(), 4, 4, 0, 0, 0, 0, 0, 0),
    };
    QCOMPARE(QJsonDocument::fromJson(run.Out).array(), expected);
}

void WorldCommandsTest::missingFolder()
{
    const QString folder = world_->root() + QStringLiteral("/nowhere");
    const Run route = Capture([&] { return RunRoute({.DataFolder = folder, .From = 1, .To = 2, .Json = true}); });
    const Run atlas = Capture([&] { return RunAtlas({.DataFolder = folder, .Json = true}); });
    QCOMPARE(route.Status, 2);
    QCOMPARE(atlas.Status, 2);
    QCOMPARE(route.Out + atlas.Out, QByteArray());
    QVERIFY(!route.Err.isEmpty() && !atlas.Err.isEmpty());
}

QTEST_GUILESS_MAIN(WorldCommandsTest)
#include "test_world_commands.moc"
