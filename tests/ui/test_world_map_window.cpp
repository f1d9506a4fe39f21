#include "data/world_index_builder.h"
#include "graph/layout_cache.h"
#include "tests/support/land_graph_world.h"
#include "tests/support/process_census.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/map_session.h"
#include "ui/session_windows.h"
#include "ui/text_line_list.h"
#include "ui/world_map_view.h"
#include "ui/world_map_window.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace mapview;

namespace {

// 1 Деревня -> 2 Поле -> 3 Замок -> 4 Лес -> 5 Пещера, a chain both ways
// between 1 and 2, and 6 Остров off map 1 one way.
void WriteChainWorld(const TestWorld& world)
{
    const auto add = [&](MapNumber n, const char* title, QList<ExitEntry> exits) {
        world.addMap(n, {.Picture = GradientPicture(40 + n, 30), .Title = QString::fromUtf8(title), .Exits = exits});
    };
    add(1, "Деревня", {Exit(5, 5, 2), Exit(9, 9, 6)});
    add(2, "Поле", {Exit(5, 5, 3), Exit(6, 6, 1)});
    add(3, "Замок", {Exit(5, 5, 4)});
    add(4, "Лес", {Exit(5, 5, 5)});
    add(5, "Пещера", {});
    add(6, "Остров", {});
}

QList<MapNumber> NodesOf(const WorldMapWindow& window)
{
    QList<MapNumber> maps;
    for (const GraphLayout::Node& node : window.view()->layout().Nodes)
        maps.append(node.Map);
    return maps;
}

bool Settled(const WorldMapWindow& window)
{
    return !window.isBusy() && window.view()->hasGraph();
}

// Whole worlds laid out by earlier cases are kept: a case that needs the
// child to run forgets them first.
void ForgetKeptLayouts()
{
    QDir(LayoutCache::DefaultFolder()).removeRecursively();
}

} // namespace

class TestWorldMapWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void ctrlGOpensOneWindowEscapeAndMainClose();
    void neighbourhood_data();
    void neighbourhood();
    void followsLoads();
    void clickingANodeShowsItsMap();
    void search_data();
    void search();
    void hoverHighlightsTheRoute();
    void wholeWorldFromTheChildProcess();
    void closingDuringAWholeWorldLayoutKillsIt();
    void endingDuringBackgroundWorkLeavesNothing_data();
    void endingDuringBackgroundWorkLeavesNothing();
    void landsShowTheirTerrainWhenClicked();

private:
    // Opens the world map of a driver showing map 1, laid out.
    WorldMapWindow& openOn(WindowDriver& driver, MapNumber shown = 1);

    std::unique_ptr<TestWorld> world_;
    // Kept layouts and thumbnails go here, not to the user's cache.
    QTemporaryDir cache_;
};

void TestWorldMapWindow::initTestCase()
{
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
    world_ = std::make_unique<TestWorld>();
    WriteChainWorld(*world_);
}

WorldMapWindow& TestWorldMapWindow::openOn(WindowDriver& driver, MapNumber shown)
{
    driver.session.showMap(shown);
    driver.windows.showWorldMap();
    WorldMapWindow& window = *driver.windows.worldMap();
    window.setLayoutProgram(QStringLiteral(MAPVIEWER_PROGRAM));
    return window;
}

void TestWorldMapWindow::ctrlGOpensOneWindowEscapeAndMainClose()
{
    WindowDriver driver(world_->maps());
    QVERIFY(!driver.windows.worldMap());
    QTest::keyClick(&driver.form, Qt::Key_G, Qt::ControlModifier);
    WorldMapWindow* window = driver.windows.worldMap();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), QStringLiteral("Карта мира"));
    QCOMPARE(QApplication::focusWidget(), window->findChild<QLineEdit*>(QStringLiteral("search")));

    // From the world map itself: the same window, not a second one.
    QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(driver.windows.worldMap(), window);
    QVERIFY(window->isVisible());

    // Ctrl+L brings the focus back to the search field.
    window->view()->setFocus();
    QTest::keyClick(window->view(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), window->findChild<QLineEdit*>(QStringLiteral("search")));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window->isVisible());

    driver.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&driver.form));
    QTest::keyClick(&driver.form, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(window->isVisible());
    driver.form.close();
    QVERIFY(!window->isVisible());
}

void TestWorldMapWindow::neighbourhood_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QList<MapNumber>>("maps");
    QTest::newRow("radius 1") << 1 << 1 << QList<MapNumber>{1, 2, 6};
    QTest::newRow("radius 2") << 1 << 2 << QList<MapNumber>{1, 2, 3, 6};
    // Directions are ignored: 6 is reached back against its one-way exit.
    QTest::newRow("against exits") << 6 << 2 << QList<MapNumber>{1, 2, 6};
    QTest::newRow("radius 5, the end of the chain") << 5 << 5 << QList<MapNumber>{1, 2, 3, 4, 5, 6};
}

