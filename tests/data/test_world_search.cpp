/*
 * Checks that searching an index built from map files finds the right monsters, exits and hidden
 * objects, in the right order and with the right distance from a starting map. WriteSearchWorld
 * puts a small fixed world on disk, initTestCase indexes it once, and the table-driven searches
 * share that index. Describe turns a result into one line of text, so a single string comparison
 * covers which records were hit, their order and their step counts. The expected strings depend on
 * the fixture's records, so a change to the world means working them out again. Record capacity
 * and item lookup by name use separate worlds of their own.
 */
#include "data/item_database.h"
#include "data/world_index.h"
#include "data/world_search.h"
#include "scene/monster_figures.h"
#include "tests/support/test_world.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace mapview;

// Qt Test stores table columns through the metatype system. The macro specialises a Qt template,
// so it has to stand at global scope, outside the namespace.
Q_DECLARE_METATYPE(mapview::SearchQuery)
Q_DECLARE_METATYPE(std::optional<mapview::SearchStart>)

namespace {

MonsterEntry Mob(int16_t kind, int16_t hp, int16_t experience, int16_t guard = 0)
{
    // The position is derived from kind and HP, so a monster can be recognised by its coordinates:
    // Mob(-1, 70, 300, 2) stands at 9,70.
    return {.Kind = kind, .HP = hp, .X = int16_t(10 + kind), .Y = hp, .Experience = experience, .Guard = guard};
}

// Monsters and exits are numbered from 1 in their files.
//   1 Деревня  monsters 1 kind 0 hp 10 exp 5 guard; 2 kind 5 hp 50 exp 100;
//              3 kind 25 hp 60 exp 100; 4 kind -1 hp 70 exp 300 guard 2;
//              5 kind 8 hp 80 exp 150
//              exits 1 -> 2; 2 -> 3 item 5; 3 -> 4 level 20; 4 -> 1 item -1 level -1
//              hidden objects 2
//   2 Поле     monster kind 5 hp 50 exp 100 guard; exits 1 -> 5, 2 -> 1; 1 hidden object
//   3 Замок    monster kind 5 hp 40 exp 100; exit 1 -> 5 item 6 level 15
//   4          monster kind 19 hp 100 exp 200; exit 1 -> 6 item 5
//   5          monster kind 5 exp 100; exit 1 -> 40; listed twice (5 and 05)
//   6          1 hidden object
//   9          monster kind 5 hp 50 exp 100; nothing leads there
//   40         not listed: exit 1 -> 1 item 7 level 30
void WriteSearchWorld(const TestWorld& world)
{
    // Most markers lie outside this 4 by 4 picture, which does not matter here: records are found
    // without regard to the picture's size.
    const QImage picture = GradientPicture(4, 4);
    // In these Exit calls the third argument is the target map, the sixth the required item and
    // the seventh the level. The last exit has -1 for both, to show that a negative value counts
    // as no requirement.
    world.addMap(1,
                 {.Picture = picture,
                  .Title = QStringLiteral("Деревня"),
                  .HiddenObjects = QList<HiddenObject>{{1, 1}, {2, 2}},
                  .Monsters = QList<MonsterEntry>{Mob(0, 10, 5, 1), Mob(5, 50, 100), Mob(25, 60, 100),
                                                  Mob(-1, 70, 300, 2), Mob(8, 80, 150)},
                  .Exits = QList<ExitEntry>{Exit(10, 11, 2), Exit(12, 13, 3, 0, 0, 5), Exit(14, 15, 4, 0, 0, 0, 20),
                                            Exit(16, 17, 1, 0, 0, -1, -1)}});
    world.addMap(2,
                 {.Picture = picture,
                  .Title = QStringLiteral("Поле"),
                  .HiddenObjects = QList<HiddenObject>{{3, 3}},
                  .Monsters = QList<MonsterEntry>{Mob(5, 50, 100, 1)},
                  .Exits = QList<ExitEntry>{Exit(20, 21, 5), Exit(22, 23, 1)}});
    world.addMap(3,
                 {.Picture = picture,
                  .Title = QStringLiteral("Замок"),
                  .Monsters = QList<MonsterEntry>{Mob(5, 40, 100)},
                  .Exits = QList<ExitEntry>{Exit(30, 31, 5, 0, 0, 6, 15)}});
    world.addMap(4,
                 {.Picture = picture,
                  .Monsters = QList<MonsterEntry>{Mob(19, 100, 200)},
                  .Exits = QList<ExitEntry>{Exit(40, 41, 6, 0, 0, 5)}});
    world.addMap(5,
                 {.Picture = picture,
                  .Monsters = QList<MonsterEntry>{Mob(5, 0, 100)},
                  .Exits = QList<ExitEntry>{Exit(50, 51, 40)}});
    // A second picture file whose name also reads as number 5 gives the index two entries for one
    // map. Searches must still report that map's records once.
    QFile::copy(MapFilePath(world.maps(), 5, MapFile::Picture), world.maps() + QStringLiteral("/05.map.full"));
    world.addMap(6, {.Picture = picture, .HiddenObjects = QList<HiddenObject>{{6, 6}}});
    world.addMap(9, {.Picture = picture, .Monsters = QList<MonsterEntry>{Mob(5, 50, 100)}});
    // Without a picture the map is not listed, so the index learns of it through the exit of map
    // 5.
    world.addMap(40, {.Exits = QList<ExitEntry>{Exit(60, 61, 1, 0, 0, 7, 30)}});
}

// "2#1@1" is record 1 of map 2, one exit away; "@-" unreachable.
QString Describe(const std::vector<SearchHit>& hits)
{
    QStringList parts;
    for (const SearchHit& hit : hits) {
        // The step count is printed for reachable hits alone; otherwise a dash takes its place.
        // The record number counts from 1, as in the world table above.
        parts.append(QStringLiteral("%1#%2@%3")
                         .arg(hit.Map)
                         .arg(hit.index())
                         .arg(hit.reachable() ? QString::number(hit.Steps) : QStringLiteral("-")));
    }
    return parts.join(QLatin1Char(' '));
}

// A default query searches monsters with no filter set, which is the base the table rows narrow
// down.
SearchQuery Monsters()
{
    return {};
}

SearchQuery Exits()
{
    SearchQuery query;
    query.What = SearchSubject::Exits;
    return query;
}

// The two flags forbid the route to use exits that need an item or have a level limit. They affect
// distances, not which records match.
std::optional<SearchStart> From(MapNumber n, bool noItems = false, bool noLevelLimits = false)
{
    return SearchStart{n, {.NoItems = noItems, .NoLevelLimits = noLevelLimits}};
}

} // namespace

