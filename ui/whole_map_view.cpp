#include "ui/whole_map_view.h"

#include "scene/hover_texts.h"
#include "scene/map_rendering.h"
#include "ui/map_session.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mapview {

namespace {

constexpr int kScrollStep = 20;

int ScaledDown(int value, double zoom)
{
    return int(std::floor(value * zoom));
}

QSize ScaledUp(QSize size, double zoom)
{
    return QSize(int(std::ceil(size.width() * zoom)), int(std::ceil(size.height() * zoom)));
}

bool IsStep(double zoom)
{
    const double exponent = std::log2(zoom);
    return exponent == std::round(exponent);
}

// The next zoom step up or down from any zoom, fitted ones included.
double NextPowerOfTwoStep(double zoom, bool up)
{
    constexpr double kSlack = 1e-9;
    if (up) {
        double step = WholeMapView::kSmallestZoom;
        while (step <= zoom * (1 + kSlack) && step < WholeMapView::kLargestZoom)
            step *= 2;
        return step;
    }
    double step = WholeMapView::kLargestZoom;
    while (step >= zoom * (1 - kSlack) && step > WholeMapView::kSmallestZoom)
        step /= 2;
    return step;
}

// Marks a rectangle of a hit table with a marker's value, cut at its edges.
void Enter(int16_t* table, QSize size, QRect area, int16_t value)
{
    const QRect part = area.intersected(QRect(QPoint(0, 0), size));
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::fill_n(table + qsizetype(y) * size.width() + part.left(), part.width(), value);
}

} // namespace

WholeMapView::WholeMapView(MapSession& session, QWidget* parent)
    : QAbstractScrollArea(parent), session_(session), pointer_(session)
{
    setObjectName(QStringLiteral("WholeMapView"));
    // The map fills its window; the map's top-left pixel is the window's.
    setFrameShape(QFrame::NoFrame);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    horizontalScrollBar()->setSingleStep(kScrollStep);
    verticalScrollBar()->setSingleStep(kScrollStep);
}

void WholeMapView::showMap(QRgb background)
{
    const LoadedMap& map = session_.shownMap();
    const bool plain = session_.plain();
    plain_ = plain;
    background_ = background;
    revealed_ = {};
    revealedPoint_.reset();
    RenderOptions options;
    options.Marks = options.ArrivalRing = options.ExitSquares = !plain;
    options.Background = background;
    options.MinimumSize = kCanvasSize;
    // Nothing is drawn yet: the paint draws what it shows. The image keeps
    // its memory from load to load when the size stays, and the marks come
    // sorted by the session's marker index, which has the rendering's size.
    rendering_.start(map, options, &session_.markers().tiles());
    // The image without exit squares is made again when a zoom below 1:1
    // asks for it; the map it was made from is let go of now, so that its
    // picture's memory can take a later map's.
    if (std::exchange(baseStarted_, false))
        base_.release();
    reduced_.clear();
    pointer_.cancelPress();

    if (fitting_) {
        const double fitted = fittedZoom();
        if (fitted != zoom_) {
            zoom_ = fitted;
            emit zoomChanged(zoom_);
        }
    }
    updateScrollBars();
    // A traveller looks for where they arrive; any other map starts at its
    // top-left corner, as the canvas shows it.
    QPoint start(0, 0);
    if (map.Arrival && !plain)
        start = toViewport(QPointF(*map.Arrival) + QPointF(0.5, 0.5)) + offset() -
            QPoint(viewport()->width() / 2, viewport()->height() / 2);
    horizontalScrollBar()->setValue(start.x());
    verticalScrollBar()->setValue(start.y());
    viewport()->update();
}

void WholeMapView::reveal(MarkerHit hit)
{
    const QRect area = session_.markers().areaOf(hit);
    if (area.isEmpty() || plain_)
        return;
    revealed_ = hit;
    revealedPoint_.reset();
    centreOn(QPointF(area.center()) + QPointF(0.5, 0.5));
}

