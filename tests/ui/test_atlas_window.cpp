/*
 * Drives the atlas window over small worlds written to disk: its table, search, sorting and route
 * list, and the start and stop of its background build. The index is read on a thread of its own,
 * so tests wait for Built() before they rely on rows or routes. The table tests share one window
 * made in initTestCase() and put its search text and sort order back after use. The route and
 * closing tests make their own session and window, and the last two go through the main window
 * with WindowDriver.
 */
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/atlas_model.h"
#include "ui/atlas_window.h"
#include "ui/map_session.h"
#include "ui/session_windows.h"
#include "ui/text_line_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace mapview;

namespace {

// Listed as -3, 1, 12, 21, 3, 7; maps 12 and 7 have no usable picture.
//   1 Деревня 200x150:  1 -> 3 (item 2, level 20, arriving at 7, 8), 2 -> 12
//   3 Замок 40x30:      1 -> 21 (arriving at 5, 6)
//   12 деревня у реки:  1 -> 1
//   21 Лес 12 10x10, -3 Пещера 300x300, 7 untitled: no exits
void WriteAtlasWorld(const TestWorld& world)
{
    // The first exit stands at (100, 100), leads to (7, 8) on map 3 and carries item 2 and level
    // 20. It is the one way from here towards map 21, so the route tests depend on both limits.
    world.addMap(1,
                 {.Picture = GradientPicture(200, 150),
                  .Title = QStringLiteral("Деревня"),
                  .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 500)},
                  .Exits = QList<ExitEntry>{Exit(100, 100, 3, 7, 8, 2, 20), Exit(20, 30, 12)}});
    world.addMap(3,
                 {.Picture = GradientPicture(40, 30),
                  .Title = QStringLiteral("Замок"),
                  .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 40)},
                  .Exits = QList<ExitEntry>{Exit(10, 11, 21, 5, 6)}});
    // The title repeats that of map 1 in lower case, which lets the search tests tell a match that
    // ignores case from one that does not.
    world.addMap(12, {.Title = QStringLiteral("деревня у реки"), .Exits = QList<ExitEntry>{Exit(1, 1, 1)}});
    world.addMap(7, {.Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 3000)}});
    // Twenty bytes that are no picture: the file's presence gets the map listed, but no size can
    // be read from it, so the table shows a dash.
    for (MapNumber n : {12, 7})
        WriteFileBytes(MapFilePath(world.maps(), n, MapFile::Picture), QByteArray(20, 'x'));
    // The title holds the number of another map, so a search for 12 has to find this one as well.
    world.addMap(21, {.Picture = GradientPicture(10, 10), .Title = QStringLiteral("Лес 12")});
    world.addMap(-3, {.Picture = GradientPicture(300, 300), .Title = QStringLiteral("Пещера")});
    // Items count from 1, so the empty first entry is item 1 and «Ключ» is item 2, the one the
    // exit from map 1 needs.
    world.writeItems({{}, {QStringLiteral("Ключ"), {}, 1}});
}

QTableView* Table(const AtlasWindow& atlas)
{
    // Found by object name; a renamed widget gives null, which the callers here do not expect.
    return atlas.findChild<QTableView*>(QStringLiteral("maps"));
}

QListWidget* RouteList(const AtlasWindow& atlas)
{
    return atlas.findChild<QListWidget*>(QStringLiteral("route"));
}

// The map numbers in the order the table shows them.
QList<int> ShownNumbers(const AtlasWindow& atlas)
{
    // The model the view shows, after filter and sort: hidden rows are missing from it, and a row
    // number holds only until either of them changes.
    const QAbstractItemModel* model = Table(atlas)->model();
    QList<int> numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers.append(model->index(row, 0).data(AtlasTableModel::MapNumberRole).toInt());
    return numbers;
}

QStringList RouteTexts(const AtlasWindow& atlas)
{
    QStringList texts;
    for (int row = 0; row < RouteList(atlas)->count(); ++row)
        texts.append(RouteList(atlas)->item(row)->text());
    return texts;
}

QModelIndex RowOf(const AtlasWindow& atlas, int number)
{
    // indexOf gives -1 for a map the filter hides, and the index returned is then invalid.
    const int row = int(ShownNumbers(atlas).indexOf(number));
    return row < 0 ? QModelIndex() : Table(atlas)->model()->index(row, 0);
}

