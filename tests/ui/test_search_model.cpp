/*
 * Checks the table model of the world search against a small world of three maps: its rows and
 * columns, its step counts and its sorting. The world is written and indexed once, and the tests
 * hand that index to a fresh model of their own, so no query or sorting carries over; the test
 * that deletes its folder makes its own world. A model gets its index first and may then get a
 * query, a start and a sort order, while without a start its steps show as dashes. Unsorted rows
 * come nearest first, then by map number, with unreachable maps last.
 */
#include "tests/support/test_world.h"
#include "ui/search_model.h"

#include <QDir>
#include <QPersistentModelIndex>
#include <QTest>

#include <memory>

using namespace mapview;

namespace {

// HP and y are the same for all these monsters, so the tests tell them apart by kind, x and
// experience.
MonsterEntry Mob(int16_t kind, int16_t x, int16_t experience)
{
    return {.Kind = kind, .HP = 10, .X = x, .Y = 1, .Experience = experience};
}

// 1 Яма: monsters kind 5 at x 30, kind 8 at x 10; exit -> 2
// 2 Берег: monster kind 25 at x 20; exit -> 1 (item 4)
// 3 арка: monster kind 5 at x 10; nothing leads there
void WriteWorld(const TestWorld& world)
{
    world.addMap(1,
                 {.Picture = GradientPicture(4, 4),
                  .Title = QStringLiteral("Яма"),
                  .Monsters = QList<MonsterEntry>{Mob(5, 30, 100), Mob(8, 10, 300)},
                  .Exits = QList<ExitEntry>{Exit(5, 5, 2)}});
    world.addMap(2,
                 {.Picture = GradientPicture(4, 4),
                  .Title = QStringLiteral("Берег"),
                  .Monsters = QList<MonsterEntry>{Mob(25, 20, 200)},
                  .Exits = QList<ExitEntry>{Exit(6, 6, 1, 0, 0, 4)}});
    // The small first letter matters: by character code а comes after Б and Я, so this map sorts
    // first only when case is ignored. It has no exits either, so neither of the other maps can be
    // reached from it.
    world.addMap(3,
                 {.Picture = GradientPicture(4, 4),
                  .Title = QStringLiteral("арка"),
                  .Monsters = QList<MonsterEntry>{Mob(5, 10, 100)}});
}

// One column of every row, as shown.
QString Column(const SearchResultsModel& model, SearchResultsModel::Field field)
{
    QStringList cells;
    for (int row = 0; row < model.rowCount(); ++row)
        cells.append(model.index(row, model.columnOf(field)).data().toString());
    return cells.join(QLatin1Char(' '));
}

} // namespace

class SearchModelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensOnEveryMonster();
    void columnsFollowTheSubject();
    void sorting_data();
    void sorting();
    void selectionFollowsASort();
    void searchesWithoutTheFiles();

private:
    std::unique_ptr<TestWorld> world_;
    WorldIndex index_;
};

// Qt Test runs this once, before the tests. The files have to be written before the index is built
// from them.
void SearchModelTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteWorld(*world_);
    index_ = BuildWorldIndex(world_->maps()).value();
}

void SearchModelTest::opensOnEveryMonster()
{
    SearchResultsModel model;
    model.setIndex(index_);
    // Empty route options set no limit on items, so the exit that takes item 4 counts: map 2 is at
    // 0 steps, map 1 at 1 and map 3 out of reach.
    model.setStart(SearchStart{2, {}});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(SearchResultCountText(model.resultCount()), QStringLiteral("Найдено: 4"));
    QCOMPARE(Column(model, SearchResultsModel::MapField), QStringLiteral("Берег(2) Яма(1) Яма(1) арка(3)"));
    QCOMPARE(Column(model, SearchResultsModel::StepsField), QStringLiteral("0 1 1 —"));
    // Kind 8 has a figure but no name; 25 has neither.
    QCOMPARE(Column(model, SearchResultsModel::KindField), QStringLiteral("25 Скелет Лучник 8 Скелет Лучник"));
    const int kind = model.columnOf(SearchResultsModel::KindField);
    QVERIFY(model.index(0, kind).data(Qt::DecorationRole).isNull());
    // Row 2 is the second monster of map 1: one map's hits keep the order of its records.
    const QIcon figure = model.index(2, kind).data(Qt::DecorationRole).value<QIcon>();
    QCOMPARE(figure.pixmap(QSize(11, 11)).toImage().pixel(5 + 3, 5), qRgb(0, 0, 255));
    // One icon for every row and every paint: a view caches an icon's pixmap
    // per icon, so new ones would pile up in the cache, a load at a time.
    QCOMPARE(model.index(2, kind).data(Qt::DecorationRole).value<QIcon>().cacheKey(), figure.cacheKey());
    QCOMPARE(model.index(3, 0).data(SearchResultsModel::MapNumberRole).toInt(), 3);
    QCOMPARE(model.position(1), QPoint(30, 1));
    // The item exit is closed without items: map 1 cannot be reached.
    model.setStart(SearchStart{2, {.NoItems = true}});
    QCOMPARE(Column(model, SearchResultsModel::StepsField), QStringLiteral("0 — — —"));
}

