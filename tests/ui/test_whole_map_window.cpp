/*
 * Tests the whole-map window together with the main window and the session both of them follow.
 * Each test writes a small world of maps to disk, opens it through WindowDriver, and drives the
 * second window through the WholeMap helper, mostly with keys and mouse events sent to the native
 * window so that Qt routes them as usual. Maps are changed from the lists, by clicking exits or
 * directly on the session; results are read back from labels, titles, zoom, scroll bars and pixels
 * of the rendering. Coordinates come in three kinds, map pixels, viewport points and window
 * points, and the helper converts between them.
 */
#include "scene/hover_texts.h"
#include "scene/map_export.h"
#include "scene/map_rendering.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/atlas_window.h"
#include "ui/text_line_list.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>

using namespace mapview;

namespace {

// The colours looked for in renderings: red for the arrival ring, magenta for exit squares.
// QImage::pixel() gives opaque pixels an alpha of 0xff, so the constants need it too.
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kMagenta = 0xffff00ff;

// The castle is larger than the canvas; its monster and first exit lie
// beyond the canvas's corner. The exit leads to the forest, which has an
// exit in the same place leading on to the village.
const MonsterEntry kFarMonster = Monster(0, 600, 500, 40, 1);
// Lies at (700, 450), leads to map 5 and arrives at (420, 330). The last two values are the item,
// record 2, and the level, 15, that the hover test expects to read back.
const ExitEntry kFarExit = Exit(700, 450, 5, 420, 330, 2, 15);
const ExitEntry kForestExit = Exit(400, 300, 1, 20, 20);
// Arrives right on the forest's exit.
const ExitEntry kNearExit = Exit(150, 300, 5, 401, 301);

// Tests address these maps by list row: in both lists row 1 is map 3, and in File1 row 3 is map
// 99. Adding a map in between would shift those rows. Map 99 has no title on purpose, for the
// window title that shows the number alone.
void AddWorld(const TestWorld& world)
{
    world.addMap(1, {.Picture = GradientPicture(50, 40), .Title = QStringLiteral("Деревня")});
    world.addMap(3,
                 {.Picture = GradientPicture(800, 600),
                  .Title = QStringLiteral("Замок"),
                  .HiddenObjects = QList<HiddenObject>{{500, 400}},
                  .Monsters = QList<MonsterEntry>{Monster(9, 40, 40), kFarMonster},
                  .Exits = QList<ExitEntry>{kFarExit, Exit(30, 30, 1), kNearExit}});
    world.addMap(5,
                 {.Picture = GradientPicture(820, 640),
                  .Title = QStringLiteral("Лес"),
                  .Exits = QList<ExitEntry>{kForestExit}});
    world.addMap(99, {.Picture = GradientPicture(30, 30)});
    // Items are numbered from 1 in the order written, so item 2 is the second record.
    world.writeItems({{QStringLiteral("Ключ"), QStringLiteral("Открывает ворота"), 1},
                      {QStringLiteral("Факел"), QStringLiteral("Светит"), 2}});
}

// Drives the whole-map window with input routed like real input.
struct WholeMap {
    // Keeps references into the driver, which therefore has to outlive this helper.
    explicit WholeMap(WindowDriver& driver) : form(driver.form), windows(driver.windows) { }

    // Asked for anew on every call, as there is no window before open(). view() and status() go
    // through it and may be used only after open().
    WholeMapWindow* window() const { return windows.wholeMap(); }
    WholeMapView* view() const { return window()->view(); }
    QString status() const { return window()->statusLine()->text(); }

    void open()
    {
        // Shortcuts work in the active window only.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // Sent to the window handle rather than to a widget, so the key passes through Qt's
        // shortcut handling.
        QTest::keyClick(form.windowHandle(), Qt::Key_M, Qt::ControlModifier);
        QVERIFY(window());
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    // Mouse events go to the top-level window, and Qt finds the widget under the point; hence the
    // step from viewport to window coordinates.
    QPoint inWindow(QPoint viewportPoint) const { return view()->viewport()->mapTo(window(), viewportPoint); }
    void moveTo(QPoint viewportPoint) { QTest::mouseMove(window()->windowHandle(), inWindow(viewportPoint)); }
    void clickAt(QPoint viewportPoint)
    {
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {}, inWindow(viewportPoint));
    }
    // Scrolls a map point to the middle of the view; where it is then.
    QPoint reveal(QPoint mapPixel)
    {
        // The distance from the middle is added to each scroll bar: a point 40 pixels right of the
        // middle scrolls the view 40 further right.
        const QPoint at = view()->toViewport(mapPixel);
        const QPoint middle(view()->viewport()->width() / 2, view()->viewport()->height() / 2);
        view()->horizontalScrollBar()->setValue(view()->horizontalScrollBar()->value() + at.x() - middle.x());
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->value() + at.y() - middle.y());
        // Asked again instead of returning the middle: scroll bars stop at the ends of their
        // range, so a point near the map's edge may end up elsewhere.
        return view()->toViewport(mapPixel);
    }
    // Where a monster or exit marker can be pointed at, whatever the zoom.
    QPoint monster(const MonsterEntry& m) { return reveal(QPoint(m.X, m.Y)); }
    // An exit's X and Y are the top left corner of its square, so the centre is used for pointing.
    // The square is taken after scrolling, because its place on the screen depends on the scroll
    // bars.
    QPoint exit(const ExitEntry& e)
    {
        reveal(QPoint(e.X, e.Y));
        return view()->exitSquareOnScreen(QPoint(e.X, e.Y)).center();
    }
    // A delta of 120 is one notch of an ordinary wheel, and negative values turn it the other way.
    // The event goes straight to the viewport, so it is handled before this returns.
    void ctrlWheel(QPoint viewportPoint, int delta)
    {
        QWheelEvent wheel(viewportPoint, view()->viewport()->mapToGlobal(viewportPoint), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view()->viewport(), &wheel);
    }

