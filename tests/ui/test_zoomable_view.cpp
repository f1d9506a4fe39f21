#include "graph/graph_layout.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"
#include "ui/world_map_view.h"
#include "ui/zoomable_view.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <memory>

using namespace mapview;

namespace {

// A view of a content 800 x 600 at 1:1, in a window of its own: a point of
// it bare, and one that has a tooltip.
class Subject {
public:
    virtual ~Subject() = default;
    virtual ZoomableView* view() const = 0;
    virtual QWidget* window() const = 0;
    static constexpr QPointF kBare{100, 100};
    static constexpr QPointF kTipped{400, 300};

    // Resizes the window so that its view's viewport is this size.
    void setViewportSize(QSize size) const
    {
        window()->resize(window()->size() + size - view()->viewport()->size());
        QCoreApplication::processEvents();
    }
    // Where a content point at 1:1 is in the viewport at the zoom in effect.
    QPoint onScreen(QPointF point) const
    {
        const double zoom = view()->zoom();
        return QPoint(int(std::floor(point.x() * zoom)), int(std::floor(point.y() * zoom))) - view()->offset();
    }
    QPoint inWindow(QPoint viewportPoint) const { return view()->viewport()->mapTo(window(), viewportPoint); }
};

class WholeMapSubject : public Subject {
public:
    WholeMapSubject()
    {
        world_.addMap(1,
                      {.Picture = GradientPicture(800, 600),
                       .Title = QStringLiteral("Поле"),
                       .Monsters = QList<MonsterEntry>{Monster(0, int(kTipped.x()), int(kTipped.y()))}});
        driver_ = std::make_unique<WindowDriver>(world_.maps());
        driver_->session.showMap(1);
        driver_->windows.showWholeMap();
    }
    ZoomableView* view() const override { return driver_->windows.wholeMap()->view(); }
    QWidget* window() const override { return driver_->windows.wholeMap(); }

private:
    TestWorld world_;
    std::unique_ptr<WindowDriver> driver_;
};

class WorldMapSubject : public Subject {
public:
    WorldMapSubject()
    {
        auto* view = new WorldMapView(&window_);
        auto* layout = new QVBoxLayout(&window_);
        layout->addWidget(view);
        GraphLayout graph;
        // The view keeps a margin of 20 around the bounds: the content is
        // 800 x 600 and its points are the layout's.
        graph.Bounds = QRectF(20, 20, 760, 560);
        graph.Nodes = {{1, kTipped, QSizeF(120, 60)}};
        graph.index();
        view->setGraph(graph, {{QStringLiteral("Поле"), false}}, {}, false);
        view->nodeTooltip = [](int) { return QStringLiteral("Поле"); };
        view_ = view;
        window_.resize(500, 400);
        window_.show();
        if (!QTest::qWaitForWindowExposed(&window_))
            qFatal("the world map view was not exposed");
    }
    ZoomableView* view() const override { return view_; }
    QWidget* window() const override { return const_cast<QWidget*>(&window_); }

private:
    QWidget window_;
    WorldMapView* view_ = nullptr;
};

enum class Kind { WholeMap, WorldMap };

std::unique_ptr<Subject> Make(Kind kind)
{
    if (kind == Kind::WholeMap)
        return std::make_unique<WholeMapSubject>();
    return std::make_unique<WorldMapSubject>();
}

void AddViews()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("whole map") << Kind::WholeMap;
    QTest::newRow("world map") << Kind::WorldMap;
}