void WholeMapView::revealPoint(QPoint mapPixel)
{
    if (rendering_.size().isEmpty() || plain_)
        return;
    revealed_ = {};
    revealedPoint_ = mapPixel;
    centreOn(QPointF(mapPixel) + QPointF(0.5, 0.5));
}

void WholeMapView::centreOn(QPointF mapPoint)
{
    const QPoint at = toViewport(mapPoint) + offset();
    horizontalScrollBar()->setValue(at.x() - viewport()->width() / 2);
    verticalScrollBar()->setValue(at.y() - viewport()->height() / 2);
    viewport()->update();
}

void WholeMapView::clear()
{
    rendering_.clear();
    base_.clear();
    baseStarted_ = false;
    reduced_.clear();
    revealed_ = {};
    revealedPoint_.reset();
    pointer_.cancelPress();
    updateScrollBars();
    viewport()->update();
}

const QImage& WholeMapView::rendering() const
{
    rendering_.complete();
    return rendering_.image();
}

bool WholeMapView::hasMarkers() const
{
    const MarkerIndex& markers = session_.markers();
    return !plain_ && !rendering_.size().isEmpty() && (markers.monsterCount() > 0 || markers.exitCount() > 0);
}

QSize WholeMapView::contentSize() const
{
    return zoom_ == 1 ? rendering_.size() : ScaledUp(rendering_.size(), zoom_);
}

QPoint WholeMapView::offset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

double WholeMapView::fittedZoom() const
{
    const QSize size = rendering_.size();
    if (size.isEmpty())
        return 1;
    const QSize area = maximumViewportSize();
    const double zoom = std::min(double(area.width()) / size.width(), double(area.height()) / size.height());
    return std::clamp(zoom, kSmallestZoom, kLargestZoom);
}

void WholeMapView::setZoom(double zoom, std::optional<QPoint> anchor)
{
    fitting_ = zoom == kFit;
    const double wanted = fitting_ ? fittedZoom() : std::clamp(zoom, kSmallestZoom, kLargestZoom);
    applyZoom(wanted, anchor.value_or(QPoint(viewport()->width() / 2, viewport()->height() / 2)));
}

void WholeMapView::zoomIn(std::optional<QPoint> anchor)
{
    setZoom(NextPowerOfTwoStep(zoom_, true), anchor);
}

void WholeMapView::zoomOut(std::optional<QPoint> anchor)
{
    setZoom(NextPowerOfTwoStep(zoom_, false), anchor);
}

void WholeMapView::applyZoom(double zoom, QPoint anchor)
{
    // The map point in the middle of the screen pixel under the anchor stays
    // under it: that keeps the map pixel there at every zoom of 1:1 and above.
    const QPointF mapPoint = (QPointF(anchor) + QPointF(0.5, 0.5) + QPointF(offset())) / zoom_;
    zoom_ = zoom;
    updateScrollBars();
    horizontalScrollBar()->setValue(int(std::floor(mapPoint.x() * zoom_ - anchor.x())));
    verticalScrollBar()->setValue(int(std::floor(mapPoint.y() * zoom_ - anchor.y())));
    viewport()->update();
    emit zoomChanged(zoom_);
}

void WholeMapView::updateScrollBars()
{
    const QSize content = contentSize();
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
}

WholeMapView::Reduced& WholeMapView::reduced()
{
    for (Reduced& level : reduced_) {
        if (level.Zoom == zoom_)
            return level;
    }
    // Fitted zooms change with every resize; only the steps are worth keeping.
    std::erase_if(reduced_, [](const Reduced& level) { return !IsStep(level.Zoom); });
    Reduced& level = reduced_.emplace_back();
    level.Zoom = zoom_;
    level.Picture = withoutExitSquares().scaled(contentSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!plain_) {
        for (const ExitEntry& exit : rendering_.map().Exits.Entries)
            DrawExitSquare(level.Picture, exitArea(ExitMarkerArea(exit).topLeft()));
    }
    return level;
}