    Form1& form;
    SessionWindows& windows;
};

// Sends the help event Qt would send after a pause of the pointer, so no test has to wait. An
// empty string means that no tip is showing.
QString ToolTipAt(QWidget* widget, QPoint point)
{
    QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
    QCoreApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

void ChooseInList1(WindowDriver& window, int row)
{
    auto* list1 = window.control<TextLineList>("List1");
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, list1->lineRect(row).center());
}

} // namespace

// Every test makes its own TestWorld and WindowDriver, so none depends on the map, zoom or scroll
// position another one left behind.
class TestWholeMapWindow : public QObject {
    Q_OBJECT

private slots:
    void followsTheMainWindow();
    void markerBeyondTheCanvasAtEveryZoom_data();
    void markerBeyondTheCanvasAtEveryZoom();
    void markersAcrossTileEdgesAreWholeTargets_data();
    void markersAcrossTileEdgesAreWholeTargets();
    void statusFollowsTheFittedZoomOfEachMap();
    void doubleClickIsOneJourney();
    void zoomKeepsThePixelUnderThePointer();
    void zoomKeysStepsAndPanning();
    void opensAtOneToOneOrFitted_data();
    void opensAtOneToOneOrFitted();
    void opensAtTheSizeOfTheMapShownNow();
    void canvasIsTheCornerOfTheRendering_data();
    void canvasIsTheCornerOfTheRendering();
    void arrivalRingFromTheExitTableOfTheMapBeingLeft_data();
    void arrivalRingFromTheExitTableOfTheMapBeingLeft();
    void atlasApi();
    void savesTheMapAsShown();
};

// Walks one pair of windows through a whole session: open while empty, choose maps from either
// list, switch the marks off and on, close and reopen. The steps build on each other, so their
// order matters.
void TestWholeMapWindow::followsTheMainWindow()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    WholeMap whole(window);

    whole.open();
    QCOMPARE(whole.window()->windowTitle(), QStringLiteral("Вся карта"));
    QVERIFY(whole.view()->rendering().isNull());

    ChooseInList1(window, 1); // Замок(3)
    QCOMPARE(whole.window()->windowTitle(), QStringLiteral("Замок(3) — вся карта"));
    QCOMPARE(whole.view()->rendering().size(), QSize(800, 600));
    // The top left pixel of the far exit's square, which lies outside the part of the map the
    // canvas shows.
    QCOMPARE(whole.view()->rendering().pixel(700, 450), kMagenta);

    // A second Ctrl+M, in either window, raises the same window.
    QTest::keyClick(whole.window()->windowHandle(), Qt::Key_M, Qt::ControlModifier);
    QTest::keyClick(window.form.windowHandle(), Qt::Key_M, Qt::ControlModifier);
    // topLevelWidgets() lists hidden windows as well, so a second whole-map window would be
    // counted even if it never appeared.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget* w) { return qobject_cast<WholeMapWindow*>(w) != nullptr; }),
             1);
    QVERIFY(whole.window()->isVisible());

    window.control<TextLineList>("File1")->setCurrentRow(3); // 99.map.full
    QCOMPARE(whole.window()->windowTitle(), QStringLiteral("(99) — вся карта"));
    window.control<TextLineList>("File1")->setCurrentRow(1);
    QCOMPARE(whole.window()->windowTitle(), QStringLiteral("Замок(3) — вся карта"));

    // The bare map: no marks, nothing to hover.
    auto* check1 = window.control<QCheckBox>("Check1");
    // Clicked near the left end, where the check box draws its indicator, since the middle of a
    // wide check box may lie beyond the part that reacts.
    QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(5, check1->height() / 2));
    QVERIFY(whole.view()->plain());
    QCOMPARE(whole.view()->rendering().pixel(700, 450), GradientPicture(800, 600).pixel(700, 450));
    const QPoint monster = whole.monster(kFarMonster);
    whole.moveTo(monster);
    // The label still holds its initial text, its own name, which shows that the pointer over the
    // monster wrote nothing.
    QCOMPARE(window.text("Label25"), QStringLiteral("Label25"));
    const QPoint pixel = *whole.view()->mapPixelAt(monster);
    QCOMPARE(window.text("Label13"), QString::number(pixel.x()) + QLatin1Char(':') + QString::number(pixel.y()));
    QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(5, check1->height() / 2));
    QVERIFY(!whole.view()->plain());
    QCOMPARE(whole.view()->rendering().pixel(700, 450), kMagenta);

    // Escape closes it alone; closing the main window closes it.
    QTest::keyClick(whole.window()->windowHandle(), Qt::Key_Escape);
    // Only the second window goes; the main one still shows the castle, and opening again must
    // bring up that map without a new choice.
    QVERIFY(!whole.window()->isVisible());
    QVERIFY(window.form.isVisible());
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Замок")));
    whole.open();
    QCOMPARE(whole.view()->rendering().size(), QSize(800, 600));
    window.form.close();
    QVERIFY(!whole.window()->isVisible());
}