void Select(const AtlasWindow& atlas, int number)
{
    // Makes the row current without activating it, so the map is chosen as the route's goal but
    // not shown in the session.
    Table(atlas)->setCurrentIndex(RowOf(atlas, number));
}

// Through the window, as real input arrives: press, release, press, double
// click, release. The widget form sends the double click alone.
void DoubleClick(QWidget* widget, QPoint at)
{
    // The position is given in the widget's own coordinates and mapped to the window's.
    // windowHandle() is null until the window has been shown, so open it first. For lists and
    // tables pass the viewport, whose coordinates their item rectangles use.
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), at));
}

bool Built(const AtlasWindow& atlas)
{
    // Not building is not enough by itself, since that is also true of a build that close()
    // stopped before it had an index.
    return atlas.builder().hasIndex() && !atlas.builder().isBuilding();
}

// Threads of the index builder still alive; they carry a name of their own.
int IndexThreads()
{
    int count = 0;
    // Linux lists each thread of the process as a directory here, with its name in comm followed
    // by a line break, hence trimmed(). A thread that ends between the listing and the open fails
    // to open and is rightly not counted.
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "world index")
            ++count;
    }
    return count;
}

// The route list's single line while a build runs, at the first opening and at each later one.
const QString kStillReading = QStringLiteral("Карты ещё читаются; маршрут появится, когда будут прочитаны все.");

} // namespace

class TestAtlasWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensWithTitleFocusAndClosesOnEscape();
    void tableHoldsEveryMapWithItsFigures();
    void search_data();
    void search();
    void sortByColumn_data();
    void sortByColumn();
    void activatingARowAsksForThatMap();
    void routeFollowsShownMapSelectionAndOptions();
    void activatingAStepTravelsThroughIt();
    void hiddenAtlasDoesNoWorkOnALoad();
    void closingDuringABuildStopsIt();
    void ctrlFOpensOneAtlas();
    void atlasActsOnTheMainWindow();

private:
    // Declared in order of dependence: members are destroyed in reverse, so the window goes before
    // the session it refers to, and the session before the world it reads.
    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<MapSession> session_;
    std::unique_ptr<AtlasWindow> atlas_; // shared by the tests that only look
};

void TestAtlasWindow::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteAtlasWorld(*world_);
    session_ = std::make_unique<MapSession>(world_->maps());
    atlas_ = std::make_unique<AtlasWindow>(*session_);
    atlas_->open();
    // A failure here makes QtTest skip the remaining tests, so they can take a filled table for
    // granted.
    QTRY_VERIFY_WITH_TIMEOUT(Built(*atlas_), 10000);
}

void TestAtlasWindow::opensWithTitleFocusAndClosesOnEscape()
{
    MapSession session(world_->maps());
    AtlasWindow atlas(session);
    atlas.open();
    // focusWidget() is null while no window of the application is active, so the focus check has
    // to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&atlas));
    QCOMPARE(atlas.windowTitle(), QStringLiteral("Атлас мира"));
    QCOMPARE(QApplication::focusWidget(), atlas.findChild<QLineEdit*>(QStringLiteral("search")));
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 10000);
    // isHidden() asks about the bar's own state, so it would not pass merely because a parent is
    // invisible.
    QVERIFY(atlas.findChild<QProgressBar*>(QStringLiteral("progress"))->isHidden());
    // Sent to the search field, which has the focus: the key has to take effect from there, not
    // just when the window itself receives it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!atlas.isVisible());
}

void TestAtlasWindow::tableHoldsEveryMapWithItsFigures()
{
    const QAbstractItemModel* model = Table(*atlas_)->model();
    QStringList header;
    for (int column = 0; column < model->columnCount(); ++column)
        header.append(model->headerData(column, Qt::Horizontal).toString());
    QCOMPARE(header,
             (QStringList{"№", "Название", "Размер", "Монстры", "Опыт", "Гварды", "Сундуки", "Выходы", "Входы"}));
    // Joins a map's cells into one string, so a row is compared whole and a failure prints all of
    // it. The row is looked up by map number and does not depend on the sort order.
    const auto line = [&](int number) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells.append(model->index(RowOf(*atlas_, number).row(), column).data().toString());
        return cells.join(QLatin1Char('|'));
    };
    // Two exits of its own, and one entrance, which is the exit of map 12.
    QCOMPARE(line(1), QStringLiteral("1|Деревня|200 × 150|1|500|0|0|2|1"));
    QCOMPARE(line(12), QStringLiteral("12|деревня у реки|—|0|0|0|0|1|1"));
    // No title gives an empty cell, hence the two bars in a row, while the unreadable picture
    // gives a dash. The monster's 3000 is still counted.
    QCOMPARE(line(7), QStringLiteral("7||—|1|3000|0|0|0|0"));
}