// Qt Test runs initTestCase first, then each remaining slot, calling a slot once per row of the
// _data slot that shares its name.
class WorldSearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void searches_data();
    void searches();
    void hitsCarryTheirRecords();
    void keptRecordsAreTight();
    void kindNamesAndFigures();
    void itemsByName_data();
    void itemsByName();

private:
    // Filled in initTestCase and only read afterwards, so the tests do not depend on one another's
    // order.
    std::unique_ptr<TestWorld> world_;
    WorldIndex index_;
};

void WorldSearchTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteSearchWorld(*world_);
    index_ = BuildWorldIndex(world_->maps()).value();
    // Seven numbered maps have pictures, and the second file for 5 makes eight. Map 40 is not
    // counted here, although its exits can be searched.
    QCOMPARE(index_.Maps.size(), 8); // 5 is listed twice
}

void WorldSearchTest::searches_data()
{
    QTest::addColumn<SearchQuery>("query");
    QTest::addColumn<std::optional<SearchStart>>("start");
    QTest::addColumn<QString>("expected");

    // Each helper starts from a fresh query, lets the row change it and returns the copy, so no
    // filter leaks from one row to the next.
    const auto monsters = [](auto change) {
        SearchQuery query = Monsters();
        change(query);
        return query;
    };
    const auto exits = [](auto change) {
        SearchQuery query = Exits();
        change(query);
        return query;
    };
    // Typed as the column's own type, because Qt Test checks the type of each value streamed into
    // a row; a bare std::nullopt would not match.
    const std::optional<SearchStart> none;

    QTest::newRow("every monster, by map and record")
        << Monsters() << none << "1#1@- 1#2@- 1#3@- 1#4@- 1#5@- 2#1@- 3#1@- 4#1@- 5#1@- 9#1@-";
    QTest::newRow("one kind") << monsters([](SearchQuery& q) { q.Kinds = {5}; }) << none
                              << "1#2@- 2#1@- 3#1@- 5#1@- 9#1@-";
    QTest::newRow("two kinds") << monsters([](SearchQuery& q) { q.Kinds = {0, 19}; }) << none << "1#1@- 4#1@-";
    // Kind 8 has a figure, so it is not among the others.
    QTest::newRow("other kinds") << monsters([](SearchQuery& q) { q.OtherKinds = true; }) << none << "1#3@- 1#4@-";
    // Listed kinds and the others are joined, not intersected: kind 8 adds record 5 to the kinds
    // -1 and 25.
    QTest::newRow("kind 8 and the others") << monsters([](SearchQuery& q) {
        q.Kinds = {8};
        q.OtherKinds = true;
    }) << none << "1#3@- 1#4@- 1#5@-";
    QTest::newRow("experience from-to, inclusive") << monsters([](SearchQuery& q) {
        q.MinExperience = 100;
        q.MaxExperience = 150;
    }) << none << "1#2@- 1#3@- 1#5@- 2#1@- 3#1@- 5#1@- 9#1@-";
    QTest::newRow("experience from") << monsters([](SearchQuery& q) { q.MinExperience = 101; }) << none
                                     << "1#4@- 1#5@- 4#1@-";
    QTest::newRow("hp from-to, inclusive") << monsters([](SearchQuery& q) {
        q.MinHP = 50;
        q.MaxHP = 60;
    }) << none << "1#2@- 1#3@- 2#1@- 9#1@-";
    QTest::newRow("hp up to") << monsters([](SearchQuery& q) { q.MaxHP = 10; }) << none << "1#1@- 5#1@-";
    // Guard 2 draws no red ring and is no guard.
    QTest::newRow("guards") << monsters([](SearchQuery& q) { q.GuardsOnly = true; }) << none << "1#1@- 2#1@-";
    // Different filters must all hold. Records 1#2 and 9#1 pass on kind, experience and HP but are
    // no guards; 3#1 already fails with HP 40.
    QTest::newRow("filters combined") << monsters([](SearchQuery& q) {
        q.Kinds = {5};
        q.MinExperience = 100;
        q.MaxExperience = 100;
        q.MinHP = 45;
        q.GuardsOnly = true;
    }) << none << "2#1@-";
    QTest::newRow("no monster matches") << monsters([](SearchQuery& q) { q.Kinds = {7}; }) << none << "";
    QTest::newRow("empty range") << monsters([](SearchQuery& q) {
        q.MinExperience = 200;
        q.MaxExperience = 100;
    }) << none << "";

    // Ties of one distance go by map number; maps that cannot be reached
    // follow, by map number.
    QTest::newRow("nearest first") << monsters([](SearchQuery& q) { q.Kinds = {5}; }) << From(1)
                                   << "1#2@0 2#1@1 3#1@1 5#1@2 9#1@-";
    // The one exit into map 3 needs item 5, so its monster stays in the result but moves behind
    // the reachable ones. Map 5 is still two steps away, through map 2.
    QTest::newRow("without items, 3 is cut off")
        << monsters([](SearchQuery& q) { q.Kinds = {5}; }) << From(1, true) << "1#2@0 2#1@1 5#1@2 3#1@- 9#1@-";
    // Map 4 is entered only by the level 20 exit of map 1, so its monster loses its distance.
    QTest::newRow("without level limits, 4 is cut off")
        << monsters([](SearchQuery& q) { q.MinExperience = 150; }) << From(1, false, true) << "1#4@0 1#5@0 4#1@-";
    QTest::newRow("from a map nothing leads out of")
        << Monsters() << From(9) << "9#1@0 1#1@- 1#2@- 1#3@- 1#4@- 1#5@- 2#1@- 3#1@- 4#1@- 5#1@-";
    // An unknown start is no error: the matches are still returned, all unreachable.
    QTest::newRow("from a map the world does not hold")
        << monsters([](SearchQuery& q) { q.Kinds = {19}; }) << From(77) << "4#1@-";

    // Exits of the map that only exits lead to are searched too.
    QTest::newRow("every exit") << Exits() << none << "1#1@- 1#2@- 1#3@- 1#4@- 2#1@- 2#2@- 3#1@- 4#1@- 5#1@- 40#1@-";
    QTest::newRow("exits to a map") << exits([](SearchQuery& q) { q.Target = 5; }) << none << "2#1@- 3#1@-";
    QTest::newRow("exits needing an item") << exits([](SearchQuery& q) {
        q.Items = QList<int16_t>{5, 7};
    }) << none << "1#2@- 4#1@- 40#1@-";
    // An empty list differs from an unset one. Unset means no item filter, while empty means that
    // no exit can match.
    QTest::newRow("an item name that matched nothing")
        << exits([](SearchQuery& q) { q.Items = QList<int16_t>{}; }) << none << "";
    // Values 0 or less ask for nothing.
    QTest::newRow("passable") << exits([](SearchQuery& q) { q.PassableOnly = true; }) << none
                              << "1#1@- 1#4@- 2#1@- 2#2@- 5#1@-";
    QTest::newRow("level limit up to, inclusive, without a limit too")
        << exits([](SearchQuery& q) { q.MaxLevel = 15; }) << none << "1#1@- 1#2@- 1#4@- 2#1@- 2#2@- 3#1@- 4#1@- 5#1@-";
    // The limit of 15 on 3#1 is just above 14, so of the two exits to map 5 only the one without a
    // limit remains.
    QTest::newRow("exit filters combined") << exits([](SearchQuery& q) {
        q.Target = 5;
        q.MaxLevel = 14;
    }) << none << "2#1@-";
    // With both flags the way is 1, 2, 5, 40, giving steps 0 to 3. Maps 3 and 4 are cut off, yet
    // their own exits are still listed at the end.
    QTest::newRow("exits with both route options")
        << Exits() << From(1, true, true) << "1#1@0 1#2@0 1#3@0 1#4@0 2#1@1 2#2@1 5#1@2 40#1@3 3#1@- 4#1@-";

    SearchQuery hidden;
    hidden.What = SearchSubject::HiddenObjects;
    hidden.Kinds = {99}; // monster filters do not apply to hidden objects
    QTest::newRow("hidden objects") << hidden << none << "1#1@- 1#2@- 2#1@- 6#1@-";
    // The shortest way from 2 to 6 runs through 1 and 4, hence three steps.
    QTest::newRow("hidden objects from 2") << hidden << From(2) << "2#1@0 1#1@1 1#2@1 6#1@3";
}