void TestWholeMapWindow::markerBeyondTheCanvasAtEveryZoom_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("1/2") << 0.5;
    QTest::newRow("1/4") << 0.25;
    QTest::newRow("1/8") << 0.125;
    QTest::newRow("4") << 4.0;
}

// Points at bare map, then a monster, then an exit beyond the canvas, and finally clicks the exit.
// The main window's labels must react as if the pointer were over the canvas, whatever the zoom.
void TestWholeMapWindow::markerBeyondTheCanvasAtEveryZoom()
{
    QFETCH(double, zoom);
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    // Records each item number asked for, while the real reader still does the work, so the test
    // can count how often hovering reads the item file.
    QList<int> reads;
    window.form.setItemReader([&](const QString& path, int16_t item) {
        reads.append(item);
        return ReadItemRecord(path, item);
    });
    window.session.showMap(3);
    WholeMap whole(window);
    whole.open();
    whole.view()->setZoom(zoom);
    QCOMPARE(whole.view()->zoom(), zoom);

    // The pointer over the bare map: both read-outs; over markers: silence.
    const QPoint bare = whole.reveal(QPoint(650, 520));
    whole.moveTo(bare);
    // The pixel is asked for rather than taken as (650, 520): at 1/8 one screen pixel stands for 8
    // x 8 map pixels, so the read-out may name a neighbour.
    const QPoint pixel = *whole.view()->mapPixelAt(bare);
    const QString where = QString::number(pixel.x()) + QLatin1Char(':') + QString::number(pixel.y());
    QCOMPARE(window.text("Label13"), where);
    QCOMPARE(whole.status(), where + QStringLiteral("   ") + QString::number(zoom * 100) + QLatin1Char('%'));

    const QPoint monster = whole.monster(kFarMonster);
    whole.moveTo(monster);
    QCOMPARE(window.text("Label25"), MonsterInfoLines(kFarMonster));
    QCOMPARE(ToolTipAt(whole.view()->viewport(), monster), Qt::convertFromPlainText(MonsterInfoLines(kFarMonster)));

    const QPoint exit = whole.exit(kFarExit);
    const QRect square = whole.view()->exitSquareOnScreen(QPoint(kFarExit.X, kFarExit.Y));
    // At 1/8 a square of 5 map pixels would shrink to 0.625 of a screen pixel; the least size
    // keeps it something one can point at.
    QVERIFY(square.width() >= 5 && square.height() >= 5);
    for (const QPoint corner : {square.topLeft(), square.bottomRight(), exit})
        whole.moveTo(corner);
    // Three moves inside the same square, at two corners and the centre, make one read.
    QCOMPARE(reads, QList<int>{2}); // once per marker entered
    QCOMPARE(window.text("Label21"), QStringLiteral("Факел"));
    QCOMPARE(window.control<QLineEdit>("Text2")->text(), QStringLiteral("Ограничение по уровню!!! <15lvl"));
    // Still the text from the bare map: moving over markers must not change the coordinates. The
    // status line keeps its coordinates as well, the part before its first space.
    QCOMPARE(window.text("Label13"), where);
    QCOMPARE(whole.status().section(QLatin1Char(' '), 0, 0), where);
    QCOMPARE(ToolTipAt(whole.view()->viewport(), exit), Qt::convertFromPlainText(ExitToolTip(5)));
    // The squares stay visible at their least size however small the map.
    const QImage shown = whole.view()->viewport()->grab().toImage();
    QCOMPARE(shown.pixel(square.topLeft()), kMagenta);
    QCOMPARE(shown.pixel(square.bottomRight()), kMagenta);

    whole.clickAt(exit);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(5));
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Лес")));
    QCOMPARE(whole.window()->windowTitle(), QStringLiteral("Лес(5) — вся карта"));
    // Both windows show the arrival ring at the clicked exit's arrival point.
    QCOMPARE(whole.view()->rendering().pixel(kFarExit.ArrivalX + 4, kFarExit.ArrivalY), kRed);
    // The ring is hollow: four pixels to the right of the arrival point is red, but the point
    // itself still shows the picture.
    QCOMPARE(whole.view()->rendering().pixel(kFarExit.ArrivalX, kFarExit.ArrivalY),
             GradientPicture(820, 640).pixel(kFarExit.ArrivalX, kFarExit.ArrivalY));
    QCOMPARE(window.form.shownLoadedMap().Arrival, std::optional<QPoint>(QPoint(420, 330)));
    // The session's exit table must now be the forest's, or the next click would be looked up
    // among the castle's exits.
    QCOMPARE(window.session.shownMap().Exits.Entries, QList<ExitEntry>{kForestExit});
}

