/*
 * Checks FindRoute and RouteStepText against one small world whose maps and exits are chosen so
 * that each table row has a single right answer. WriteRouteWorld fills the world, initTestCase
 * indexes it once, and the routes, stepsCarryTheExit and stepTexts tests only read that shared
 * index. Describe turns a route into a short string, so an expected path fits in a table row. The
 * item number fallback is tested in a world of its own, which has no item database.
 */
#include "data/world_index.h"
#include "data/world_route.h"
#include "tests/support/test_world.h"

#include <QTest>

#include <memory>

using namespace mapview;

namespace {

// Exits are numbered from 1 in each map's table, as on the canvas.
//   1 Деревня: 1 -> 2, 2 -> 3 (item 5), 3 -> 4 (level 20), 4 -> 1 (itself)
//   2 По ле:   1 -> 5, 2 -> 1, 3 -> 3 (item -1, level -1: neither asked)
//   3 Замок:   1 -> 5, 2 -> 4, 3 -> 1 (item 6, level 15)
//   4:         1 -> 6, 2 -> 5 (item 99)
//   5:         1 -> 7 (map 7 has no files), 2 -> 40 (no picture, not listed)
//   40:        1 -> 1
//   6, 9, 31:  a picture and nothing else
//   10:        1 -> 11, 2 -> 12;  11: 1 -> 13, 2 -> 14;  12: 1 -> 14
//   30:        1 -> 31, 2 -> 31
//   -3:        1 -> 2
void WriteRouteWorld(const TestWorld& world)
{
    const auto map = [&](MapNumber n, std::optional<QString> title, QList<ExitEntry> exits) {
        world.addMap(n, {.Picture = GradientPicture(4, 4), .Title = title, .Exits = exits});
    };
    map(1, QStringLiteral("Деревня"),
        {Exit(10, 11, 2, 20, 21), Exit(12, 13, 3, 22, 23, 5), Exit(14, 15, 4, 24, 25, 0, 20), Exit(1, 1, 1)});
    // The tab and line break are there for stepTexts, which expects each of them to come out as a
    // space.
    map(2, QStringLiteral("По\tле\nх"), {Exit(30, 31, 5), Exit(32, 33, 1), Exit(34, 35, 3, 36, 37, -1, -1)});
    map(3, QStringLiteral("Замок"), {Exit(40, 41, 5), Exit(42, 43, 4), Exit(200, 200, 1, 7, 8, 6, 15)});
    map(4, {}, {Exit(50, 51, 6), Exit(52, 53, 5, 0, 0, 99)});
    map(5, {}, {Exit(60, 61, 7), Exit(62, 63, 40)});
    // Added without the helper because the helper gives its maps a picture, and this one must have
    // exits but no picture.
    world.addMap(40, {.Exits = QList<ExitEntry>{Exit(70, 71, 1)}});
    for (MapNumber n : {6, 9, 31})
        map(n, {}, {});
    map(10, {}, {Exit(1, 1, 11), Exit(2, 2, 12)});
    map(11, {}, {Exit(1, 1, 13), Exit(2, 2, 14)});
    map(12, {}, {Exit(1, 1, 14)});
    map(30, {}, {Exit(10, 10, 31), Exit(20, 20, 31)});
    map(-3, {}, {Exit(1, 1, 2)});
    // Item numbers count from 1 here: the fifth record is the key that exit 2 of map 1 asks for,
    // the sixth has no name, and 99 lies past the end.
    world.writeItems({{}, {}, {}, {}, {QStringLiteral("Ключ от ворот"), QStringLiteral("Открывает ворота"), 1}, {}});
}

// "1:2>3" is exit 2 of map 1, leading to map 3.
QString Describe(const std::optional<QList<RouteStep>>& route)
{
    // No route gives "none" while a route of no steps gives an empty string, so the two cases stay
    // distinct in the tables.
    if (!route)
        return QStringLiteral("none");
    QStringList steps;
    for (const RouteStep& step : *route)
        steps.append(QStringLiteral("%1:%2>%3").arg(step.Map).arg(step.Exit).arg(step.Entry.TargetMap));
    return steps.join(QLatin1Char(' '));
}

} // namespace

class WorldRouteTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void routes_data();
    void routes();
    void stepsCarryTheExit();
    void stepTexts_data();
    void stepTexts();
    void itemNumberWithoutDatabase();

private:
    // Created in initTestCase and kept for the whole run, since stepTexts still reads item names
    // from its maps.
    std::unique_ptr<TestWorld> world_;
    WorldIndex index_;
};

void WorldRouteTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteRouteWorld(*world_);
    // value() throws on an empty optional, so no route is searched in an index that could not be
    // built.
    index_ = BuildWorldIndex(world_->maps()).value();
}

