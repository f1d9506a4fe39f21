/*
 * Drives the windows of one map session as a player does, by keys, mouse buttons and context
 * menus, and checks what the session and the other windows then show. Each test writes a world of
 * its own and builds a WindowDriver on that world's maps, so no history, route or open window
 * passes from one test to the next. Input goes in at a window or viewport, and the result is read
 * back from the driver's session, from widget state or from drawn pixels. Windows have to be shown
 * through the driver before their accessors are used.
 */
#include "scene/marker_index.h"
#include "scene/route_ring.h"
#include "tests/support/test_world.h"
#include "tests/ui/route_world.h"
#include "tests/ui/window_driver.h"
#include "ui/atlas_window.h"
#include "ui/route_status.h"
#include "ui/search_model.h"
#include "ui/search_window.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"
#include "ui/world_map_view.h"
#include "ui/world_map_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace mapview;

namespace {

enum class Window { Main, WholeMap, Atlas, Search };

// The show call comes before the accessor because a window not yet shown has none: later tests
// find wholeMap() and atlas() null at that stage. The main window is a member of the driver, so
// its pointer is good only while the driver lives.
QWidget* Open(WindowDriver& driver, Window which)
{
    switch (which) {
    case Window::Main:
        return &driver.form;
    case Window::WholeMap:
        driver.windows.showWholeMap();
        return driver.windows.wholeMap();
    case Window::Atlas:
        driver.windows.showAtlas();
        return driver.windows.atlas();
    case Window::Search:
        driver.windows.showSearch();
        return driver.windows.search();
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new Window gets no case.
    return nullptr;
}

// Whether an image holds a pixel of the route ring's colour within area.
bool HasRingPixel(const QImage& image, QRect area)
{
    // Clipping keeps pixel() within the image. An area wholly outside becomes an empty rectangle,
    // whose bottom lies above its top, so the loops do not run and the answer is false.
    const QRect inside = area.intersected(image.rect());
    // bottom() and right() are the last row and column inside the rectangle, hence <=: ten rows
    // from y 0 have their bottom at 9.
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            // The match is exact, so a pixel where the ring is blended with the picture does not
            // count, and a single unmixed one is enough.
            if (image.pixel(x, y) == kRouteRingColour)
                return true;
        }
    }
    return false;
}

// Opens the context menu a player's right click at a point of target opens,
// hands it to act and closes it; whether a menu opened.
bool WithContextMenu(QWidget* target, QPoint at, const std::function<void(QMenu&)>& act)
{
    // The timer's lambda holds a share of the flag, so writing to it stays valid even if the
    // lambda runs after this function has returned.
    auto opened = std::make_shared<bool>(false);
    // The menu runs a loop of its own: it is acted on from inside that loop.
    QTimer::singleShot(0, target, [opened, act] {
        // With no popup open, or one that is not a menu, the cast gives null and opened stays
        // false.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            *opened = true;
            // A QVERIFY that fails inside act returns from act alone, so the menu is still closed
            // and its loop can end.
            act(*menu);
            menu->close();
        }
    });
    // The timer is set before the event goes out, because sendEvent returns only when the handler
    // is done, and a handler that runs the menu's loop is not done until the menu closes.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &event);
    QCoreApplication::processEvents(); // the timer of a menu that did not open
    return *opened;
}