void TestWholeMapWindow::markersAcrossTileEdgesAreWholeTargets_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("2:1") << 2.0;
    QTest::newRow("4:1") << 4.0;
}

// The hit table is filled a tile of the rendering at a time: a marker over a
// tile's edge must be found from every one of its pixels, in every tile, and
// where an exit lies over a monster, the exit wins there too. Then a smaller
// map takes the table's memory with rows of another width.
void TestWholeMapWindow::markersAcrossTileEdgesAreWholeTargets()
{
    // Compares every pixel in and around the markers with a plain calculation from their
    // rectangles, first on a map three tiles wide, then on a narrower one shown in the same
    // window.
    QFETCH(double, zoom);
    constexpr int16_t kTile = MarkTiles::kTileSize;
    // Each reaches just one pixel past a tile's edge from as far inside the
    // tile before it as it can lie.
    const MonsterEntry corner = Monster(9, kTile - 3, kTile - 3);  // marker kTile-6 .. kTile both ways
    // Its square covers kTile-4 to kTile across and kTile-2 to kTile+2 down, so it overlaps the
    // lower right of the monster's marker and also crosses the tile edge.
    const ExitEntry overMonster = Exit(kTile - 4, kTile - 2, 1);   // over the monster's marker
    const ExitEntry alone = Exit(2 * kTile - 4, 2 * kTile - 4, 1); // square 2 kTile-4 .. 2 kTile
    TestWorld world;
    // Its 5 x 5 square sits wholly inside the 7 x 7 marker of the monster below, leaving a rim one
    // pixel wide where the monster must still be found.
    const ExitEntry small = Exit(kTile + 5, kTile + 10, 1);
    world.addMap(1,
                 {.Picture = GradientPicture(kTile + 20, 2 * kTile + 20),
                  .Monsters = QList<MonsterEntry>{Monster(9, kTile + 7, kTile + 12)},
                  .Exits = QList<ExitEntry>{small}});
    world.addMap(2,
                 {.Picture = GradientPicture(3 * kTile, 3 * kTile),
                  .Monsters = QList<MonsterEntry>{corner},
                  .Exits = QList<ExitEntry>{overMonster, alone}});
    WindowDriver window(world.maps());
    window.session.showMap(2);
    WholeMap whole(window);
    whole.open();
    whole.view()->setZoom(zoom);
    whole.view()->horizontalScrollBar()->setValue(0);
    whole.view()->verticalScrollBar()->setValue(0);
    QSignalSpy pointed(&window.session, &MapSession::markerPointed);

    const QRect monsterMarker(kTile - 6, kTile - 6, 7, 7);
    const QRect exitSquares[] = {QRect(overMonster.X, overMonster.Y, 5, 5), QRect(alone.X, alone.Y, 5, 5)};
    // Two extra pixels on each side show that the markers do not react beyond their edges. The
    // first area also takes in the whole square of the exit over the monster.
    for (const QRect around : {monsterMarker.adjusted(-2, -2, 2, 2), exitSquares[1].adjusted(-2, -2, 2, 2)}) {
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                const QPoint pixel(x, y);
                int expected = 0; // > 0 monster, < 0 exit
                if (monsterMarker.contains(pixel))
                    expected = 1;
                // Runs after the monster check and overwrites its result, which is the rule that
                // an exit wins. Indexes count from 1, so the first exit is -1 and the second -2.
                for (int k = 0; k < 2; ++k) {
                    if (exitSquares[k].contains(pixel))
                        expected = -(k + 1);
                }
                pointed.clear();
                QMouseEvent move(QEvent::MouseMove, QPointF(whole.view()->toViewport(pixel)),
                                 whole.view()->viewport()->mapToGlobal(QPointF(whole.view()->toViewport(pixel))),
                                 Qt::NoButton, Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(whole.view()->viewport(), &move);
                // No signal counts as no marker. As the spy is emptied for each pixel, every move
                // over a marker has to report it, even when the pixel before belonged to the same
                // one.
                const MarkerHit hit = pointed.isEmpty() ? MarkerHit() : pointed.first().first().value<MarkerHit>();
                const int found = hit.isMonster() ? hit.Index : hit.isExit() ? -hit.Index : 0;
                QVERIFY2(found == expected,
                         qPrintable(
                             QStringLiteral("at %1,%2: %3 instead of %4").arg(x).arg(y).arg(found).arg(expected)));
            }
        }
    }

    // Every pixel of the smaller map's markers, and none around them, on the
    // canvas and in the whole-map window alike.
    window.session.showMap(1);
    whole.view()->setZoom(zoom);
    // Back to the corner, so the same range of pixels is in view whatever position the larger map
    // left.
    whole.view()->horizontalScrollBar()->setValue(0);
    whole.view()->verticalScrollBar()->setValue(0);
    const QRect smallSquare(small.X, small.Y, 5, 5);
    const QRect smallMonster(kTile + 4, kTile + 9, 7, 7);
    for (int y = smallMonster.top() - 2; y <= smallMonster.bottom() + 2; ++y) {
        for (int x = smallMonster.left() - 2; x <= smallMonster.right() + 2; ++x) {
            const QPoint pixel(x, y);
            // The same rule written as a choice: the exit's square is asked first, then the
            // monster's marker.
            const int expected = smallSquare.contains(pixel) ? -1 : smallMonster.contains(pixel) ? 1 : 0;
            pointed.clear();
            const QPointF at(whole.view()->toViewport(pixel));
            QMouseEvent move(QEvent::MouseMove, at, whole.view()->viewport()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(whole.view()->viewport(), &move);
            const MarkerHit hit = pointed.isEmpty() ? MarkerHit() : pointed.first().first().value<MarkerHit>();
            QCOMPARE(hit.isMonster() ? hit.Index : hit.isExit() ? -hit.Index : 0, expected);
        }
    }
}