void TestWorldMapWindow::neighbourhood()
{
    QFETCH(int, shown);
    QFETCH(int, radius);
    QFETCH(QList<MapNumber>, maps);
    WindowDriver driver(world_->maps());
    WorldMapWindow& window = openOn(driver, MapNumber(shown));
    window.setRadius(radius);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && window.view()->layout().nodeIndex(MapNumber(shown)) >= 0, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(NodesOf(window), maps, 10000);
    QVERIFY(window.findChild<QProgressBar*>(QStringLiteral("busy"))->isHidden());

    // The shown map is in sight, in the middle unless the drawing ends there.
    const WorldMapView& view = *window.view();
    const QPoint at = *view.nodeOnScreen(MapNumber(shown));
    QVERIFY(view.viewport()->rect().contains(at));
    const auto centredAlong = [](int at, int middle, const QScrollBar* bar) {
        return std::abs(at - middle) <= 1 || bar->value() == bar->minimum() || bar->value() == bar->maximum();
    };
    QVERIFY(centredAlong(at.x(), view.viewport()->width() / 2, view.horizontalScrollBar()));
    QVERIFY(centredAlong(at.y(), view.viewport()->height() / 2, view.verticalScrollBar()));
}

void TestWorldMapWindow::followsLoads()
{
    WindowDriver driver(world_->maps());
    WorldMapWindow& window = openOn(driver);
    window.setRadius(1);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && NodesOf(window) == (QList<MapNumber>{1, 2, 6}), 10000);
    const int layouts = window.layoutsShown();

    driver.session.showMap(4);
    QTRY_VERIFY_WITH_TIMEOUT(window.layoutsShown() > layouts && Settled(window), 10000);
    QCOMPARE(NodesOf(window), (QList<MapNumber>{3, 4, 5}));

    // A load while closed is laid out when the window opens again.
    window.close();
    driver.session.showMap(2);
    driver.windows.showWorldMap();
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && NodesOf(window) == (QList<MapNumber>{1, 2, 3}), 10000);
}

void TestWorldMapWindow::clickingANodeShowsItsMap()
{
    WindowDriver driver(world_->maps());
    WorldMapWindow& window = openOn(driver);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && window.view()->layout().nodeIndex(3) >= 0, 10000);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* viewport = window.view()->viewport();
    const QPoint at = viewport->mapTo(&window, *window.view()->nodeOnScreen(3));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(3));
    const TextLineList* list1 = driver.control<TextLineList>("List1");
    const QString line = list1->line(list1->currentRow());
    QVERIFY2(line.contains(QStringLiteral("Замок")), qPrintable(line));

    // A drag pans and shows nothing.
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && window.view()->layout().nodeIndex(1) >= 0, 10000);
    const QPoint from = viewport->mapTo(&window, *window.view()->nodeOnScreen(1));
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, from);
    QTest::mouseMove(window.windowHandle(), from + QPoint(30, 30));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, from + QPoint(30, 30));
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(3));

    // The zoom shows beside the status line, as in the whole-map window.
    const auto* zoom = window.findChild<QLabel*>(QStringLiteral("zoom"));
    QVERIFY(zoom);
    QTest::keyClick(window.view(), Qt::Key_Minus);
    QCOMPARE(zoom->text(), ZoomText(window.view()->zoom()));
}

void TestWorldMapWindow::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("found");
    QTest::newRow("title") << "Лес" << 4;
    QTest::newRow("title, any case") << "ПЕЩЕРА" << 5;
    QTest::newRow("part of a title") << "остр" << 6;
    QTest::newRow("number") << "3" << 3;
    QTest::newRow("no such map") << "болото" << 0;
}

void TestWorldMapWindow::search()
{
    QFETCH(QString, text);
    QFETCH(int, found);
    WindowDriver driver(world_->maps());
    WorldMapWindow& window = openOn(driver);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window), 10000);
    auto* search = window.findChild<QLineEdit*>(QStringLiteral("search"));
    search->setText(text);
    QTest::keyClick(search, Qt::Key_Return);
    if (found == 0) {
        QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(1));
        QVERIFY(window.status().contains(text));
        return;
    }
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(MapNumber(found)));
    QCOMPARE(window.view()->selected(), std::optional<MapNumber>(MapNumber(found)));
    // The neighbourhood moves there.
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && window.view()->layout().nodeIndex(MapNumber(found)) >= 0, 10000);
}