// The whole text has to match, and the first match wins. The result is null when there is none, so
// callers check it before use.
QAction* ActionNamed(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the rows for the test of the same name.
class TestSessionWindows : public QObject {
    Q_OBJECT

private slots:
    void backAndForwardInEveryWindow_data();
    void backAndForwardInEveryWindow();
    void everyContextMenuListsTheWindowsWithTheirShortcuts_data();
    void everyContextMenuListsTheWindowsWithTheirShortcuts();
    void atlasLeadsToARow();
    void worldMapLeadsToANode();
    void searchLeadsToAResult();
    void routeShownAndStoppedInTheViews();
    void wholeMapOpenedAfterARevealShowsIt();
    void oneWindowPerView();
};

// Crosses the windows with both kinds of input, which gives eight rows with names such as "atlas,
// mouse buttons".
void TestSessionWindows::backAndForwardInEveryWindow_data()
{
    QTest::addColumn<Window>("window");
    QTest::addColumn<bool>("mouse");
    const struct {
        const char* name;
        Window window;
    } windows[] = {{"main", Window::Main},
                   {"whole map", Window::WholeMap},
                   {"atlas", Window::Atlas},
                   {"search", Window::Search}};
    for (const auto& row : windows) {
        QTest::addRow("%s, keys", row.name) << row.window << false;
        QTest::addRow("%s, mouse buttons", row.name) << row.window << true;
    }
}

void TestSessionWindows::backAndForwardInEveryWindow()
{
    QFETCH(Window, window);
    QFETCH(bool, mouse);
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.session.showMap(1);
    // The history now holds two entries: map 1, and the map its exit 1 leads to, which the forward
    // step below finds to be map 2.
    driver.session.travelThrough(1);
    QWidget* shown = Open(driver, window);
    shown->activateWindow();
    // Key presses reach a window's shortcuts only while it is active, so the test waits for that
    // before the first step.
    QVERIFY(QTest::qWaitForWindowActive(shown));
    const auto go = [&](bool back) {
        if (mouse) {
            // Sent to the native window and not to the widget, so that the click passes through
            // Qt's own dispatch to whichever child lies under the middle.
            QTest::mouseClick(shown->windowHandle(), back ? Qt::BackButton : Qt::ForwardButton, {},
                              QPoint(shown->width() / 2, shown->height() / 2));
        } else {
            QTest::keySequence(shown->windowHandle(), back ? QKeySequence::Back : QKeySequence::Forward);
        }
    };
    go(true);
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(1));
    // The cause tells a step through the history from a fresh load of the same map.
    QCOMPARE(driver.session.shownCause(), MapSession::Cause::History);
    QVERIFY(!driver.windows.backAction()->isEnabled());
    go(true); // nothing behind the first map
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(1));
    go(false);
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(2));
    // The arrival point comes back with the map, although this time it was reached through the
    // history and not through the exit.
    QCOMPARE(driver.session.shownMap().Arrival, std::optional<QPoint>(QPoint(5, 5)));
    QVERIFY(!driver.windows.forwardAction()->isEnabled());
}

// The main window has no row, since its canvas supplies the actions the other menus are compared
// with.
void TestSessionWindows::everyContextMenuListsTheWindowsWithTheirShortcuts_data()
{
    QTest::addColumn<Window>("window");
    QTest::newRow("whole map") << Window::WholeMap;
    QTest::newRow("atlas") << Window::Atlas;
    QTest::newRow("search") << Window::Search;
}

void TestSessionWindows::everyContextMenuListsTheWindowsWithTheirShortcuts()
{
    QFETCH(Window, window);
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.session.showMap(1);
    QWidget* shown = Open(driver, window);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    // A right click on a scrolling view lands on its viewport, so the event goes there.
    QWidget* target = window == Window::WholeMap ? driver.windows.wholeMap()->view()->viewport()
                                                 : shown->findChild<QTableView*>()->viewport();
    // The same actions as the canvas's menu in the main window, so that the
    // shortcut shows beside each. Looked at while the menu is open: the
    // menu's own actions go with it.
    const QList<QAction*> canvas = driver.form.canvas()->actions();
    QStringList missing;
    QVERIFY(WithContextMenu(target, QPoint(2, 2), [&](QMenu& menu) {
        for (const QString& title :
             {QStringLiteral("Вся карта"), QStringLiteral("Атлас мира"), QStringLiteral("Поиск по миру"),
              QStringLiteral("Карта мира"), QStringLiteral("Назад"), QStringLiteral("Вперёд")}) {
            QAction* action = ActionNamed(menu.actions(), title);
            // contains() compares pointers: another action with the same text and shortcut would
            // still be listed as missing.
            if (!action || action->shortcut().isEmpty() || !canvas.contains(action))
                missing.append(title);
        }
    }));
    QCOMPARE(missing, QStringList());
}

void TestSessionWindows::atlasLeadsToARow()
{
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.session.showMap(1);
    driver.windows.showAtlas();
    AtlasWindow& atlas = *driver.windows.atlas();
    QVERIFY(QTest::qWaitForWindowExposed(&atlas));
    // The index is built while the event loop runs, so the rows are looked at only once an index
    // is there and no build is under way.
    QTRY_VERIFY_WITH_TIMEOUT(atlas.builder().hasIndex() && !atlas.builder().isBuilding(), 10000);
    auto* table = atlas.findChild<QTableView*>(QStringLiteral("maps"));
    // Sorted by number: map 3 is the third row.
    const QModelIndex row = table->model()->index(2, 0);
    // Pins the order the test relies on, so that a change of sorting fails here and not at the
    // route's target.
    QCOMPARE(row.data(Qt::DisplayRole).toInt(), 3);
    // visualRect() answers in viewport coordinates, which is why the menu is asked of the viewport
    // and not of the table.
    const QPoint at = table->visualRect(row).center();
    QVERIFY(WithContextMenu(table->viewport(), at, [](QMenu& menu) {
        QAction* lead = ActionNamed(menu.actions(), QStringLiteral("Вести сюда"));
        // On a null or disabled action this leaves the lambda, so trigger() is not reached.
        QVERIFY(lead && lead->isEnabled());
        lead->trigger();
    }));
    QCOMPARE(driver.session.routeTarget(), std::optional<MapNumber>(3));
    // The shown map's own row leads nowhere.
    const QPoint own = table->visualRect(table->model()->index(0, 0)).center();
    QVERIFY(WithContextMenu(table->viewport(), own, [](QMenu& menu) {
        QAction* lead = ActionNamed(menu.actions(), QStringLiteral("Вести сюда"));
        QVERIFY(lead && !lead->isEnabled());
    }));
}