void TestAtlasWindow::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("numbers");

    // Expected numbers ascend because the shared table is sorted by number while these rows run.
    QTest::newRow("nothing") << "" << QList<int>{-3, 1, 3, 7, 12, 21};
    QTest::newRow("part of titles") << "дерев" << QList<int>{1, 12};
    QTest::newRow("any case") << "ДЕРЕВНЯ У" << QList<int>{12};
    // Map 12 matches by its number, map 21 by its title "Лес 12".
    QTest::newRow("number, or in a title") << "12" << QList<int>{12, 21};
    // A number has to match in full: -3 contains the digit but is left out.
    QTest::newRow("whole number only") << "3" << QList<int>{3};
    QTest::newRow("negative number") << "-3" << QList<int>{-3};
    QTest::newRow("spaces around") << " 7 " << QList<int>{7};
    QTest::newRow("no match") << "болото" << QList<int>{};
}

void TestAtlasWindow::search()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, numbers);

    auto* search = atlas_->findChild<QLineEdit*>(QStringLiteral("search"));
    // An earlier row that failed returned before its last clear(), so its text may still be in the
    // field.
    search->clear();
    search->setText(text);
    // Checked without waiting: the filter has to apply as soon as the text changes.
    QCOMPARE(ShownNumbers(*atlas_), numbers);
    search->clear();
}

void TestAtlasWindow::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("numbers");

    QTest::newRow("number") << int(AtlasTableModel::Number) << false << QList<int>{-3, 1, 3, 7, 12, 21};
    QTest::newRow("number, descending") << int(AtlasTableModel::Number) << true << QList<int>{21, 12, 7, 3, 1, -3};
    // The areas are 100, 1200, 30000 and 90000 for maps 21, 3, 1 and -3. Maps 7 and 12 have none
    // and stay at the end in both directions; just their order between themselves turns round.
    QTest::newRow("size by area, missing last")
        << int(AtlasTableModel::Size) << false << QList<int>{21, 3, 1, -3, 7, 12};
    QTest::newRow("size descending, missing still last")
        << int(AtlasTableModel::Size) << true << QList<int>{-3, 1, 3, 21, 12, 7};
    // 3000, 500 and 40, then the maps with 0 by descending number. Compared as text, 500 would
    // come first and 3000 after 40.
    QTest::newRow("experience as numbers")
        << int(AtlasTableModel::Experience) << true << QList<int>{7, 1, 3, 21, 12, -3};
    // Maps 1, 3, 12 and 21 have one entrance each and the other two none, so within each group the
    // number decides, descending like the column.
    QTest::newRow("entrances") << int(AtlasTableModel::Entrances) << true << QList<int>{21, 12, 3, 1, 7, -3};
}

void TestAtlasWindow::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QList<int>, numbers);

    Table(*atlas_)->sortByColumn(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QCOMPARE(ShownNumbers(*atlas_), numbers);
    // Back to the order that the search rows expect of the shared window.
    Table(*atlas_)->sortByColumn(AtlasTableModel::Number, Qt::AscendingOrder);
}

void TestAtlasWindow::activatingARowAsksForThatMap()
{
    // Activating a row shows its map in the session, so the session's signal tells which maps were
    // asked for.
    QSignalSpy activated(session_.get(), &MapSession::mapShown);
    QTableView* table = Table(*atlas_);
    const QRect cell = table->visualRect(RowOf(*atlas_, 12).siblingAtColumn(AtlasTableModel::Title));
    DoubleClick(table->viewport(), cell.center());
    // Return acts on the current row, so the row is chosen first. That alone must not show the
    // map, or the count below would be 3.
    Select(*atlas_, 3);
    QTest::keyClick(table, Qt::Key_Return);
    QCOMPARE(activated.size(), 2);
    QCOMPARE(activated[0][0].value<MapNumber>(), MapNumber(12));
    QCOMPARE(activated[1][0].value<MapNumber>(), MapNumber(3));
}