// Fitted, each map has a zoom of its own, and the status line tells it.
void TestWholeMapWindow::statusFollowsTheFittedZoomOfEachMap()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.session.showMap(3);
    WholeMap whole(window);
    whole.open();
    whole.window()->resize(500, 400);
    whole.view()->setZoom(WholeMapView::kFit);
    // The last word of the status line is the zoom, whether or not coordinates stand before it.
    const auto zoomShown = [&] { return whole.status().section(QLatin1Char(' '), -1); };
    const double castle = whole.view()->zoom();
    // The zoom is shown in percent with at most one decimal: 0.6183 becomes 618 after rounding,
    // and then 61.8.
    QVERIFY(zoomShown().startsWith(QString::number(std::round(castle * 1000) / 10)));
    window.session.showMap(1); // 50 x 40, shown at least as the canvas's 389 x 301
    QVERIFY(whole.view()->fitting());
    QVERIFY(whole.view()->zoom() != castle);
    QCOMPARE(zoomShown(), QString::number(std::round(whole.view()->zoom() * 1000) / 10) + QLatin1Char('%'));
}

void TestWholeMapWindow::doubleClickIsOneJourney()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.session.showMap(3);
    WholeMap whole(window);
    whole.open();
    // Small enough that both exits can be scrolled to the middle.
    whole.window()->resize(300, 250);
    whole.view()->setZoom(1);
    // Counts journeys. If the second click travelled as well, there would be two signals and the
    // village would be showing.
    QSignalSpy shown(&window.session, &MapSession::mapShown);

    const QPoint pointer = whole.exit(kNearExit);
    // Sends two full clicks in quick succession at one place. The first one already changes the
    // map, so the second arrives over another map's marker.
    QTest::mouseDClick(whole.window()->windowHandle(), Qt::LeftButton, {}, whole.inWindow(pointer));

    // The second click lands on the forest's exit, and is no click of its own.
    QVERIFY(QRect(kForestExit.X, kForestExit.Y, 5, 5).contains(*whole.view()->mapPixelAt(pointer)));
    QCOMPARE(shown.size(), 1);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(5));
}

void TestWholeMapWindow::zoomKeepsThePixelUnderThePointer()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.session.showMap(5);
    WholeMap whole(window);
    whole.open();
    // Small enough to scroll at 1/2 as well.
    whole.window()->resize(300, 250);
    whole.view()->setZoom(1);
    // Off the middle by 37 pixels left and 21 down, so a zoom that kept the centre of the view in
    // place would fail here.
    const QPoint pointer = whole.reveal(QPoint(411, 322)) + QPoint(-37, 21);
    const QPoint pixel = *whole.view()->mapPixelAt(pointer);

    // Each notch doubles the zoom. The last 8.0 is a notch beyond the greatest zoom, which must
    // change neither the zoom nor the pixel under the pointer.
    for (double zoom : {2.0, 4.0, 8.0, 8.0}) {
        whole.ctrlWheel(pointer, 120);
        QCOMPARE(whole.view()->zoom(), zoom);
        QCOMPARE(whole.view()->mapPixelAt(pointer), std::optional<QPoint>(pixel));
    }
    for (double zoom : {4.0, 2.0, 1.0}) {
        whole.ctrlWheel(pointer, -120);
        QCOMPARE(whole.view()->zoom(), zoom);
        QCOMPARE(whole.view()->mapPixelAt(pointer), std::optional<QPoint>(pixel));
    }
    // Below 1:1 a screen pixel covers several map pixels; the one that was
    // under the pointer is among them.
    whole.ctrlWheel(pointer, -120);
    QCOMPARE(whole.view()->zoom(), 0.5);
    // At 1/2 a screen pixel covers 2 x 2 map pixels, so the former pixel only has to lie in that
    // block.
    QVERIFY(QRect(*whole.view()->mapPixelAt(pointer), QSize(2, 2)).contains(pixel));
    // Half a notch at a time, as fine wheels turn, is a step every notch.
    whole.ctrlWheel(pointer, 60);
    // Half a notch, 60 of 120, is kept but does not zoom yet; the second half completes the step.
    QCOMPARE(whole.view()->zoom(), 0.5);
    whole.ctrlWheel(pointer, 60);
    QCOMPARE(whole.view()->zoom(), 1.0);
}