void CtrlWheel(ZoomableView* view, QPoint viewportPoint, int delta)
{
    QWheelEvent wheel(viewportPoint, view->viewport()->mapToGlobal(viewportPoint), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
}

// A key to the view, and the scroll bars shown or hidden as it calls for:
// they follow their ranges a turn of the event loop later.
void Key(ZoomableView* view, Qt::Key key)
{
    QTest::keyClick(view, key);
    QCoreApplication::processEvents();
}

bool IsListedStep(double zoom)
{
    return std::find(std::begin(Zoomable::kSteps), std::end(Zoomable::kSteps), zoom) != std::end(Zoomable::kSteps);
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestZoomableView : public QObject {
    Q_OBJECT

private slots:
    void stepsAndKeys_data();
    void stepsAndKeys();
    void fitShowsAllWithoutScrollBarsCentred_data() { AddViews(); }
    void fitShowsAllWithoutScrollBarsCentred();
    void ctrlWheelKeepsThePointUnderThePointer_data() { AddViews(); }
    void ctrlWheelKeepsThePointUnderThePointer();
    void dragPansPastTheDragDistance_data() { AddViews(); }
    void dragPansPastTheDragDistance();
    void tooltipsShowInAWindowThatIsNotActive_data() { AddViews(); }
    void tooltipsShowInAWindowThatIsNotActive();
};

void TestZoomableView::stepsAndKeys_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QList<double>>("in");
    QTest::addColumn<QList<double>>("out");
    // From 1:1 a key at a time to the end of the view's range, and once more.
    QTest::newRow("whole map") << Kind::WholeMap << QList<double>{2, 4, 8, 8} << QList<double>{0.5, 0.25, 0.125, 0.125};
    QTest::newRow("world map") << Kind::WorldMap << QList<double>{2, 4, 4}
                               << QList<double>{0.5, 0.25, 0.125, 0.0625, 0.0625};
}

void TestZoomableView::stepsAndKeys()
{
    QFETCH(Kind, kind);
    QFETCH(QList<double>, in);
    QFETCH(QList<double>, out);
    const auto subject = Make(kind);
    ZoomableView* view = subject->view();
    QSignalSpy changed(view, &ZoomableView::zoomChanged);
    const auto check = [&](Qt::Key key, double zoom) {
        QTest::keyClick(view, key);
        QCOMPARE(view->zoom(), zoom);
        if (!changed.isEmpty())
            QCOMPARE(changed.last().first().toDouble(), view->zoom());
    };

    subject->setViewportSize(QSize(500, 400));
    check(Qt::Key_1, 1);
    for (qsizetype i = 0; i < in.size(); ++i)
        check(i % 2 ? Qt::Key_Equal : Qt::Key_Plus, in[i]);
    check(Qt::Key_1, 1);
    for (double zoom : out)
        check(Qt::Key_Minus, zoom);
    QVERIFY(!changed.isEmpty());

    // A fitted zoom lies between steps; the keys go on from it to the next
    // listed step either way.
    QTest::keyClick(view, Qt::Key_0);
    QVERIFY(view->fitting());
    QCOMPARE(changed.last().first().toDouble(), view->zoom());
    const double fitted = view->zoom();
    QVERIFY(!IsListedStep(fitted));
    QTest::keyClick(view, Qt::Key_Plus);
    QVERIFY(!view->fitting());
    QVERIFY(IsListedStep(view->zoom()) && view->zoom() > fitted && view->zoom() <= 2 * fitted);
    QTest::keyClick(view, Qt::Key_0);
    QTest::keyClick(view, Qt::Key_Minus);
    QVERIFY(IsListedStep(view->zoom()) && view->zoom() < fitted && view->zoom() >= fitted / 2);
}

// 0 shows the whole content with no scroll bar, as large as the view lets
// it, in the middle; after a zoom that called for scroll bars, and after the
// window is resized. A content smaller than the view at 1:1 is centred too.
void TestZoomableView::fitShowsAllWithoutScrollBarsCentred()
{
    QFETCH(Kind, kind);
    const auto subject = Make(kind);
    ZoomableView* view = subject->view();
    const auto checkFitted = [&] {
        QVERIFY(view->fitting());
        QVERIFY(!view->horizontalScrollBar()->isVisible());
        QVERIFY(!view->verticalScrollBar()->isVisible());
        const QSize content = view->contentSize();
        const QSize area = view->viewport()->size();
        QVERIFY2(content.width() <= area.width() && content.height() <= area.height(),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(content.width())
                                .arg(content.height())
                                .arg(area.width())
                                .arg(area.height())));
        QVERIFY(content.width() >= area.width() - 1 || content.height() >= area.height() - 1);
        QCOMPARE(view->offset(), -QPoint((area.width() - content.width()) / 2, (area.height() - content.height()) / 2));
        QCOMPARE(subject->onScreen(QPointF(0, 0)), -view->offset());
    };

    for (const QSize size : {QSize(400, 250), QSize(300, 500), QSize(1000, 700)}) {
        subject->setViewportSize(size);
        Key(view, Qt::Key_Plus);
        Key(view, Qt::Key_Plus);
        QVERIFY(view->verticalScrollBar()->isVisible());
        Key(view, Qt::Key_0);
        checkFitted();
    }
    // Fitting follows the window.
    subject->setViewportSize(QSize(350, 450));
    checkFitted();

    // Both scroll bars shown, and a fitted content that needs neither once
    // they are gone, though each of them while the other stays.
    Key(view, Qt::Key_1);
    const int bar = view->verticalScrollBar()->sizeHint().width();
    subject->setViewportSize(QSize(400, 300 + bar / 2));
    QVERIFY(view->horizontalScrollBar()->isVisible() && view->verticalScrollBar()->isVisible());
    Key(view, Qt::Key_0);
    checkFitted();

    // At a step the content, smaller than the view, sits in the middle.
    subject->setViewportSize(QSize(900, 700));
    Key(view, Qt::Key_1);
    QVERIFY(!view->horizontalScrollBar()->isVisible() && !view->verticalScrollBar()->isVisible());
    const QSize area = view->viewport()->size();
    QCOMPARE(view->offset(), -QPoint((area.width() - 800) / 2, (area.height() - 600) / 2));
}