const QImage& WholeMapView::withoutExitSquares()
{
    // A plain map has no exit squares to leave out.
    if (plain_)
        return rendering();
    if (!baseStarted_) {
        RenderOptions options;
        options.Background = background_;
        options.MinimumSize = kCanvasSize;
        options.ExitSquares = false;
        base_.start(rendering_.map(), options, &rendering_.tiles());
        baseStarted_ = true;
    }
    base_.complete();
    return base_.image();
}

MarkerHit WholeMapView::hitAt(QPoint viewportPoint)
{
    if (!hasMarkers())
        return {};
    const MarkerIndex& markers = session_.markers();
    QPoint cell = viewportPoint + offset();
    if (zoom_ >= 1) {
        if (zoom_ > 1)
            cell = QPoint(ScaledDown(cell.x(), 1 / zoom_), ScaledDown(cell.y(), 1 / zoom_));
        return markers.at(cell);
    }
    // Below 1:1 markers keep a least size on screen, so they are looked up
    // in a table of the reduced picture's own.
    Reduced& level = reduced();
    const QSize size = level.Picture.size();
    if (level.Hits.empty()) {
        level.Hits.assign(size_t(size.width()) * size.height(), 0);
        for (int i = 1; i <= markers.monsterCount(); ++i)
            Enter(level.Hits.data(), size, monsterArea(MonsterMarkerArea(markers.monster(i)).topLeft()), int16_t(i));
        for (int i = 1; i <= markers.exitCount(); ++i)
            Enter(level.Hits.data(), size, exitArea(ExitMarkerArea(markers.exit(i)).topLeft()), int16_t(-i));
    }
    if (!QRect(QPoint(0, 0), size).contains(cell))
        return {};
    const int16_t value = level.Hits[size_t(cell.y()) * size.width() + cell.x()];
    if (value > 0)
        return MarkerHit::monster(value);
    if (value < 0)
        return MarkerHit::exit(-value);
    return {};
}

std::optional<QPoint> WholeMapView::mapPixelAt(QPoint viewportPoint) const
{
    const QPoint p = viewportPoint + offset();
    const QPoint pixel(ScaledDown(p.x(), 1 / zoom_), ScaledDown(p.y(), 1 / zoom_));
    if (!QRect(QPoint(0, 0), rendering_.size()).contains(pixel))
        return std::nullopt;
    return pixel;
}

QPoint WholeMapView::toViewport(QPointF mapPoint) const
{
    return QPoint(int(std::floor(mapPoint.x() * zoom_)), int(std::floor(mapPoint.y() * zoom_))) - offset();
}

QRect WholeMapView::monsterArea(QPoint topLeft) const
{
    if (zoom_ >= 1)
        return QRect(toViewport(topLeft) + offset(),
                     ScaledUp(QSize(MonsterMarker::kSize, MonsterMarker::kSize), zoom_));
    // At least a pixel, so that no monster is lost between pixels.
    const QPoint last = topLeft + QPoint(MonsterMarker::kSize - 1, MonsterMarker::kSize - 1);
    return QRect(QPoint(ScaledDown(topLeft.x(), zoom_), ScaledDown(topLeft.y(), zoom_)),
                 QPoint(ScaledDown(last.x(), zoom_), ScaledDown(last.y(), zoom_)));
}

QRect WholeMapView::exitArea(QPoint topLeft) const
{
    if (zoom_ >= 1)
        return QRect(toViewport(topLeft) + offset(), ScaledUp(QSize(ExitMarker::kSize, ExitMarker::kSize), zoom_));
    return QRect(QPoint(ScaledDown(topLeft.x(), zoom_), ScaledDown(topLeft.y(), zoom_)),
                 QSize(ExitMarker::kSize, ExitMarker::kSize));
}

QRect WholeMapView::exitSquareOnScreen(QPoint exitTopLeft) const
{
    return exitArea(exitTopLeft).translated(-offset());
}

QRect WholeMapView::markerOnScreen(MarkerHit hit) const
{
    const QRect area = session_.markers().areaOf(hit);
    if (area.isEmpty())
        return {};
    if (hit.isExit())
        return exitSquareOnScreen(area.topLeft());
    return monsterArea(area.topLeft()).translated(-offset());
}