void WorldSearchTest::searches()
{
    QFETCH(SearchQuery, query);
    QFETCH(std::optional<SearchStart>, start);
    QFETCH(QString, expected);
    QCOMPARE(Describe(SearchWorld(index_, query, start)), expected);
}

void WorldSearchTest::hitsCarryTheirRecords()
{
    const std::vector<SearchHit> monsters = SearchWorld(index_, Monsters());
    // Positions in the vector count from 0, so at(3) is the hit 1#4.
    QCOMPARE(HitMonster(index_, monsters.at(3)), Mob(-1, 70, 300, 2));
    QCOMPARE(HitPosition(index_, SearchSubject::Monsters, monsters.at(3)), std::make_pair(int16_t(9), int16_t(70)));

    const std::vector<SearchHit> exits = SearchWorld(index_, Exits());
    QCOMPARE(HitExit(index_, exits.back()), Exit(60, 61, 1, 0, 0, 7, 30)); // of the unlisted map
    QCOMPARE(index_.lineOf(exits.back().Map), QStringLiteral("(40)"));

    SearchQuery hidden;
    hidden.What = SearchSubject::HiddenObjects;
    const std::vector<SearchHit> objects = SearchWorld(index_, hidden);
    QCOMPARE(HitHiddenObject(index_, objects.at(1)), (HiddenObject{2, 2}));

    // The vector a window keeps is refilled, not appended to.
    std::vector<SearchHit> kept;
    // Exits give ten hits and hidden objects four, so anything left from the first search would
    // show in the comparison.
    SearchWorld(index_, Exits(), std::nullopt, kept);
    SearchWorld(index_, hidden, std::nullopt, kept);
    QCOMPARE(Describe(kept), Describe(objects));
}