void TestWholeMapWindow::zoomKeysStepsAndPanning()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.session.showMap(3);
    WholeMap whole(window);
    whole.open();
    QWindow* handle = whole.window()->windowHandle();
    whole.view()->setZoom(1);

    // The keys in order, each with the zoom expected after it. Plus doubles, minus halves and 1
    // returns to 1:1; the repeated 8 and 0.125 show the limits at both ends. Key_Equal is there
    // because plus needs Shift on many keyboards, and both keypad keys must work too.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoom;
    } steps[] = {
        {Qt::Key_Plus, {}, 2},
        {Qt::Key_Equal, {}, 4},
        {Qt::Key_Plus, Qt::KeypadModifier, 8},
        {Qt::Key_Plus, {}, 8},
        {Qt::Key_1, {}, 1},
        {Qt::Key_Minus, {}, 0.5},
        {Qt::Key_Minus, Qt::KeypadModifier, 0.25},
        {Qt::Key_Minus, {}, 0.125},
        {Qt::Key_Minus, {}, 0.125},
    };
    for (const auto& step : steps) {
        QTest::keyClick(handle, step.key, step.modifiers);
        QCOMPARE(whole.view()->zoom(), step.zoom);
    }
    // The pointer is not over the map, so the line holds the zoom alone.
    QCOMPARE(whole.status(), QStringLiteral("12.5%"));

    // Fitting shows the whole map in the view; the next step is a whole one.
    QTest::keyClick(handle, Qt::Key_0);
    QVERIFY(whole.view()->fitting());
    const QSize area = whole.view()->viewport()->size();
    QVERIFY(800 * whole.view()->zoom() <= area.width() && 600 * whole.view()->zoom() <= area.height());
    const double fitted = whole.view()->zoom();
    QTest::keyClick(handle, Qt::Key_Plus);
    // From a fitted zoom, plus goes to the next power of two rather than doubling: 0.75 would go
    // to 1, not 1.5. A whole logarithm to base 2 is the test for that.
    QVERIFY(whole.view()->zoom() > fitted && whole.view()->zoom() <= 2 * fitted);
    QCOMPARE(std::log2(whole.view()->zoom()), std::round(std::log2(whole.view()->zoom())));

    // Pan with the arrow keys and by dragging the bare map.
    whole.window()->resize(400, 300);
    QTest::keyClick(handle, Qt::Key_1);
    QScrollBar* across = whole.view()->horizontalScrollBar();
    QScrollBar* down = whole.view()->verticalScrollBar();
    // Starts away from the end of the range, so that both bars have room to move.
    across->setValue(50);
    down->setValue(50);
    QTest::keyClick(handle, Qt::Key_Right);
    QVERIFY(across->value() > 50);
    QTest::keyClick(handle, Qt::Key_Down);
    QVERIFY(down->value() > 50);
    const QPoint before(across->value(), down->value());
    const QPoint start = whole.reveal(QPoint(200, 200));
    const QPoint revealed(across->value(), down->value());
    QTest::mousePress(handle, Qt::LeftButton, {}, whole.inWindow(start));
    QTest::mouseMove(handle, whole.inWindow(start + QPoint(-30, -20)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, whole.inWindow(start + QPoint(-30, -20)));
    // The map follows the pointer: dragging 30 left and 20 up moves the scroll bars 30 and 20
    // forward.
    QCOMPARE(QPoint(across->value(), down->value()), revealed + QPoint(30, 20));
    QVERIFY(before != revealed);
}

void TestWholeMapWindow::opensAtOneToOneOrFitted_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("oneToOne");
    // The offscreen screen is 800 x 800, all of it available; the status
    // line takes a line's height below the map.
    QTest::newRow("fits") << QSize(600, 500) << true;
    // The height leaves 40 pixels for the status line. In the row "too high" only 10 are left, too
    // few for a line of text, so the map is fitted although it is lower than the screen.
    QTest::newRow("as high as it fits") << QSize(800, 760) << true;
    QTest::newRow("smaller than the canvas") << QSize(50, 40) << true;
    QTest::newRow("too wide") << QSize(1500, 300) << false;
    QTest::newRow("too high") << QSize(400, 790) << false;
}

void TestWholeMapWindow::opensAtOneToOneOrFitted()
{
    QFETCH(QSize, picture);
    QFETCH(bool, oneToOne);
    TestWorld world;
    world.addMap(4, {.Picture = GradientPicture(picture.width(), picture.height())});
    WindowDriver window(world.maps());
    window.session.showMap(4);
    WholeMap whole(window);
    whole.open();

    // A rendering is never smaller than the canvas, in either direction: 50 x 40 becomes 389 x
    // 301, and 1500 x 300 becomes 1500 x 301.
    const QSize rendering = picture.expandedTo(QSize(389, 301));
    QCOMPARE(whole.view()->rendering().size(), rendering);
    QCOMPARE(whole.view()->fitting(), !oneToOne);
    const QSize area = whole.view()->viewport()->size();
    const QSize room = whole.window()->screen()->availableGeometry().size();
    QVERIFY(whole.window()->width() <= room.width() && whole.window()->height() <= room.height());
    // Holds for both outcomes: at 1:1 the window has the map's size, and fitted the map is scaled
    // to the view.
    QVERIFY(!whole.view()->horizontalScrollBar()->isVisible() && !whole.view()->verticalScrollBar()->isVisible());
    if (oneToOne) {
        // The window is the map's size: no scroll bars, no border round it.
        QCOMPARE(whole.view()->zoom(), 1.0);
        QCOMPARE(area, rendering);
        QCOMPARE(whole.view()->mapPixelAt(QPoint(0, 0)), std::optional<QPoint>(QPoint(0, 0)));
    } else {
        // Fitted, the whole map shows, in the middle across the other way.
        const QSize shown = whole.view()->contentSize();
        QVERIFY(shown.width() <= area.width() && shown.height() <= area.height());
        // Spare room is split evenly, so a wide map has equal bands above and below it.
        QCOMPARE(whole.view()->toViewport(QPointF(0, 0)),
                 QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2));
    }
}