void TestAtlasWindow::routeFollowsShownMapSelectionAndOptions()
{
    MapSession session(world_->maps());
    AtlasWindow atlas(session);
    atlas.open();
    QCOMPARE(RouteTexts(atlas), QStringList{kStillReading});
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 10000);
    // With the index ready, the list names what it still lacks: first a map open in the main
    // window, then a map chosen in the table.
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("В главном окне не открыта ни одна карта.")});

    session.showMap(1);
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Выберите в таблице карту, куда идти.")});
    // Loads that leave the lines as they were do not rebuild them.
    QSignalSpy rebuilt(RouteList(atlas)->model(), &QAbstractItemModel::modelReset);
    session.showMap(3);
    session.showMap(1);
    // Filling the list anew would clear it, and clearing a QListWidget resets its model, which the
    // spy would count.
    QCOMPARE(rebuilt.size(), 0);
    Select(atlas, 21);
    // The first step names the item and the level limit of its exit; the second exit has neither,
    // so its line ends at the position.
    const QStringList toForest = {
        QStringLiteral("Деревня(1) → Замок(3): выход у (100, 100), «Ключ», <20lvl"),
        QStringLiteral("Замок(3) → Лес 12(21): выход у (10, 11)"),
    };
    QCOMPARE(RouteTexts(atlas), toForest);

    // The exit from map 1 to map 3 has both limits, and the other way out, through map 12, leads
    // just back to map 1. So either option alone leaves no route to map 21.
    atlas.findChild<QCheckBox*>(QStringLiteral("withoutItems"))->setChecked(true);
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Маршрута нет с выбранными ограничениями.")});
    atlas.findChild<QCheckBox*>(QStringLiteral("withoutItems"))->setChecked(false);
    atlas.findChild<QCheckBox*>(QStringLiteral("withoutLevelLimits"))->setChecked(true);
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Маршрута нет с выбранными ограничениями.")});
    atlas.findChild<QCheckBox*>(QStringLiteral("withoutLevelLimits"))->setChecked(false);
    QCOMPARE(RouteTexts(atlas), toForest);

    session.showMap(3);
    // From map 3 the first step falls away and the second stays as it was.
    QCOMPARE(RouteTexts(atlas), QStringList{toForest[1]});
    session.showMap(21);
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Эта карта уже открыта в главном окне.")});
    Select(atlas, -3);
    // No exit leads to map -3. The options are off again, so the message does not mention limits.
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Маршрута нет.")});

    // The chosen map stays while the filter hides its row.
    Select(atlas, 12);
    session.showMap(1);
    // Leaves the row of map 3 alone in the table. The table then has no current row, but the
    // choice of map 12 and its route must survive.
    atlas.findChild<QLineEdit*>(QStringLiteral("search"))->setText(QStringLiteral("замок"));
    QCOMPARE(atlas.selectedMap(), std::optional<MapNumber>(12));
    QVERIFY(!Table(atlas)->currentIndex().isValid());
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Деревня(1) → деревня у реки(12): выход у (20, 30)")});
    atlas.findChild<QLineEdit*>(QStringLiteral("search"))->clear();
    // The row is back and has to become current again by itself; nothing selects it here.
    QCOMPARE(Table(atlas)->currentIndex(), RowOf(atlas, 12));

    // Opened again: read again, and the list waits for it.
    atlas.close();
    atlas.open();
    QCOMPARE(RouteTexts(atlas), QStringList{kStillReading});
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 10000);
    QCOMPARE(RouteTexts(atlas).size(), 1);
}

void TestAtlasWindow::activatingAStepTravelsThroughIt()
{
    MapSession session(world_->maps());
    AtlasWindow atlas(session);
    atlas.open();
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 10000);
    session.showMap(1);
    Select(atlas, 21);
    QListWidget* route = RouteList(atlas);
    QCOMPARE(route->count(), 2);

    // Each step enters its map as its exit would, whatever map is shown.
    DoubleClick(route->viewport(), route->visualItemRect(route->item(1)).center());
    // Row 1 is the exit from map 3 to map 21, taken although map 1 was shown, and the arrival
    // point is the one that exit gives.
    QCOMPARE(session.shownNumber(), std::optional<MapNumber>(21));
    QCOMPARE(session.shownMap().Arrival, std::optional<QPoint>(QPoint(5, 6)));
    // With map 21 shown the list holds just a message, so map 1 has to be shown again to bring the
    // two steps back.
    session.showMap(1);
    route->setCurrentRow(0);
    QTest::keyClick(route, Qt::Key_Return);
    QCOMPARE(session.shownNumber(), std::optional<MapNumber>(3));
    QCOMPARE(session.shownMap().Arrival, std::optional<QPoint>(QPoint(7, 8)));

    // A message is not a step.
    QSignalSpy shown(&session, &MapSession::mapShown);
    session.showMap(21);
    DoubleClick(route->viewport(), route->visualItemRect(route->item(0)).center());
    // The one signal comes from showMap(21) above; the double click on the message adds none.
    QCOMPARE(shown.size(), 1);
}