void WholeMapView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QRect content(-offset(), contentSize());
    if (!content.contains(exposed)) {
        for (const QRect& strip : QRegion(exposed).subtracted(QRegion(content)))
            painter.fillRect(strip, QColor::fromRgb(background_));
    }
    const QRect part = exposed.intersected(content);
    if (part.isEmpty())
        return;
    const QPoint source = part.topLeft() + offset();
    if (zoom_ == 1) {
        rendering_.draw(QRect(source, part.size()));
        painter.drawImage(part.topLeft(), rendering_.image(), QRect(source, part.size()));
    } else if (zoom_ < 1) {
        painter.drawImage(part.topLeft(), reduced().Picture, QRect(source, part.size()));
    } else {
        // Whole map pixels around the exposed part, each a sharp block.
        const int left = ScaledDown(source.x(), 1 / zoom_);
        const int top = ScaledDown(source.y(), 1 / zoom_);
        const int right = std::min(rendering_.size().width(), int(std::ceil((source.x() + part.width()) / zoom_)));
        const int bottom = std::min(rendering_.size().height(), int(std::ceil((source.y() + part.height()) / zoom_)));
        const QRectF target(QPointF(left * zoom_, top * zoom_) - QPointF(offset()),
                            QSizeF((right - left) * zoom_, (bottom - top) * zoom_));
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        rendering_.draw(QRect(left, top, right - left, bottom - top));
        painter.drawImage(target, rendering_.image(), QRectF(left, top, right - left, bottom - top));
    }
    if (revealed_ || revealedPoint_) {
        // A frame in two colours, seen on dark and light ground alike. A
        // point is framed as a monster standing there would be.
        const QRect marker = revealed_
            ? markerOnScreen(revealed_)
            : monsterArea(*revealedPoint_ - QPoint(MonsterMarker::kSize / 2, MonsterMarker::kSize / 2))
                  .translated(-offset());
        painter.setPen(QPen(Qt::white, 3));
        painter.drawRect(marker.adjusted(-5, -5, 4, 4));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(marker.adjusted(-5, -5, 4, 4));
    }
}

void WholeMapView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fitting_ && !rendering_.size().isEmpty()) {
        const double fitted = fittedZoom();
        if (fitted != zoom_) {
            zoom_ = fitted;
            emit zoomChanged(zoom_);
        }
    }
    updateScrollBars();
}

void WholeMapView::scrollContentsBy(int dx, int dy)
{
    viewport()->scroll(dx, dy);
}

bool WholeMapView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const MarkerHit hit = hitAt(help->pos());
        const QString text = MarkerToolTip(session_.markers(), hit, true);
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text), viewport(), markerOnScreen(hit));
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void WholeMapView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (dragging_) {
        const QPoint moved = at - dragStart_;
        horizontalScrollBar()->setValue(dragStartOffset_.x() - moved.x());
        verticalScrollBar()->setValue(dragStartOffset_.y() - moved.y());
        return;
    }
    const MarkerHit hit = hitAt(at);
    const std::optional<QPoint> pixel = mapPixelAt(at);
    if (!hit && pixel)
        emit cursorMoved(*pixel);
    pointer_.moved(hit, pixel);
}

void WholeMapView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (pointer_.pressed(event->button(), hitAt(at)) || event->button() != Qt::LeftButton)
        return;
    dragging_ = true;
    dragStart_ = at;
    dragStartOffset_ = offset();
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void WholeMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && std::exchange(dragging_, false)) {
        viewport()->unsetCursor();
        pointer_.cancelPress();
        return;
    }
    pointer_.released(event->button(), hitAt(event->position().toPoint()));
}

void WholeMapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    pointer_.doubleClicked(event->button(), hitAt(event->position().toPoint()));
    event->accept();
}

void WholeMapView::wheelEvent(QWheelEvent* event)
{
    if (!ZoomWithWheel(*this, wheel_, event))
        QAbstractScrollArea::wheelEvent(event);
}

void WholeMapView::keyPressEvent(QKeyEvent* event)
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

} // namespace mapview