void TestWorldMapWindow::hoverHighlightsTheRoute()
{
    WindowDriver driver(world_->maps());
    WorldMapWindow& window = openOn(driver);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && window.view()->layout().nodeIndex(3) >= 0, 10000);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint at = window.view()->viewport()->mapTo(&window, *window.view()->nodeOnScreen(3));
    QTest::mouseMove(window.windowHandle(), at);
    QTRY_COMPARE(window.view()->route(), (QList<MapNumber>{1, 2, 3}));
    QTest::mouseMove(window.windowHandle(), QPoint(1, 1));
    QTRY_VERIFY(window.view()->route().isEmpty());
}

void TestWorldMapWindow::wholeWorldFromTheChildProcess()
{
    WindowDriver driver(world_->maps());
    ForgetKeptLayouts();
    WorldMapWindow& window = openOn(driver);
    window.setScope(WorldMapWindow::Scope::WholeWorld);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && NodesOf(window).size() == 6, 20000);
    QCOMPARE(NodesOf(window), (QList<MapNumber>{1, 2, 3, 4, 5, 6}));
    QVERIFY2(window.status().contains(QStringLiteral("разложен за")), qPrintable(window.status()));
    QVERIFY2(!window.status().contains(QStringLiteral("сохранённая")), qPrintable(window.status()));
    QCOMPARE(window.layoutProcessId(), 0);
    const GraphLayout first = window.view()->layout();

    // Opened again: the kept layout, with no child at all.
    window.close();
    window.view()->clear();
    window.setLayoutProgram(QStringLiteral("/nonexistent/layout-program"));
    driver.windows.showWorldMap();
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && NodesOf(window).size() == 6, 20000);
    QVERIFY2(window.status().contains(QStringLiteral("сохранённая")), qPrintable(window.status()));
    for (qsizetype i = 0; i < first.Nodes.size(); ++i)
        QCOMPARE(window.view()->layout().Nodes[i].Centre.toPoint(), first.Nodes[i].Centre.toPoint());
}

void TestWorldMapWindow::closingDuringAWholeWorldLayoutKillsIt()
{
    ForgetKeptLayouts();
    WindowDriver driver(world_->maps());
    WorldMapWindow& window = openOn(driver);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window), 10000);
    // A program that never answers stands for a layout that runs long.
    QTemporaryDir folder;
    const QString slow = folder.filePath(QStringLiteral("slow-layout"));
    WriteFileBytes(slow, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::ExeOwner);
    window.setLayoutProgram(slow);
    window.setScope(WorldMapWindow::Scope::WholeWorld);
    QTRY_VERIFY(window.layoutProcessId() != 0);
    const qint64 pid = window.layoutProcessId();
    // Killed and reaped, long before the program would have ended by itself;
    // a zombie left unreaped is still our child.
    const auto gone = [](qint64 child) { return ProcessGone(child) && !ChildrenOfThisProcess().contains(child); };
    window.close();
    QCOMPARE(window.layoutProcessId(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(gone(pid), 5000);

    // Back to the neighbourhood kills it too.
    window.setLayoutProgram(slow);
    driver.windows.showWorldMap();
    QTRY_VERIFY(window.layoutProcessId() != 0);
    const qint64 second = window.layoutProcessId();
    window.setScope(WorldMapWindow::Scope::Neighbours);
    QTRY_VERIFY_WITH_TIMEOUT(gone(second), 5000);
}

void TestWorldMapWindow::endingDuringBackgroundWorkLeavesNothing_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("index build") << "index";
    QTest::newRow("neighbourhood layout") << "neighbourhood";
    QTest::newRow("whole-world layout child") << "whole world";
}

