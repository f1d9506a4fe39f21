#include "ui/zoomable_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace mapview {

namespace {

constexpr int kScrollStep = 20;
// Zooms closer than this are one: a fitted zoom a rounding error off a step
// must still step on to the next one.
constexpr double kZoomSlack = 1e-9;

} // namespace

double Zoomable::clamped(double zoom) const
{
    return std::clamp(zoom, smallest_, largest_);
}

double Zoomable::stepIn(double zoom) const
{
    for (double step : kSteps) {
        if (step >= smallest_ && step <= largest_ && step > zoom * (1 + kZoomSlack))
            return step;
    }
    return largest_;
}

double Zoomable::stepOut(double zoom) const
{
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it) {
        if (*it >= smallest_ && *it <= largest_ && *it < zoom * (1 - kZoomSlack))
            return *it;
    }
    return smallest_;
}

double Zoomable::fitted(QSizeF content, QSize area) const
{
    if (content.isEmpty() || area.isEmpty())
        return 1;
    const double zoom = std::min(area.width() / content.width(), area.height() / content.height());
    return std::clamp(zoom, kLeastFit, largest_);
}

QSize Zoomable::scaled(QSizeF content, double zoom)
{
    // The slack is far below a pixel for any content a view holds, and keeps
    // 720.0000001 from becoming 721.
    constexpr double kPixelSlack = 1e-6;
    return QSize(int(std::ceil(content.width() * zoom - kPixelSlack)),
                 int(std::ceil(content.height() * zoom - kPixelSlack)));
}

QString ZoomText(double zoom)
{
    return QString::number(std::round(zoom * 1000) / 10) + QLatin1Char('%');
}

ZoomableView::ZoomableView(Zoomable range, QWidget* parent) : QAbstractScrollArea(parent), range_(range)
{
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

QPoint ZoomableView::offset() const
{
    // The scroll bars have no range along a side where the content is
    // smaller than the viewport; there the content sits in the middle.
    const QSize content = contentSize();
    const QSize area = viewport()->size();
    return QPoint(horizontalScrollBar()->value() - std::max(0, (area.width() - content.width()) / 2),
                  verticalScrollBar()->value() - std::max(0, (area.height() - content.height()) / 2));
}

void ZoomableView::centreOnContent(QPointF contentPoint)
{
    horizontalScrollBar()->setValue(int(std::floor(contentPoint.x())) - viewport()->width() / 2);
    verticalScrollBar()->setValue(int(std::floor(contentPoint.y())) - viewport()->height() / 2);
    viewport()->update();
}

void ZoomableView::setZoomValue(double zoom)
{
    if (zoom == zoom_)
        return;
    zoom_ = zoom;
    emit zoomChanged(zoom_);
}

void ZoomableView::setZoom(double zoom, std::optional<QPoint> anchor)
{
    fitting_ = zoom == kFit;
    // The viewport's size without scroll bars: fitted, the content needs none.
    const double wanted = fitting_ ? range_.fitted(unzoomedSize(), maximumViewportSize()) : range_.clamped(zoom);
    applyZoom(wanted, anchor.value_or(QPoint(viewport()->width() / 2, viewport()->height() / 2)));
}

void ZoomableView::zoomIn(std::optional<QPoint> anchor)
{
    setZoom(range_.stepIn(zoom_), anchor);
}

void ZoomableView::zoomOut(std::optional<QPoint> anchor)
{
    setZoom(range_.stepOut(zoom_), anchor);
}

void ZoomableView::applyZoom(double zoom, QPoint anchor)
{
    // The content point in the middle of the screen pixel under the anchor
    // stays under it: that keeps the map pixel there at every zoom of 1:1
    // and above.
    const QPointF point = (QPointF(anchor) + QPointF(0.5, 0.5) + QPointF(offset())) / zoom_;
    setZoomValue(zoom);
    updateScrollBars();
    horizontalScrollBar()->setValue(int(std::floor(point.x() * zoom_ - anchor.x())));
    verticalScrollBar()->setValue(int(std::floor(point.y() * zoom_ - anchor.y())));
    viewport()->update();
}

void ZoomableView::contentResized()
{
    if (fitting_)
        setZoomValue(range_.fitted(unzoomedSize(), maximumViewportSize()));
    updateScrollBars();
    viewport()->update();
}

void ZoomableView::updateScrollBars()
{
    // The ranges are worked out for the viewport as it will be once the
    // scroll bars they call for are shown or hidden: measured against the
    // viewport as it is, a bar shown for the last zoom would keep itself.
    const QSize content = contentSize();
    const QSize most = maximumViewportSize();
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    bool across = content.width() > most.width();
    bool down = content.height() > most.height();
    if (across && !down)
        down = content.height() > most.height() - barHeight;
    if (down && !across)
        across = content.width() > most.width() - barWidth;
    const QSize area(most.width() - (down ? barWidth : 0), most.height() - (across ? barHeight : 0));
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

void ZoomableView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    contentResized();
}

void ZoomableView::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // Qt asks the window, not the widget under the pointer, whether a
    // tooltip may show while another window is active. A view's tooltips are
    // its hover texts, which a player reads beside the window they work in.
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);
}

void ZoomableView::pressForDrag(QPoint at)
{
    pressed_ = true;
    dragging_ = false;
    pressAt_ = at;
    pressScroll_ = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

bool ZoomableView::dragTo(QPoint at)
{
    if (!pressed_)
        return false;
    // The desktop's drag distance, as item views and drag and drop use it:
    // a click on a marker or a node that wobbles a little stays a click, and
    // a player who set a larger distance for unsteady hands gets it here too.
    if (!dragging_ && (at - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return false;
    if (!dragging_) {
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    horizontalScrollBar()->setValue(pressScroll_.x() - (at.x() - pressAt_.x()));
    verticalScrollBar()->setValue(pressScroll_.y() - (at.y() - pressAt_.y()));
    return true;
}

bool ZoomableView::releaseDrag()
{
    const bool dragged = dragging_;
    if (dragging_)
        viewport()->unsetCursor();
    pressed_ = dragging_ = false;
    return dragged;
}

void ZoomableView::wheelEvent(QWheelEvent* event)
{
    if (!ZoomWithWheel(*this, wheel_, event))
        QAbstractScrollArea::wheelEvent(event);
}

void ZoomableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_1:
        setZoom(1);
        break;
    case Qt::Key_0:
        setZoom(kFit);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

QLabel* NewZoomLabel(ZoomableView* view, QWidget* parent)
{
    auto* label = new QLabel(ZoomText(view->zoom()), parent);
    label->setObjectName(QStringLiteral("zoom"));
    label->setTextFormat(Qt::PlainText);
    QObject::connect(view, &ZoomableView::zoomChanged, label, [label](double zoom) { label->setText(ZoomText(zoom)); });
    return label;
}

} // namespace mapview