void WorldRouteTest::routes_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("noItems");
    QTest::addColumn<bool>("noLevelLimits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one step") << 1 << 2 << false << false << "1:1>2";
    // 1:2>3 3:1>5 is just as short; the lower exit number at map 1 decides.
    QTest::newRow("several steps, first exit wins") << 1 << 5 << false << false << "1:1>2 2:1>5";
    // Both ways take two steps. Exit 1 of map 10 wins although it continues through exit 2 of map
    // 11, while the way over 12 would use exit 1 there.
    QTest::newRow("tie decided at the second map") << 10 << 14 << false << false << "10:1>11 11:2>14";
    QTest::newRow("two exits to the same map") << 30 << 31 << false << false << "30:1>31";
    QTest::newRow("fewer steps beat earlier exits") << 1 << 3 << false << false << "1:2>3";
    // Exit 2 of map 1 asks for item 5 and drops out. Exit 3 of map 2 stays usable because its item
    // is -1, which counts as none.
    QTest::newRow("without items") << 1 << 3 << true << false << "1:1>2 2:3>3";
    QTest::newRow("level limit allowed") << 1 << 4 << false << false << "1:3>4";
    // The direct exit to 4 has level 20, so the route goes over 3, whose exit 2 has no limit.
    QTest::newRow("without level limits") << 1 << 4 << false << true << "1:2>3 3:2>4";
    QTest::newRow("without either") << 1 << 4 << true << true << "1:1>2 2:3>3 3:2>4";
    QTest::newRow("around a cycle") << 2 << 4 << false << false << "2:2>1 1:3>4";
    QTest::newRow("unreachable") << 1 << 9 << false << false << "none";
    QTest::newRow("from a map without exits") << 6 << 1 << false << false << "none";
    QTest::newRow("to a map without files") << 1 << 7 << false << false << "1:1>2 2:1>5 5:1>7";
    QTest::newRow("from a map without files") << 7 << 1 << false << false << "none";
    QTest::newRow("through a map without picture") << 5 << 3 << false << false << "5:2>40 40:1>1 1:2>3";
    // Exit 2 of map 4 asks for item 99, and its other exit ends at map 6, which has no exits.
    QTest::newRow("options exclude the only way") << 4 << 5 << true << false << "none";
    QTest::newRow("same map") << 9 << 9 << false << false << "";
    QTest::newRow("same map without files") << 7 << 7 << false << false << "";
    QTest::newRow("negative numbers") << -3 << 5 << false << false << "-3:1>2 2:1>5";
}

void WorldRouteTest::routes()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, noItems);
    QFETCH(bool, noLevelLimits);
    QFETCH(QString, expected);

    const RouteOptions options{.NoItems = noItems, .NoLevelLimits = noLevelLimits};
    QCOMPARE(Describe(FindRoute(index_, MapNumber(from), MapNumber(to), options)), expected);
}

void WorldRouteTest::stepsCarryTheExit()
{
    const auto route = FindRoute(index_, 3, 2);
    QVERIFY(route);
    // QCOMPARE leaves the function on a mismatch, so the at() calls below never run on a shorter
    // list.
    QCOMPARE(route->size(), 2);
    QCOMPARE(route->at(0).Map, MapNumber(3));
    QCOMPARE(route->at(0).Exit, 3);
    // Compares the whole entry, including the arrival point, item and level that Describe leaves
    // out.
    QCOMPARE(route->at(0).Entry, Exit(200, 200, 1, 7, 8, 6, 15));
    QCOMPARE(route->at(1).Entry, Exit(10, 11, 2, 20, 21));
}

void WorldRouteTest::stepTexts_data()
{
    QTest::addColumn<int>("map");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("expected");

    QTest::newRow("nothing asked") << 1 << 1 << "Деревня(1) → По ле х(2): выход у (10, 11)";
    QTest::newRow("named item") << 1 << 2 << "Деревня(1) → Замок(3): выход у (12, 13), «Ключ от ворот»";
    QTest::newRow("level limit, untitled target") << 1 << 3 << "Деревня(1) → (4): выход у (14, 15), <20lvl";
    // Item 6 is in the database with an empty name, so its number is shown instead, just as for
    // item 99, which is not in it.
    QTest::newRow("item without a name, and level")
        << 3 << 3 << "Замок(3) → Деревня(1): выход у (200, 200), «№ 6», <15lvl";
    QTest::newRow("item beyond the database") << 4 << 2 << "(4) → (5): выход у (52, 53), «№ 99»";
    QTest::newRow("negative item and level") << 2 << 3 << "По ле х(2) → Замок(3): выход у (34, 35)";
    QTest::newRow("to a map without files") << 5 << 1 << "(5) → (7): выход у (60, 61)";
    QTest::newRow("from a map without picture") << 40 << 1 << "(40) → Деревня(1): выход у (70, 71)";
}

void WorldRouteTest::stepTexts()
{
    QFETCH(int, map);
    QFETCH(int, exit);
    QFETCH(QString, expected);

    ItemNames names(world_->maps());
    // Exit numbers start at 1 but the list at 0, hence the subtraction; an exit of 0 in the table
    // would index out of range.
    const RouteStep step{MapNumber(map), exit, index_.exitsOf(MapNumber(map)).at(exit - 1)};
    QCOMPARE(RouteStepText(index_, step, names.name(step.Entry.RequiredItem)), expected);
}

void WorldRouteTest::itemNumberWithoutDatabase()
{
    // A separate world, because the shared one has a database that names item 5.
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(4, 4), .Exits = QList<ExitEntry>{Exit(1, 2, 2, 0, 0, 5)}});
    const WorldIndex index = BuildWorldIndex(world.maps()).value();
    ItemNames names(world.maps());
    QCOMPARE(names.name(5), QString());
    const RouteStep step{1, 1, index.exitsOf(1).at(0)};
    QCOMPARE(RouteStepText(index, step, names.name(5)), QStringLiteral("(1) → (2): выход у (1, 2), «№ 5»"));
}

QTEST_GUILESS_MAIN(WorldRouteTest)
#include "test_world_route.moc"