// Closed and opened again on another map, the window takes that map's size,
// not the size it had for the last one.
void TestWholeMapWindow::opensAtTheSizeOfTheMapShownNow()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.session.showMap(3);
    WholeMap whole(window);
    whole.open();
    QCOMPARE(whole.view()->viewport()->size(), QSize(800, 600));
    // Closing leaves the session as it is; the next map is chosen while the window is closed, and
    // the size has to be worked out again on opening.
    whole.window()->close();
    window.session.showMap(1); // 50 x 40, shown as the canvas's 389 x 301
    whole.open();
    QCOMPARE(whole.view()->viewport()->size(), QSize(389, 301));
    QCOMPARE(whole.view()->zoom(), 1.0);
}

void TestWholeMapWindow::canvasIsTheCornerOfTheRendering_data()
{
    QTest::addColumn<std::optional<QImage>>("picture");
    QTest::addColumn<BitmapVariant>("variant");
    QTest::newRow("bottom-up") << std::optional<QImage>(GradientPicture(500, 400)) << BitmapVariant::Rgb24BottomUp;
    QTest::newRow("top-down") << std::optional<QImage>(GradientPicture(400, 320)) << BitmapVariant::Rgb24TopDown;
    QTest::newRow("8-bit") << std::optional<QImage>(GradientPicture(420, 310)) << BitmapVariant::Paletted8;
    QTest::newRow("smaller than the canvas")
        << std::optional<QImage>(GradientPicture(60, 50)) << BitmapVariant::Rgb24BottomUp;
    QTest::newRow("no picture") << std::optional<QImage>() << BitmapVariant::Rgb24BottomUp;
}

// Compares the canvas with the same corner of the whole rendering, pixel by pixel, for several
// bitmap layouts, a small picture and none. Drawing that differs between the two windows shows up
// here.
void TestWholeMapWindow::canvasIsTheCornerOfTheRendering()
{
    QFETCH(std::optional<QImage>, picture);
    QFETCH(BitmapVariant, variant);
    TestWorld world;
    // Marks across the canvas's edges, beyond a small picture and under
    // the item panel.
    world.addMap(2,
                 {.Picture = picture,
                  .Variant = variant,
                  .HiddenObjects = QList<HiddenObject>{{386, 150}, {100, 299}, {3, 3}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 388, 300, 0, 1), Monster(9, 200, 100), Monster(7, 0, 0)},
                  .Exits = QList<ExitEntry>{Exit(1, 1, 1), Exit(240, 10, 2), Exit(42, 20, 3)}});
    world.addMap(1, {.Picture = GradientPicture(30, 30), .Exits = QList<ExitEntry>{Exit(1, 1, 2, 386, 298)}});
    WindowDriver window(world.maps());
    window.session.showMap(1);
    // The exit's square covers pixels 1 to 5 both ways, so (2, 2) hits it. Arriving by an exit
    // puts a ring into the comparison, cut by the canvas's edges.
    window.clickAt({2, 2}); // arrives at (386, 298), on the canvas's edge
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(2));
    WholeMap whole(window);
    whole.open();

    const QImage corner =
        whole.view()->rendering().copy(QRect(QPoint(0, 0), window.form.canvas()->contentsRect().size()));
    QCOMPARE(window.canvasOnScreen(), corner);
}

void TestWholeMapWindow::arrivalRingFromTheExitTableOfTheMapBeingLeft_data()
{
    QTest::addColumn<int>("arrivalExit");
    QTest::addColumn<std::optional<QPoint>>("arrival");
    QTest::newRow("second exit") << 2 << std::optional<QPoint>(QPoint(70, 80));
    QTest::newRow("chosen from a list") << 0 << std::optional<QPoint>();
    QTest::newRow("negative") << -1 << std::optional<QPoint>();
    QTest::newRow("beyond the table") << 3 << std::optional<QPoint>();
}

// Exits are numbered from 1, so 2 means the arrival at (70, 80). The other exits of both maps
// arrive at different points, which would reveal a lookup in the wrong row or in the table of the
// map just entered.
void TestWholeMapWindow::arrivalRingFromTheExitTableOfTheMapBeingLeft()
{
    QFETCH(int, arrivalExit);
    QFETCH(std::optional<QPoint>, arrival);
    TestWorld world;
    world.addMap(1,
                 {.Picture = GradientPicture(20, 20),
                  .Exits = QList<ExitEntry>{Exit(1, 1, 2, 50, 60), Exit(5, 5, 2, 70, 80)}});
    world.addMap(2, {.Picture = GradientPicture(100, 100), .Exits = QList<ExitEntry>{Exit(3, 3, 1, 4, 4)}});
    WindowDriver window(world.maps());
    window.session.showMap(1);
    // Travelling through a number the table does not hold goes nowhere; the
    // map is then chosen from the list.
    window.session.travelThrough(arrivalExit);
    // With 0, -1 and 3 the session is still on map 1, and the map is then shown with no arrival
    // point. After a real journey this is skipped, as it is not a choice from the list.
    if (window.session.shownNumber() != MapNumber(2))
        window.session.showMap(2);
    QCOMPARE(window.session.shownNumber(), MapNumber(2));
    QCOMPARE(window.form.shownLoadedMap().Arrival, arrival);
    // Four pixels right of (70, 80), where the ring is drawn; without an arrival the picture must
    // show there.
    QCOMPARE(window.form.canvas()->image().pixel(74, 80) == kRed, arrival.has_value());
}