void TestZoomableView::ctrlWheelKeepsThePointUnderThePointer()
{
    QFETCH(Kind, kind);
    const auto subject = Make(kind);
    ZoomableView* view = subject->view();
    subject->setViewportSize(QSize(300, 250));
    QTest::keyClick(view, Qt::Key_1);
    // The pointer off the middle, over a point far enough from the edges to
    // stay under it down to 1/2.
    const QPoint pointer(120, 90);
    view->horizontalScrollBar()->setValue(411 - pointer.x());
    view->verticalScrollBar()->setValue(250 - pointer.y());
    QCoreApplication::processEvents();

    // The map pixels the screen pixel under the pointer covers: after each
    // step they overlap the ones before. Above 1:1 a map pixel covers the
    // screen pixel, and it stays the one it was at 1:1.
    const auto under = [&] {
        const double zoom = view->zoom();
        return QRectF(QPointF(pointer + view->offset()) / zoom, QSizeF(1 / zoom, 1 / zoom));
    };
    const QRectF pixel(411, 250, 1, 1);
    QCOMPARE(under(), pixel);
    const auto wheelTo = [&](int delta, double zoom, bool samePixel) {
        const QRectF before = under();
        CtrlWheel(view, pointer, delta);
        QCOMPARE(view->zoom(), zoom);
        QVERIFY2(under().intersects(before), qPrintable(QStringLiteral("at %1").arg(zoom)));
        if (samePixel)
            QVERIFY(pixel.contains(under()));
    };
    const double largest = view->range().largest();
    for (double zoom = 2; zoom <= largest; zoom *= 2)
        wheelTo(120, zoom, true);
    wheelTo(120, largest, true);
    for (double zoom = largest / 2; zoom >= 1; zoom /= 2)
        wheelTo(-120, zoom, true);
    wheelTo(-120, 0.5, false);
    // Half a notch at a time, as fine wheels turn, is a step every notch.
    wheelTo(60, 0.5, false);
    wheelTo(60, 1, false);
    // The wheel alone scrolls and leaves the zoom.
    QWheelEvent wheel(pointer, view->viewport()->mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    const int before = view->verticalScrollBar()->value();
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    QCOMPARE(view->zoom(), 1.0);
    QVERIFY(view->verticalScrollBar()->value() > before);
}

// A press on bare content that moves less than the desktop's drag distance
// is still a click and leaves the view; past it, the content follows the
// pointer from where the press began.
void TestZoomableView::dragPansPastTheDragDistance()
{
    QFETCH(Kind, kind);
    const auto subject = Make(kind);
    ZoomableView* view = subject->view();
    subject->setViewportSize(QSize(400, 300));
    QTest::keyClick(view, Qt::Key_1);
    view->horizontalScrollBar()->setValue(50);
    view->verticalScrollBar()->setValue(60);
    const QPoint start = subject->onScreen(Subject::kBare + QPointF(40, 40));
    const QPoint scroll(50, 60);
    const auto scrolled = [&] {
        return QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    };
    QWindow* handle = subject->window()->windowHandle();
    const int distance = QApplication::startDragDistance();

    QTest::mousePress(handle, Qt::LeftButton, {}, subject->inWindow(start));
    QTest::mouseMove(handle, subject->inWindow(start + QPoint(distance - 2, 1)));
    QCOMPARE(scrolled(), scroll);
    QTest::mouseMove(handle, subject->inWindow(start + QPoint(distance - 1, 1)));
    QCOMPARE(scrolled(), scroll - QPoint(distance - 1, 1));
    QTest::mouseMove(handle, subject->inWindow(start + QPoint(-30, -20)));
    QCOMPARE(scrolled(), scroll + QPoint(30, 20));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, subject->inWindow(start + QPoint(-30, -20)));
    // Released, the pointer hovers again and pans nothing.
    QTest::mouseMove(handle, subject->inWindow(start));
    QCOMPARE(scrolled(), scroll + QPoint(30, 20));
}

// Hover texts are read beside the window a player works in, so a view's
// tooltips show while another window is active. Qt reads that from the
// view's window, not from the view or its viewport. The offscreen platform
// hands the activation back to the view's window within the tooltip's delay,
// so the difference cannot be shown there; the window is asked.
void TestZoomableView::tooltipsShowInAWindowThatIsNotActive()
{
    QFETCH(Kind, kind);
    const auto subject = Make(kind);
    QVERIFY(subject->window()->testAttribute(Qt::WA_AlwaysShowToolTips));
}

QTEST_MAIN(TestZoomableView)
#include "test_zoomable_view.moc"