// A count that promises 32,767 records over a file of a few must not keep
// room for all of them, in every one of thousands of maps.
void WorldSearchTest::keptRecordsAreTight()
{
    TestWorld world;
    world.addMap(1,
                 {.Picture = GradientPicture(4, 4),
                  .HiddenObjects = QList<HiddenObject>{{1, 1}},
                  .Monsters = QList<MonsterEntry>{Mob(1, 1, 1)},
                  .Exits = QList<ExitEntry>{Exit(1, 1, 2)}});
    for (MapFile file : {MapFile::HiddenObjects, MapFile::Monsters, MapFile::Exits}) {
        // ReadWrite does not truncate, so only the two count bytes at the start are replaced and
        // the real record stays. The file object closes at the end of each pass, which puts the
        // bytes on disk before the index is built.
        QFile records(MapFilePath(world.maps(), 1, file));
        QVERIFY(records.open(QIODevice::ReadWrite));
        QVERIFY(records.write(QByteArray("\xff\x7f", 2)) == 2);
    }
    const WorldIndex index = BuildWorldIndex(world.maps()).value();
    const WorldMap& map = index.Maps.at(0);
    // The stored count keeps what the file claims, while the list holds the one record that is
    // really there.
    QCOMPARE(map.StoredMonsters, INT16_MAX);
    QCOMPARE(map.Monsters.size(), 1);
    QCOMPARE(map.Monsters.capacity(), 1);
    QCOMPARE(map.HiddenObjects.capacity(), 1);
    QCOMPARE(map.Exits.capacity(), 1);
}