// Checks the calls other windows use to change the map, and that the lists follow a choice but not
// a journey through an exit.
void TestWholeMapWindow::atlasApi()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    window.form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window.form));
    QSignalSpy shown(&window.session, &MapSession::mapShown);
    auto* list1 = window.control<TextLineList>("List1");
    auto* file1 = window.control<TextLineList>("File1");
    QCOMPARE(window.form.shownMap(), std::nullopt);

    // A choice in another window moves the lists.
    window.session.chooseMap(3, MapSession::Cause::Atlas);
    QCOMPARE(list1->currentRow(), 1);
    QCOMPARE(file1->currentRow(), 1);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(3));
    // The line stays highlighted while an exit leads elsewhere; asking for
    // the listed map again loads it again.
    window.session.travelTo(5, QPoint(11, 12));
    QCOMPARE(window.form.shownLoadedMap().Arrival, std::optional<QPoint>(QPoint(11, 12)));
    QCOMPARE(list1->currentRow(), 1);
    window.session.showMap(3);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(3));
    QCOMPARE(window.form.shownLoadedMap().Arrival, std::nullopt);
    // One signal each for the choice of map 3, the journey to map 5 and the return to map 3.
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.last().first().value<MapNumber>(), MapNumber(3));
    window.session.showMap(3); // as a click on the line of the map shown: nothing to load
    QCOMPARE(shown.size(), 3);

    QTest::keyClick(window.form.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(window.windows.atlas() && window.windows.atlas()->isVisible());
    window.windows.atlas()->close();
    WholeMap whole(window);
    whole.open();
    // The atlas was closed above, so this shows that the whole-map window has a working Ctrl+F of
    // its own.
    QTest::keyClick(whole.window()->windowHandle(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(window.windows.atlas()->isVisible());
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(3));
}

void TestWholeMapWindow::savesTheMapAsShown()
{
    TestWorld world;
    AddWorld(world);
    WindowDriver window(world.maps());
    QAction* save = nullptr;
    // The action is found by its menu text, so a new caption has to be changed here as well.
    for (QAction* action : window.form.canvas()->actions()) {
        if (action->text() == QStringLiteral("Сохранить карту как PNG…"))
            save = action;
    }
    QVERIFY(save);
    QVERIFY(!save->isEnabled()); // nothing shown yet

    window.session.showMap(3);
    // A journey to the map already shown, made to put an arrival ring into the saved picture.
    window.session.travelTo(3, QPoint(600, 550));
    QTemporaryDir out;
    QString proposed;
    // Takes the place of the file dialog: it records the proposed path and answers with one in a
    // temporary folder. The proposal must name the map's number and lie outside the map folder.
    window.form.setSaveFileChooser([&](const QString& path) {
        proposed = path;
        return out.filePath(QStringLiteral("castle.png"));
    });
    save->trigger();
    QVERIFY(proposed.endsWith(QStringLiteral("/3.png")));
    QVERIFY(!proposed.startsWith(world.maps()));
    const QImage saved = QImageReader(out.filePath(QStringLiteral("castle.png")), "png").read();
    QCOMPARE(saved.size(), QSize(800, 600));
    QCOMPARE(saved.pixel(604, 550), kRed); // the arrival ring, as shown
    QCOMPARE(saved.pixel(700, 450), kMagenta);
    WholeMap whole(window);
    whole.open();
    // Converted first, because the image read from the PNG may have another pixel format than the
    // rendering.
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), whole.view()->rendering());

    window.session.showMap(1); // 50 x 40: saved at its own size
    // saveMapPicture() returns the error text, so an empty string means success. The size below is
    // the picture's own, not the 389 x 301 the view shows.
    QCOMPARE(window.form.saveMapPicture(out.filePath(QStringLiteral("village.png"))), QString());
    QCOMPARE(QImageReader(out.filePath(QStringLiteral("village.png"))).size(), QSize(50, 40));
    // Map 6 gets a title file only, so it can be shown but has no picture. Saving must then be
    // disabled, and a direct call must return an error and leave no file.
    WriteFileBytes(MapFilePath(world.maps(), 6, MapFile::Title), QByteArray(60, 'a'));
    window.session.showMap(6); // no picture
    QVERIFY(!save->isEnabled());
    QVERIFY(!window.form.saveMapPicture(out.filePath(QStringLiteral("none.png"))).isEmpty());
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("none.png"))));
}

QTEST_MAIN(TestWholeMapWindow)
#include "test_whole_map_window.moc"