void TestSessionWindows::worldMapLeadsToANode()
{
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.session.showMap(1);
    driver.windows.showWorldMap();
    WorldMapWindow& window = *driver.windows.worldMap();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The node's place is part of the wait because the next line dereferences it.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy() && window.view()->hasGraph() && window.view()->nodeOnScreen(2), 10000);
    const QPoint at = *window.view()->nodeOnScreen(2);
    QVERIFY(WithContextMenu(window.view()->viewport(), at, [](QMenu& menu) {
        QAction* lead = ActionNamed(menu.actions(), QStringLiteral("Вести сюда"));
        QVERIFY(lead && lead->isEnabled());
        QVERIFY(ActionNamed(menu.actions(), QStringLiteral("Атлас мира")));
        lead->trigger();
    }));
    QCOMPARE(driver.session.routeTarget(), std::optional<MapNumber>(2));
    // The target alone could be stored without a route. The step shows that one was found from map
    // 1, through its exit 1.
    QCOMPARE(driver.session.nextRouteStep()->Exit, 1);
}

void TestSessionWindows::searchLeadsToAResult()
{
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.session.showMap(1);
    driver.windows.showSearch();
    SearchWindow& search = *driver.windows.search();
    QVERIFY(QTest::qWaitForWindowExposed(&search));
    search.findChild<QComboBox*>(QStringLiteral("subject"))->setCurrentIndex(1); // exits
    QTRY_VERIFY_WITH_TIMEOUT(search.builder().hasIndex() && search.results().resultCount() > 0, 10000);
    // The nearest first: map 1's own exits, then the others'.
    int row = 0;
    // The bound is tested first, so hit() is not asked for a row past the last.
    while (row < search.results().resultCount() && search.results().hit(row).Map == 1)
        ++row;
    // Had all results been on map 1, row would now equal the count and the next line would read
    // past the end.
    QVERIFY(row < search.results().resultCount());
    const MapNumber target = search.results().hit(row).Map;
    const QPoint at = search.table()->visualRect(search.table()->model()->index(row, 0)).center();
    QVERIFY(WithContextMenu(search.table()->viewport(), at, [](QMenu& menu) {
        QAction* lead = ActionNamed(menu.actions(), QStringLiteral("Вести сюда"));
        QVERIFY(lead && lead->isEnabled());
        lead->trigger();
    }));
    QCOMPARE(driver.session.routeTarget(), std::optional<MapNumber>(target));
}