void WorldSearchTest::kindNamesAndFigures()
{
    QCOMPARE(MonsterKindName(0), QStringLiteral("Эльф"));
    QCOMPARE(MonsterKindName(5), QStringLiteral("Скелет Лучник"));
    QCOMPARE(MonsterKindName(19), QStringLiteral("Элементаль земли"));
    // A figure and a name are separate matters: kind 8 is drawn but has no name.
    for (int16_t kind : {int16_t(8), int16_t(20), int16_t(-1)})
        QVERIFY(MonsterKindName(kind).isEmpty());
    // "Other" kinds are exactly those the canvas draws nothing for.
    for (int kind = -3; kind <= 23; ++kind)
        QCOMPARE(HasKindFigure(int16_t(kind)), !KindFigures(int16_t(kind)).empty());
}

void WorldSearchTest::itemsByName_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QList<int16_t>>("expected");
    // Item numbers count from 1, so items[0] and items[2] of the test below are expected as 1 and
    // 3.
    QTest::newRow("any case, several") << QStringLiteral("КЛЮЧ") << QList<int16_t>{1, 3};
    QTest::newRow("inside a name") << QStringLiteral("от в") << QList<int16_t>{1};
    QTest::newRow("the last, cut short record") << QStringLiteral("Меч") << QList<int16_t>{300};
    // An empty fragment is contained in any name, but it must find nothing rather than everything.
    QTest::newRow("empty") << QString() << QList<int16_t>{};
}

void WorldSearchTest::itemsByName()
{
    QFETCH(QString, fragment);
    QFETCH(QList<int16_t>, expected);
    TestWorld world;
    QList<ItemSpec> items(299);
    items[0].Name = QStringLiteral("Ключ от ворот");
    items[1].Name = QStringLiteral("Щит");
    items[2].Name = QStringLiteral("Малый ключ");
    world.writeItems(items);
    // Item 300 holds its name and nothing after it.
    const QString database = ItemDatabasePath(world.root() + QLatin1Char('/'));
    QFile file(database);
    QVERIFY(file.open(QIODevice::Append));
    // 299 items fill 300 record lengths, so one record length precedes item 1 and item n starts at
    // n times the record size. Bytes appended now therefore begin item 300.
    QVERIFY(file.size() == 300 * kItemRecordSize);
    file.write(QByteArray("\xcc\xe5\xf7", 3)); // "Меч" in windows-1251
    // Writes are buffered, so the file has to be closed before the lookup opens it by path.
    file.close();
    QCOMPARE(FindItemsByName(database, fragment), expected);
    // This fragment does match in the real database, so the empty result comes from the missing
    // file.
    QVERIFY(FindItemsByName(database + QStringLiteral(".missing"), QStringLiteral("ключ")).isEmpty());
}

// The tests need no GUI application object, so they run without a display.
QTEST_GUILESS_MAIN(WorldSearchTest)
#include "test_world_search.moc"
