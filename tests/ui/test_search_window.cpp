/*
 * Drives the search window as a user would, by shortcut, filter controls, sorting and activation,
 * and checks the rows it lists and what the other windows then show. One world of three maps is
 * written once, and each test opens its own session on it through a WindowDriver. A test opens the
 * search, waits until the index is built, and only then reads rows, since they come from that
 * index. Rows are compared as map:record, so a test names its hits without relying on their
 * position. Activating a result leads back through the session to the whole-map window, which must
 * reveal the same object.
 */
#include "data/world_index_builder.h"
#include "scene/hover_texts.h"
#include "scene/marker_index.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/atlas_window.h"
#include "ui/search_model.h"
#include "ui/search_window.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace mapview;

namespace {

// 1 Деревня -> 2 Замок (free) -> 3 Лес (item 1 "Факел", level 15). The
// castle is larger than the screen, so its whole-map window opens fitted.
const MonsterEntry kCastleMonster = [] {
    // Built in a lambda so that HP can be changed while the constant stays const. The 300 sets
    // this monster apart from the others, which keep the HP that Monster() gives them.
    MonsterEntry m = Monster(5, 900, 700, 1000);
    m.HP = 300;
    return m;
}();
// The last two values are the item and the level limit; the filters for items, passable exits and
// levels all turn on this exit.
const ExitEntry kCastleExit = Exit(600, 650, 3, 1, 1, 1, 15);
const HiddenObject kCastleChest{400, 600};

void WriteSearchWorld(const TestWorld& world)
{
    world.addMap(1,
                 {.Picture = GradientPicture(60, 40),
                  .Title = QStringLiteral("Деревня"),
                  .HiddenObjects = QList<HiddenObject>{{30, 30}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 10, 10, 50), Monster(3, 40, 30, 200, 1)},
                  .Exits = QList<ExitEntry>{Exit(20, 20, 2, 5, 5)}});
    world.addMap(2,
                 {.Picture = GradientPicture(1400, 1200),
                  .Title = QStringLiteral("Замок"),
                  .HiddenObjects = QList<HiddenObject>{kCastleChest},
                  .Monsters = QList<MonsterEntry>{kCastleMonster},
                  .Exits = QList<ExitEntry>{kCastleExit}});
    // This map has no exits, so with it as the start both other maps are unreachable.
    world.addMap(3,
                 {.Picture = GradientPicture(50, 50),
                  .Title = QStringLiteral("Лес"),
                  .Monsters = QList<MonsterEntry>{Monster(25, 10, 10, 5), Monster(8, 20, 20)}});
    // The castle's exit stores only the item's number; the search by name and the name shown in
    // the main window need this list.
    world.writeItems({{QStringLiteral("Факел"), QStringLiteral("Светит"), 1}});
}

bool Built(const SearchWindow& search)
{
    // Both conditions are needed: an index could be there while another build is running, and the
    // rows might still change.
    return search.builder().hasIndex() && !search.builder().isBuilding();
}

// "map:record" for every row, in the order shown.
QStringList Rows(const SearchWindow& search)
{
    QStringList rows;
    for (int row = 0; row < search.results().resultCount(); ++row) {
        const SearchHit& hit = search.results().hit(row);
        // Records count from 1 within their map and subject, so 2:1 is the castle's monster, its
        // exit or its chest, depending on the subject.
        rows.append(QStringLiteral("%1:%2").arg(hit.Map).arg(hit.index()));
    }
    return rows;
}

// The Шагов cell of every row, in the order shown.
QStringList Steps(const SearchWindow& search)
{
    const SearchResultsModel& model = search.results();
    // Steps are the last column, and its number changes with the subject, so it is looked up each
    // time.
    const int column = model.columnOf(SearchResultsModel::StepsField);
    QStringList steps;
    for (int row = 0; row < model.rowCount(); ++row)
        steps.append(model.index(row, column).data().toString());
    return steps;
}

QString CountText(const SearchWindow& search)
{
    return search.findChild<QLabel*>(QStringLiteral("count"))->text();
}

void ChooseSubject(SearchWindow& search, int subject)
{
    // The index is the position in the box: 0 monsters, 1 exits, 2 hidden objects. The test tables
    // use the same numbers.
    search.findChild<QComboBox*>(QStringLiteral("subject"))->setCurrentIndex(subject);
}

} // namespace

class TestSearchWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensFromEveryWindowAndClosesWithTheMain();
    void closingTheAtlasKeepsTheBuildTheSearchWaitsFor();
    void opensOnMonstersListingEveryMonster();
    void filters_data();
    void filters();
    void stepsFollowTheShownMapAndRouteOptions();
    void activation_data();
    void activation();