// A closed atlas neither finds routes nor reads item names for the maps
// loaded meanwhile; opened again, it shows the route from the map shown now.
void TestAtlasWindow::hiddenAtlasDoesNoWorkOnALoad()
{
    MapSession session(world_->maps());
    AtlasWindow atlas(session);
    atlas.open();
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 10000);
    session.showMap(1);
    Select(atlas, 21);
    const QStringList fromVillage = RouteTexts(atlas);
    QCOMPARE(fromVillage.size(), 2);

    atlas.close();
    session.showMap(3);
    // The session is at map 3 by now, yet the lines still start from map 1: the closed window did
    // not work them out again.
    QCOMPARE(RouteTexts(atlas), fromVillage);

    atlas.open();
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 10000);
    QCOMPARE(RouteTexts(atlas), QStringList{QStringLiteral("Замок(3) → Лес 12(21): выход у (10, 11)")});
}

// Held in the maps the catalogue does not list, as a slow share holds a
// read, with every listed map already in the table: closing stops the build
// without waiting for its thread, and the next opening starts over rather
// than adding to the rows it left.
void TestAtlasWindow::closingDuringABuildStopsIt()
{
    constexpr int kListed = 40;
    TestWorld world;
    // Each of these maps has an exit to map 500, which is not in the catalogue and so is left for
    // the UnlistedMaps phase, where the build is to be held.
    for (int n = 1; n <= kListed; ++n)
        world.addMap(MapNumber(n), {.Picture = GradientPicture(2, 2), .Exits = QList<ExitEntry>{Exit(1, 1, 500)}});
    world.addMap(500, {.Exits = QList<ExitEntry>{Exit(1, 1, 1)}}); // no picture: not listed

    // Shared by the test and the builder's thread, with Mutex guarding the three flags. Held: the
    // builder has reached the gate. Released: the test lets it go on. Left: its wait is over, by
    // release or by timeout.
    struct Gate {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Held = false;
        bool Released = false;
        bool Left = false;
    };
    const auto gate = std::make_shared<Gate>();
    // Takes the lock itself, so it must not be called where the mutex is already held.
    const auto held = [gate] {
        const std::lock_guard lock(gate->Mutex);
        return gate->Held;
    };
    MapSession session(world.maps());
    // Owns what it uses: the thread may outlive the test. Bounded, so that a
    // close that waits for the thread fails the test instead of hanging it.
    session.worldIndex().setBeforeStepForTesting([gate](WorldIndexPhase phase) {
        std::unique_lock lock(gate->Mutex);
        // The hook runs before steps of other phases too, and those pass. Held is never reset, so
        // the gate stops one step in all, and the second build below runs through.
        if (phase != WorldIndexPhase::UnlistedMaps || gate->Held)
            return;
        gate->Held = true;
        // Waiting gives up the mutex, which lets held() and the release below take it.
        gate->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->Released; });
        gate->Left = true;
    });
    AtlasWindow atlas(session);
    atlas.open();
    QVERIFY(atlas.builder().isBuilding());
    QVERIFY(atlas.findChild<QProgressBar*>(QStringLiteral("progress"))->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(held(), 10000);
    // The thread is held by now, but its rows may still be on their way to the table, so this
    // waits as well.
    QTRY_COMPARE(Table(atlas)->model()->rowCount(), kListed);

    atlas.close();
    QVERIFY(!atlas.builder().isBuilding());
    {
        // Left is read before Released is set, under one lock, so it can be true here only if the
        // 20 seconds ran out, which means close() was blocked. The braces end the lock, without
        // which the builder could not wake and finish.
        const std::lock_guard lock(gate->Mutex);
        QVERIFY2(!gate->Left, "closing waited for the thread");
        gate->Released = true;
        gate->Changed.notify_all();
    }
    // Let go, it stops at its next map.
    QTRY_COMPARE(IndexThreads(), 0);

    atlas.open();
    QTRY_VERIFY_WITH_TIMEOUT(Built(atlas), 20000);
    // Rows added to those of the stopped build would make 80.
    QCOMPARE(Table(atlas)->model()->rowCount(), kListed);
    QCOMPARE(IndexThreads(), 0);
}