void SearchModelTest::columnsFollowTheSubject()
{
    SearchResultsModel model;
    model.setIndex(index_);
    // Reads the model afresh at each call, because setQuery() changes the set of columns.
    const auto headers = [&] {
        QStringList titles;
        for (int c = 0; c < model.columnCount(); ++c)
            titles.append(model.headerData(c, Qt::Horizontal).toString());
        return titles.join(QLatin1Char(' '));
    };
    QCOMPARE(headers(), QStringLiteral("Карта X Y Вид HP Атака Защита Резист Дальность Опыт Гвард Шагов"));
    SearchQuery exits;
    exits.What = SearchSubject::Exits;
    model.setQuery(exits);
    QCOMPARE(headers(), QStringLiteral("Карта X Y Куда Предмет Уровень Шагов"));
    QCOMPARE(Column(model, SearchResultsModel::TargetField), QStringLiteral("Берег(2) Яма(1)"));
    // No start was set, so there is nothing to count from and even linked maps show a dash.
    QCOMPARE(Column(model, SearchResultsModel::StepsField), QStringLiteral("— —"));
    SearchQuery hidden;
    hidden.What = SearchSubject::HiddenObjects;
    model.setQuery(hidden);
    QCOMPARE(headers(), QStringLiteral("Карта X Y Шагов"));
    QCOMPARE(model.rowCount(), 0);
}

void SearchModelTest::sorting_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::addColumn<QString>("maps"); // the Карта column, as numbers
    // From 1: 1 (x 30, x 10) at 0, 2 (x 20) at 1, 3 (x 10) unreachable.
    QTest::newRow("x, ties in the search's order")
        << int(SearchResultsModel::XField) << Qt::AscendingOrder << "1:10 3:10 2:20 1:30";
    // Map 1 and map 3 both have a monster at x 10. Turning the ascending list round would put 3:10
    // before 1:10, so descending order must reverse the comparison but not the ties.
    QTest::newRow("x descending, ties still nearest first")
        << int(SearchResultsModel::XField) << Qt::DescendingOrder << "1:30 2:20 1:10 3:10";
    QTest::newRow("experience, numbers as numbers")
        << int(SearchResultsModel::ExperienceField) << Qt::AscendingOrder << "1:30 3:10 2:20 1:10";
    // Reachable rows go from 1 step down to 0. Map 3 does not count as the farthest, which would
    // put it on top here.
    QTest::newRow("steps descending, unreachable still last")
        << int(SearchResultsModel::StepsField) << Qt::DescendingOrder << "2:20 1:30 1:10 3:10";
    // The lines compared are арка(3), Берег(2) and Яма(1). The two monsters of map 1 tie and stay
    // in the search's order.
    QTest::newRow("map by its line, in any case")
        << int(SearchResultsModel::MapField) << Qt::AscendingOrder << "3:10 2:20 1:30 1:10";
    // The codes are 5, 5, 8 and 25. Compared as shown text, 25 would come before 8, and the named
    // kind 5 after both.
    QTest::newRow("kind by its code") << int(SearchResultsModel::KindField) << Qt::AscendingOrder
                                      << "1:30 3:10 1:10 2:20";
}

void SearchModelTest::sorting()
{
    QFETCH(int, field);
    QFETCH(Qt::SortOrder, order);
    QFETCH(QString, maps);
    SearchResultsModel model;
    model.setIndex(index_);
    model.setStart(SearchStart{1, {}});
    // The column is looked up by field because its position depends on the subject searched.
    model.sort(model.columnOf(SearchResultsModel::Field(field)), order);
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown.append(QStringLiteral("%1:%2").arg(model.hit(row).Map).arg(model.position(row).x()));
    QCOMPARE(shown.join(QLatin1Char(' ')), maps);
    // A new search keeps the order asked for.
    model.setStart(SearchStart{1, {}});
    // The first character of the expected text is the first row's map, which works while map
    // numbers have one digit.
    QCOMPARE(model.hit(0).Map, maps.first(1).toShort());
}

void SearchModelTest::selectionFollowsASort()
{
    SearchResultsModel model;
    model.setIndex(index_);
    // A persistent index follows its row only if the model moves it along while sorting; a model
    // reset would make it invalid, and the selection of a view would be lost the same way.
    const QPersistentModelIndex chosen = model.index(3, 1); // map 3's monster, search order
    QCOMPARE(model.hit(chosen.row()).Map, 3);
    model.sort(model.columnOf(SearchResultsModel::MapField), Qt::AscendingOrder);
    QCOMPARE(chosen.row(), 0);
    QCOMPARE(chosen.column(), 1);
    QCOMPARE(model.hit(chosen.row()).Map, 3);
}

// Filters and starts are answered from the index alone: with the folder
// gone, every search still works.
void SearchModelTest::searchesWithoutTheFiles()
{
    // This test deletes the folder, so it must not use the world shared by the others.
    TestWorld world;
    WriteWorld(world);
    SearchResultsModel model;
    // The index has to be complete before the folder goes, as nothing can be read afterwards.
    model.setIndex(BuildWorldIndex(world.maps()).value());
    QVERIFY(QDir(world.maps()).removeRecursively());
    SearchQuery query;
    // The limit is inclusive: 200 on map 2 stays, along with 300 on map 1, and both monsters with
    // 100 drop out.
    query.MinExperience = 200;
    model.setQuery(query);
    model.setStart(SearchStart{1, {}});
    QCOMPARE(Column(model, SearchResultsModel::ExperienceField), QStringLiteral("300 200"));
    QCOMPARE(Column(model, SearchResultsModel::StepsField), QStringLiteral("0 1"));
}

// The figures are icons and pixmaps, which need a GUI application object, so the guiless main
// would not do.
QTEST_MAIN(SearchModelTest)
#include "test_search_model.moc"