private:
    // Opens the search with its shortcut from a window of the session and
    // waits for the index.
    SearchWindow* openFrom(WindowDriver& driver, QWidget* window);

    // Written in initTestCase() and only read by the tests, so they can share it in any order.
    std::unique_ptr<TestWorld> world_;
};

void TestSearchWindow::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteSearchWorld(*world_);
}

// QVERIFY returns without a value and so cannot be used in here. A step that fails gives null
// instead, and callers must check the result before using it.
SearchWindow* TestSearchWindow::openFrom(WindowDriver& driver, QWidget* window)
{
    // Shortcuts work in the active window only.
    window->activateWindow();
    // Activation is up to the window system and may come later, so the key has to wait for it.
    if (!QTest::qWaitForWindowActive(window))
        return nullptr;
    QTest::keyClick(window->windowHandle(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    SearchWindow* search = driver.windows.search();
    // The search is null if the shortcut opened nothing, and has to be checked before it is waited
    // for.
    if (!search || !QTest::qWaitForWindowExposed(search))
        return nullptr;
    // The wait handles events, so the build's result can arrive; ten seconds leave room for a slow
    // machine.
    if (!QTest::qWaitFor([&] { return Built(*search); }, 10000))
        return nullptr;
    return search;
}

void TestSearchWindow::opensFromEveryWindowAndClosesWithTheMain()
{
    WindowDriver driver(world_->maps());
    SearchWindow* search = openFrom(driver, &driver.form);
    QVERIFY(search);
    QCOMPARE(search->windowTitle(), QStringLiteral("Поиск по миру"));
    QVERIFY(QTest::qWaitForWindowActive(search));
    // Escape hides the window without destroying it, which is why the same pointer can be compared
    // and used again below.
    QTest::keyClick(search->windowHandle(), Qt::Key_Escape);
    QVERIFY(!search->isVisible());

    driver.windows.showWholeMap();
    QCOMPARE(openFrom(driver, driver.windows.wholeMap()), search); // the same window again
    QVERIFY(search->isVisible());

    // Closing the main window must take along the windows opened from it, or they would keep the
    // program running.
    driver.form.close();
    QVERIFY(!search->isVisible());
    QVERIFY(!driver.windows.wholeMap()->isVisible());
}

void TestSearchWindow::closingTheAtlasKeepsTheBuildTheSearchWaitsFor()
{
    // Both windows wait for the session's one build; the atlas closes before
    // it is done.
    WindowDriver driver(world_->maps());
    driver.windows.showSearch();
    driver.windows.showAtlas();
    SearchWindow* search = driver.windows.search();
    // This has to hold before the atlas closes: with the build already over, closing it would
    // prove nothing.
    QVERIFY(search->builder().isBuilding());
    driver.windows.atlas()->close();
    QVERIFY(search->builder().isBuilding());
    QVERIFY(QTest::qWaitFor([&] { return Built(*search); }, 10000));
    // Two monsters in the village, one in the castle and two in the forest.
    QCOMPARE(Rows(*search).size(), 5);
}

void TestSearchWindow::opensOnMonstersListingEveryMonster()
{
    WindowDriver driver(world_->maps());
    SearchWindow* search = openFrom(driver, &driver.form);
    QVERIFY(search);
    QCOMPARE(search->query().What, SearchSubject::Monsters);
    QCOMPARE(Rows(*search), (QStringList{"1:1", "1:2", "2:1", "3:1", "3:2"}));
    QCOMPARE(CountText(*search), SearchResultCountText(5));
    const QAbstractItemModel* model = search->table()->model();
    QCOMPARE(model->index(2, 0).data().toString(), QStringLiteral("Замок(2)"));
    // Row 2 is 2:1, the castle's monster, whose HP was set to 300.
    QCOMPARE(model->index(2, search->results().columnOf(SearchResultsModel::HPField)).data().toInt(), 300);
}

void TestSearchWindow::filters_data()
{
    QTest::addColumn<int>("subject");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("rows");

    // Taking the rows as a parameter lets each line below write them as a braced list, which the
    // << operator does not accept.
    const auto row = [](const char* name, int subject, const char* control, const QString& value,
                        const QStringList& rows) { QTest::newRow(name) << subject << control << value << rows; };
    // The name is asked of the program, so the row finds its entry whatever the kind is called.
    row("kind by name", 0, "kinds", MonsterKindName(0), {"1:1"});
    row("kind 8 by number", 0, "kinds", "8", {"3:2"});
    // This one entry stands for the codes that have no figure, such as 25 in the forest.
    row("codes without a figure", 0, "kinds", "другие", {"3:1"});
    // The limit is inclusive: 1:2 has exactly 200, and the castle's monster has 1000.
    row("experience from", 0, "minExperience", "200", {"1:2", "2:1"});
    row("experience to, inclusive", 0, "maxExperience", "50", {"1:1", "3:1", "3:2"});
    // This row and the next pin down both limits: the ordinary monsters have 100 HP, so from 101
    // only the castle's 300 is left, and up to 99 nothing is.
    row("HP from", 0, "minHP", "101", {"2:1"});
    row("HP to", 0, "maxHP", "99", {});
    row("guards only", 0, "guardsOnly", "", {"1:2"});
    row("every exit", 1, "", "", {"1:1", "2:1"});
    row("leads to map", 1, "target", "3", {"2:1"});
    row("item by number", 1, "item", "1", {"2:1"});
    row("item by part of its name, any case", 1, "item", "фак", {"2:1"});
    row("item name nobody has", 1, "item", "меч", {});
    row("item number no item has", 1, "item", "99999", {});
    row("passable", 1, "passableOnly", "", {"1:1"});
    // The castle's exit has limit 15 and drops out at 14. The village's exit has no limit and
    // stays at either value.
    row("level up to, without limit too", 1, "maxLevel", "14", {"1:1"});
    row("level up to, inclusive", 1, "maxLevel", "15", {"1:1", "2:1"});
    row("hidden objects", 2, "", "", {"1:1", "2:1"});
}

void TestSearchWindow::filters()
{
    QFETCH(int, subject);
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QStringList, rows);

    WindowDriver driver(world_->maps());
    SearchWindow* search = openFrom(driver, &driver.form);
    QVERIFY(search);
    ChooseSubject(*search, subject);
    // With no control named the widget stays null, the casts below all give null, and the subject
    // is listed unfiltered.
    QObject* widget = control.isEmpty() ? nullptr : search->findChild<QObject*>(control);
    if (auto* list = qobject_cast<QListWidget*>(widget)) {
        // The match is exact so that 8 cannot also pick an entry that merely contains it. One
        // entry must be found before first() is called.
        const QList<QListWidgetItem*> items = list->findItems(value, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        items.first()->setCheckState(Qt::Checked);
    } else if (auto* box = qobject_cast<QSpinBox*>(widget)) {
        box->setValue(value.toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setChecked(true);
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(value);
    } else {
        // Reached with a name only if the control is missing or of another type; failing here
        // keeps a misspelt name from passing as an unfiltered search.
        QVERIFY(control.isEmpty());
    }
    // Compared without waiting, so a filter has to take effect within the call that changes its
    // control.
    QCOMPARE(Rows(*search), rows);
    QCOMPARE(CountText(*search), SearchResultCountText(int(rows.size())));
}

void TestSearchWindow::stepsFollowTheShownMapAndRouteOptions()
{
    WindowDriver driver(world_->maps());
    // The start is the map shown in the session, so it is set before the search opens.
    driver.session.showMap(3);
    SearchWindow* search = openFrom(driver, &driver.form);
    QVERIFY(search);
    // Unreachable results last, in map order.
    QCOMPARE(Rows(*search), (QStringList{"3:1", "3:2", "1:1", "1:2", "2:1"}));
    QCOMPARE(Steps(*search), (QStringList{"0", "0", "—", "—", "—"}));

    // The chosen result stays chosen while the rows move.
    search->table()->setCurrentIndex(search->table()->model()->index(4, 0));
    driver.session.showMap(1);
    QCOMPARE(Rows(*search), (QStringList{"1:1", "1:2", "2:1", "3:1", "3:2"}));
    // The chosen row is 2:1, which moved from row 4 to row 2 when the start changed.
    QCOMPARE(search->table()->currentIndex().row(), 2);
    QCOMPARE(Steps(*search), (QStringList{"0", "0", "1", "2", "2"}));

    // The only way to the forest takes item 1, so map 3 goes from 2 steps to unreachable while the
    // castle stays at 1.
    search->findChild<QCheckBox*>(QStringLiteral("withoutItems"))->setChecked(true);
    QCOMPARE(Steps(*search), (QStringList{"0", "0", "1", "—", "—"}));
    search->findChild<QCheckBox*>(QStringLiteral("withoutItems"))->setChecked(false);

    // Sorting by a figure keeps unreachable results where the order puts them.
    search->table()->sortByColumn(search->results().columnOf(SearchResultsModel::ExperienceField), Qt::DescendingOrder);
    // Experience runs 1000, 200, 50, 5, so the castle leads although it is not the nearest.
    QCOMPARE(Rows(*search), (QStringList{"2:1", "1:2", "1:1", "3:1", "3:2"}));
    // Goes back to nearest first, the order in which the steps below are expected.
    search->table()->sortByColumn(search->results().columnOf(SearchResultsModel::StepsField), Qt::AscendingOrder);

    // Closed, the window counts nothing; shown again, it counts from the map
    // shown then.
    search->close();
    driver.session.showMap(3);
    // These are still the counts from map 1, although the session already shows map 3.
    QCOMPARE(Steps(*search), (QStringList{"0", "0", "1", "2", "2"}));
    search->open();
    QCOMPARE(Steps(*search), (QStringList{"0", "0", "—", "—", "—"}));
}

void TestSearchWindow::activation_data()
{
    QTest::addColumn<int>("subject");
    QTest::addColumn<bool>("doubleClick");

    QTest::newRow("monster, Enter") << 0 << false;
    QTest::newRow("monster, double click") << 0 << true;
    QTest::newRow("exit") << 1 << false;
    QTest::newRow("hidden object") << 2 << false;
}

void TestSearchWindow::activation()
{
    QFETCH(int, subject);
    QFETCH(bool, doubleClick);

    WindowDriver driver(world_->maps());
    // Starting away from the castle makes the change to map 2 below the work of the activation.
    driver.session.showMap(1);
    SearchWindow* search = openFrom(driver, &driver.form);
    QVERIFY(search);
    ChooseSubject(*search, subject);
    QTableView* table = search->table();
    const auto activateCastleResult = [&] {
        // Every subject has a hit 2:1 but not in the same row, so the row is looked up at each
        // call.
        const int row = int(Rows(*search).indexOf(QStringLiteral("2:1")));
        QVERIFY(row >= 0);
        const QModelIndex cell = table->model()->index(row, 0);
        table->setCurrentIndex(cell);
        if (doubleClick) {
            // A cell scrolled out of view has its rectangle outside the viewport, and the click
            // would miss it. The point is then mapped to the window, because the click is sent to
            // the window and not to the table.
            table->scrollTo(cell);
            QTest::mouseDClick(search->windowHandle(), Qt::LeftButton, {},
                               table->viewport()->mapTo(search, table->visualRect(cell).center()));
        } else {
            QTest::keyClick(table, Qt::Key_Return);
        }
    };
    activateCastleResult();

    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(2));
    WholeMapWindow* whole = driver.windows.wholeMap();
    QVERIFY(whole);
    QVERIFY(QTest::qWaitForWindowExposed(whole));
    WholeMapView* view = whole->view();
    // An exit is revealed by its marker, so the middle of the marker's area is expected, not the
    // exit's own coordinates.
    const QPoint point = subject == 0 ? QPoint(kCastleMonster.X, kCastleMonster.Y)
        : subject == 1                ? ExitMarkerArea(kCastleExit).center()
                                      : QPoint(kCastleChest.X, kCastleChest.Y);
    // Hidden objects have no marker to name; they are revealed as a bare point, so the hit stays
    // empty and revealedPoint() is set instead.
    const MarkerHit hit = subject == 0 ? MarkerHit::monster(1) : subject == 1 ? MarkerHit::exit(1) : MarkerHit();
    QCOMPARE(view->revealed(), hit);
    QCOMPARE(view->revealedPoint(), subject == 2 ? std::optional<QPoint>(point) : std::nullopt);
    QVERIFY(view->viewport()->rect().contains(view->toViewport(point)));
    // The revealed object must also fill the main window's fields: the monster's text, or the
    // exit's item name and level limit.
    switch (subject) {
    case 0:
        QCOMPARE(driver.text("Label25"), MonsterInfoLines(kCastleMonster));
        break;
    case 1:
        QCOMPARE(driver.text("Label21"), QStringLiteral("Факел"));
        QCOMPARE(driver.control<QLineEdit>("Text2")->text(), LevelLimitText(kCastleExit.LevelLimit));
        break;
    default:
        break;
    }

    // Opened on a map too large for the screen, the view fits it; at 1:1 the
    // result comes to the middle.
    view->setZoom(1);
    // Scrolled to the top left corner first, so that the second activation has to move the view.
    // The castle is already shown by then, and choosing the same result again must still work.
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    // The scroll bars a zoom brings take their room when events are handled.
    QCoreApplication::processEvents();
    search->activateWindow();
    activateCastleResult();
    QCOMPARE(view->revealed(), hit);
    const QPoint middle(view->viewport()->width() / 2, view->viewport()->height() / 2);
    // Two pixels are allowed for rounding: half of a viewport 801 wide, for example, is taken as
    // 400.
    QVERIFY2((view->toViewport(point) - middle).manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(view->toViewport(point).x()).arg(view->toViewport(point).y())));
}

QTEST_MAIN(TestSearchWindow)
#include "test_search_window.moc"