void TestAtlasWindow::ctrlFOpensOneAtlas()
{
    WindowDriver window(world_->maps());
    // The atlas and the world index are made on first request, so opening the main window alone
    // must cause neither.
    QVERIFY(!window.windows.atlas()); // nothing read before it is asked for
    QVERIFY(!window.session.hasWorldIndex());
    // A shortcut works in the active window, and the atlas has the focus after it opens, so the
    // main window is activated before each Ctrl+F.
    window.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form));

    QTest::keyClick(&window.form, Qt::Key_F, Qt::ControlModifier);
    AtlasWindow* atlas = window.windows.atlas();
    QVERIFY(atlas && atlas->isVisible());
    QCOMPARE(atlas->windowTitle(), QStringLiteral("Атлас мира"));
    QTRY_VERIFY_WITH_TIMEOUT(Built(*atlas), 10000);

    window.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QTest::keyClick(&window.form, Qt::Key_F, Qt::ControlModifier);
    // The same object as before: the second Ctrl+F must reuse the atlas, not add another.
    QCOMPARE(window.windows.atlas(), atlas);

    // Closing the main window closes the atlas, and stops a build it had.
    atlas->close();
    // Opening it again starts a new build, so the main window is closed while one is running.
    window.windows.showAtlas();
    QVERIFY(atlas->isVisible() && atlas->builder().isBuilding());
    window.form.close();
    QVERIFY(!atlas->isVisible());
    QVERIFY(!atlas->builder().isBuilding());
    // The closing does not wait for the thread, so its end is waited for here.
    QTRY_COMPARE(IndexThreads(), 0);
}

void TestAtlasWindow::atlasActsOnTheMainWindow()
{
    WindowDriver window(world_->maps());
    window.session.showMap(1);
    window.windows.showAtlas();
    AtlasWindow* atlas = window.windows.atlas();
    QTRY_VERIFY_WITH_TIMEOUT(Built(*atlas), 10000);

    // A row shows its map with its list lines selected.
    Select(*atlas, 3);
    QCOMPARE(RouteTexts(*atlas).size(), 1); // from map 1, shown when the atlas opened
    QTest::keyClick(Table(*atlas), Qt::Key_Return);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(3));
    // Each pair is a list of the main window and the line that has to be current in it, one by
    // title and one by file name.
    for (const auto& [name, line] : {std::pair("List1", "Замок(3)"), std::pair("File1", "3.map.full")}) {
        const TextLineList* list = window.control<TextLineList>(name);
        QCOMPARE(list->line(list->currentRow()), QString::fromUtf8(line));
    }

    // The route follows: from map 3 to map 21 is one step now.
    Select(*atlas, 21);
    QCOMPARE(RouteTexts(*atlas), QStringList{QStringLiteral("Замок(3) → Лес 12(21): выход у (10, 11)")});
    // Shown through the session and not from the atlas, and the route still has to grow back to
    // two steps.
    window.session.showMap(1);
    QCOMPARE(RouteTexts(*atlas).size(), 2);

    // A step travels through its exit whatever map is shown: the last step
    // of the route from map 1, entered as its exit would enter it.
    QListWidget* route = RouteList(*atlas);
    // Row 1 is the exit from map 3 to map 21, while the main window shows map 1.
    route->setCurrentRow(1);
    QTest::keyClick(route, Qt::Key_Return);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(21));
    const QImage& canvas = window.form.canvas()->image();
    // The arrival point is (5, 6), so this reads (7, 6), (8, 6) and (9, 6), where its red mark has
    // to be drawn. Map 21 is 10 pixels wide, so x = 9 is its last column.
    for (int r : {2, 3, 4})
        QCOMPARE(canvas.pixel(5 + r, 6), qRgb(255, 0, 0));
    QCOMPARE(RouteTexts(*atlas), QStringList{QStringLiteral("Эта карта уже открыта в главном окне.")});
}

// Creates the QApplication that widgets need, unlike the guiless variant.
QTEST_MAIN(TestAtlasWindow)
#include "test_atlas_window.moc"