// The session and its windows destroyed, as the program's end destroys
// them, while each kind of work runs: no child process and no thread is
// left once they are gone.
void TestWorldMapWindow::endingDuringBackgroundWorkLeavesNothing()
{
    QFETCH(QString, work);
    ForgetKeptLayouts();
    WorldIndexBuilder::joinCancelledBuilds();
    // Qt scales pictures on its global pool and keeps the threads idle a
    // while; that pool is none of ours, and its threads are let go here.
    QThreadPool::globalInstance()->waitForDone();
    const QStringList threadsBefore = ThreadNames();
    QCOMPARE(ChildrenOfThisProcess(), QList<qint64>());
    QTemporaryDir folder;
    const QString slow = folder.filePath(QStringLiteral("slow-layout"));
    WriteFileBytes(slow, "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::ExeOwner);
    // A read that takes long: the build sits in a step until let go. Shared
    // with the thread, which may outlive a failed test; bounded, so that an
    // ending that waits for the thread fails instead of hanging.
    struct Gate {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool InStep = false;
        bool LetGo = false;
        bool Left = false;
    };
    const auto gate = std::make_shared<Gate>();

    auto driver = std::make_unique<WindowDriver>(world_->maps());
    if (work == QLatin1String("index")) {
        driver->session.worldIndex().setBeforeStepForTesting([gate](WorldIndexPhase) {
            std::unique_lock lock(gate->Mutex);
            gate->InStep = true;
            gate->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->LetGo; });
            gate->Left = true;
        });
        openOn(*driver);
        QTRY_VERIFY([&] {
            const std::lock_guard lock(gate->Mutex);
            return gate->InStep;
        }());
    } else {
        WorldMapWindow& window = openOn(*driver);
        QTRY_VERIFY_WITH_TIMEOUT(Settled(window), 10000);
        if (work == QLatin1String("neighbourhood")) {
            driver->session.showMap(2);
            QVERIFY(window.isBusy());
        } else {
            window.setLayoutProgram(slow);
            window.setScope(WorldMapWindow::Scope::WholeWorld);
            QTRY_VERIFY(window.layoutProcessId() != 0);
        }
    }
    driver.reset();
    // Nothing of it runs on Qt's shared pool either. Qt's own smooth scaling
    // of a picture just painted spreads over that pool and its threads count
    // as active for a moment after the call returns, so this waits a little;
    // work of ours there would hold a thread far longer.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 2000);
    {
        const std::lock_guard lock(gate->Mutex);
        QVERIFY2(!gate->Left, "the ending waited for the thread");
        gate->LetGo = true;
        gate->Changed.notify_all();
    }
    WorldIndexBuilder::joinCancelledBuilds();

    QCOMPARE(ChildrenOfThisProcess(), QList<qint64>());
    QThreadPool::globalInstance()->waitForDone();
    // A joined thread leaves the task list as the kernel lets it go.
    QTRY_VERIFY2_WITH_TIMEOUT(NoThreadBeyond(threadsBefore), qPrintable(ThreadNames().join(u',')), 2000);
}

void TestWorldMapWindow::landsShowTheirTerrainWhenClicked()
{
    TestWorld lands;
    WriteLandWorld(lands, QStringLiteral("Болото"));
    WindowDriver driver(lands.maps());
    WorldMapWindow& window = openOn(driver);
    auto* pages = window.findChild<QStackedWidget*>(QStringLiteral("pages"));
    window.setRadius(1);
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && NodesOf(window) == (QList<MapNumber>{1, 2, 3, 5}), 10000);
    // A neighbourhood on its way when the lands are asked for.
    driver.session.showMap(6);
    QVERIFY(window.isBusy());
    window.setScope(WorldMapWindow::Scope::Lands);
    QCOMPARE(pages->currentWidget(), window.landView());
    WorldMapView& view = *window.landView();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isBusy() && view.hasGraph(), 10000);
    QList<MapNumber> shown;
    for (const GraphLayout::Node& node : view.layout().Nodes)
        shown.append(node.Map);
    QCOMPARE(shown, (QList<MapNumber>{1, 3, 5, 6}));
    // A land is named by its largest map (4, 50 x 60, over 3's 40 x 40).
    const int land3 = view.layout().nodeIndex(3);
    const QString tip = view.nodeTooltip(land3);
    QVERIFY2(tip.contains(QStringLiteral("Болото")) && tip.contains(QStringLiteral("Карт: 2")), qPrintable(tip));

    // Back to the neighbours: the one the lands replaced is laid out now.
    window.setScope(WorldMapWindow::Scope::Neighbours);
    QCOMPARE(pages->currentWidget(), window.view());
    QTRY_VERIFY_WITH_TIMEOUT(Settled(window) && NodesOf(window) == (QList<MapNumber>{5, 6}), 10000);
    window.setScope(WorldMapWindow::Scope::Lands);
    QVERIFY(view.hasGraph());
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QPoint at = view.viewport()->mapTo(&window, *view.nodeOnScreen(3));
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(driver.session.shownNumber(), std::optional<MapNumber>(4));
    QCOMPARE(window.scope(), WorldMapWindow::Scope::Terrain);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("terrainPage"));
    // The terrain page asks nothing of the graph's work.
    QVERIFY(!window.isBusy());
    QCOMPARE(window.layoutProcessId(), 0);

    // Back to the lands: laid out already.
    const int layouts = window.layoutsShown();
    window.setScope(WorldMapWindow::Scope::Lands);
    QVERIFY(!window.isBusy());
    QCOMPARE(window.layoutsShown(), layouts);
}

QTEST_MAIN(TestWorldMapWindow)
#include "test_world_map_window.moc"