void TestSessionWindows::routeShownAndStoppedInTheViews()
{
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.session.worldIndex().start();
    // With the index ready before followRoute(), the ring and the status can be checked straight
    // after the call, without waiting.
    QTRY_VERIFY_WITH_TIMEOUT(driver.session.worldIndex().hasIndex(), 10000);
    driver.session.showMap(1);
    driver.windows.showWholeMap();
    WholeMapWindow& whole = *driver.windows.wholeMap();
    QVERIFY(QTest::qWaitForWindowExposed(&whole));
    auto* status = whole.findChild<RouteStatus*>();
    QVERIFY(status && status->isHidden());

    driver.session.followRoute(3);
    // Map 1's first exit, at (10, 10), is the one to take: ringed on the
    // canvas and in the whole map, and nowhere else.
    const QRect first = RouteRingBounds(ExitMarkerArea(Exit(10, 10, 2)));
    const QRect second = RouteRingBounds(ExitMarkerArea(Exit(30, 10, 6)));
    QVERIFY(HasRingPixel(driver.canvasOnScreen(), first));
    // The exits are only 20 pixels apart, so the two bounds may overlap. Half a ring's width is
    // cut from the left of the second, to keep the first ring's pixels out of the search.
    QVERIFY(!HasRingPixel(driver.canvasOnScreen(), second.adjusted(first.width() / 2, 0, 0, 0)));
    whole.view()->viewport()->repaint();
    // RGB32 makes the pixels opaque for the exact colour match. The map's own coordinates are used
    // on the grab unchanged, which takes map and viewport pixels to coincide.
    const QImage onScreen = whole.view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(HasRingPixel(onScreen, first));
    QVERIFY(status->isVisible());
    QVERIFY2(status->text()->text().contains(QStringLiteral("Поле")), qPrintable(status->text()->text()));
    // The level text belongs to the next step. Its absence here is what gives the check after the
    // exit is taken its meaning.
    QVERIFY2(status->text()->text().contains(QStringLiteral("<20lvl")) == false, qPrintable(status->text()->text()));
    // The main window's fixed layout has no status line: the canvas's menu
    // holds the route's line and the way to drop it.
    QAction* line = nullptr;
    // Found by the next map's name, since the line's text depends on the route. The pointer is
    // kept to see the same action hidden once the route is stopped.
    for (QAction* action : driver.form.canvas()->actions()) {
        if (action->text().contains(QStringLiteral("Поле")))
            line = action;
    }
    QVERIFY(line && line->isVisible());

    // Along the route the ring moves to the next map's exit.
    driver.session.travelThrough(1);
    // The same bounds serve again: on the map arrived at, the exit to take is ringed at the same
    // place.
    QVERIFY(HasRingPixel(driver.canvasOnScreen(), first));
    QVERIFY2(status->text()->text().contains(QStringLiteral("<20lvl")), qPrintable(status->text()->text()));

    QTest::mouseClick(status->stopButton(), Qt::LeftButton);
    QCOMPARE(driver.session.routeTarget(), std::nullopt);
    QVERIFY(status->isHidden());
    QVERIFY(!line->isVisible());
    QVERIFY(!HasRingPixel(driver.canvasOnScreen(), first));

    // A route lost is said there, with nothing left to stop.
    driver.session.showMap(1);
    driver.session.followRoute(3);
    // Exit 3 is not the one the route takes from map 1, so following it loses the route.
    driver.session.travelThrough(3);
    QVERIFY(status->isVisible());
    QVERIFY(status->stopButton()->isHidden());
    QVERIFY2(status->text()->text().contains(QStringLiteral("потерян")), qPrintable(status->text()->text()));
}

void TestSessionWindows::wholeMapOpenedAfterARevealShowsIt()
{
    TestWorld world;
    // Markers are numbered from one, so monster(1) is the one at (1500, 1100), in the far corner
    // of a 1600 x 1200 picture, and not the one at (20, 20).
    world.addMap(1,
                 {.Picture = GradientPicture(1600, 1200),
                  .Monsters = QList<MonsterEntry>{Monster(0, 1500, 1100), Monster(0, 20, 20)}});
    WindowDriver driver(world.maps());
    driver.session.showMap(1);
    driver.session.revealMarker(MarkerHit::monster(1));
    // No view existed to hear of the reveal, so the window has to learn of it from the session
    // when it opens.
    QCOMPARE(driver.windows.wholeMap(), nullptr);

    driver.windows.showWholeMap();
    WholeMapView* view = driver.windows.wholeMap()->view();
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QCOMPARE(view->revealed(), MarkerHit::monster(1));
    // In sight, whatever the zoom the window opened at.
    QVERIFY(view->viewport()->rect().contains(view->toViewport(QPointF(1505, 1105))));

    // Closed and opened on the next map, nothing is revealed.
    driver.windows.wholeMap()->close();
    // The reload happens while the window is closed. The view pointer is used again afterwards, so
    // closing must hide the window and not delete it.
    driver.session.reloadShownMap();
    driver.windows.showWholeMap();
    QCOMPARE(view->revealed(), MarkerHit());
}

void TestSessionWindows::oneWindowPerView()
{
    TestWorld world;
    WriteRouteWorld(world);
    WindowDriver driver(world.maps());
    driver.windows.showSearch();
    SearchWindow* search = driver.windows.search();
    driver.windows.showSearch();
    QCOMPARE(driver.windows.search(), search);
    QCOMPARE(driver.windows.window<SearchWindow>(), search);
    // Showing one window makes no other.
    QCOMPARE(driver.windows.atlas(), nullptr);
    // Closing the main window closes every other.
    driver.windows.showAtlas();
    // Seen open first, so that finding it hidden later is due to the main window's closing.
    QVERIFY(driver.windows.atlas()->isVisible());
    driver.form.close();
    QVERIFY(!search->isVisible());
    QVERIFY(!driver.windows.atlas()->isVisible());
}

// Widgets need the QApplication this macro creates. The moc file is included below because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSessionWindows)
#include "test_session_windows.moc"
