#include "ui/world_map_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace mapview {

namespace {

// Room around the drawing, in layout points, so that edge nodes are not cut
// by the view's border.
constexpr qreal kMargin = 20;
// A press that moves less than this is a click, not a drag.
constexpr int kDragDistance = 4;
constexpr qreal kEdgeTolerance = 4;

constexpr double kSteps[] = {1.0 / 16, 1.0 / 8, 0.25, 0.5, 0.75, 1, 1.5, 2, 3, 4};

double NextListedStep(double zoom, bool larger)
{
    if (larger) {
        for (double step : kSteps) {
            if (step > zoom * 1.0001)
                return step;
        }
        return kSteps[std::size(kSteps) - 1];
    }
    for (auto it = std::rbegin(kSteps); it != std::rend(kSteps); ++it) {
        if (*it < zoom / 1.0001)
            return *it;
    }
    return kSteps[0];
}

void AddArrow(QPainterPath& path, QPointF tip, QPointF from)
{
    const QPointF along = tip - from;
    const qreal length = std::hypot(along.x(), along.y());
    if (length <= 0)
        return;
    const QPointF unit = along / length;
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = tip - unit * 8;
    path.moveTo(tip);
    path.lineTo(base + normal * 3.5);
    path.lineTo(base - normal * 3.5);
    path.closeSubpath();
}

} // namespace

WorldMapView::WorldMapView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("graph"));
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
}

void WorldMapView::setGraph(GraphLayout layout, QList<NodeLook> nodes, QList<bool> dashedEdges, bool thumbnails)
{
    layout_ = std::move(layout);
    looks_ = std::move(nodes);
    looks_.resize(layout_.Nodes.size());
    dashedEdges_ = std::move(dashedEdges);
    dashedEdges_.resize(layout_.Edges.size());
    thumbnails_ = thumbnails;
    paths_.clear();
    paths_.reserve(layout_.Edges.size());
    for (const GraphLayout::Edge& edge : layout_.Edges) {
        QPainterPath path;
        if (!edge.Points.isEmpty()) {
            path.moveTo(edge.Points.first());
            for (qsizetype i = 1; i + 2 < edge.Points.size(); i += 3)
                path.cubicTo(edge.Points[i], edge.Points[i + 1], edge.Points[i + 2]);
        }
        paths_.append(path);
    }
    route_.clear();
    hovered_.reset();
    updateScrollBars();
    if (fitting_)
        zoom_ = fittedZoom();
    updateScrollBars();
    viewport()->update();
}

void WorldMapView::clear()
{
    setGraph({}, {}, {}, false);
}

void WorldMapView::setThumbnail(MapNumber map, const QImage& picture)
{
    pictures_.insert(map, picture);
    if (layout_.nodeIndex(map) >= 0)
        viewport()->update();
}

void WorldMapView::setHighlighted(std::optional<MapNumber> map)
{
    highlighted_ = map;
    viewport()->update();
}

void WorldMapView::setSelected(std::optional<MapNumber> map)
{
    selected_ = map;
    viewport()->update();
}

void WorldMapView::setRoute(QList<MapNumber> maps)
{
    if (route_ == maps)
        return;
    route_ = std::move(maps);
    viewport()->update();
}

void WorldMapView::centreOn(MapNumber map)
{
    const int row = layout_.nodeIndex(map);
    if (row < 0)
        return;
    const QPoint at = toViewport(layout_.Nodes[row].Centre) + offset();
    horizontalScrollBar()->setValue(at.x() - viewport()->width() / 2);
    verticalScrollBar()->setValue(at.y() - viewport()->height() / 2);
    viewport()->update();
}

QSize WorldMapView::contentSize() const
{
    const QRectF bounds = layout_.Bounds.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    return QSize(int(std::ceil(bounds.width() * zoom_)), int(std::ceil(bounds.height() * zoom_)));
}

QPoint WorldMapView::offset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF WorldMapView::toLayout(QPointF viewportPoint) const
{
    return (viewportPoint + QPointF(offset())) / zoom_ + layout_.Bounds.topLeft() - QPointF(kMargin, kMargin);
}

QPoint WorldMapView::toViewport(QPointF layoutPoint) const
{
    const QPointF scaled = (layoutPoint - layout_.Bounds.topLeft() + QPointF(kMargin, kMargin)) * zoom_;
    return (scaled - QPointF(offset())).toPoint();
}

std::optional<QPoint> WorldMapView::nodeOnScreen(MapNumber map) const
{
    const int row = layout_.nodeIndex(map);
    if (row < 0)
        return std::nullopt;
    return toViewport(layout_.Nodes[row].Centre);
}

int WorldMapView::nodeAt(QPoint viewportPoint) const
{
    return layout_.nodeAt(toLayout(QPointF(viewportPoint) + QPointF(0.5, 0.5)));
}

int WorldMapView::edgeAt(QPoint viewportPoint) const
{
    return layout_.edgeAt(toLayout(QPointF(viewportPoint) + QPointF(0.5, 0.5)), kEdgeTolerance / zoom_);
}

double WorldMapView::fittedZoom() const
{
    const QRectF bounds = layout_.Bounds.adjusted(-kMargin, -kMargin, kMargin, kMargin);
    if (bounds.isEmpty())
        return 1;
    const double zoom = std::min(viewport()->width() / bounds.width(), viewport()->height() / bounds.height());
    return std::clamp(zoom, kSmallestZoom, kLargestZoom);
}

void WorldMapView::setZoom(double zoom, std::optional<QPoint> anchor)
{
    fitting_ = zoom == kFit;
    const double wanted = fitting_ ? fittedZoom() : std::clamp(zoom, kSmallestZoom, kLargestZoom);
    applyZoom(wanted, anchor.value_or(QPoint(viewport()->width() / 2, viewport()->height() / 2)));
}

void WorldMapView::zoomIn(std::optional<QPoint> anchor)
{
    setZoom(NextListedStep(zoom_, true), anchor);
}

void WorldMapView::zoomOut(std::optional<QPoint> anchor)
{
    setZoom(NextListedStep(zoom_, false), anchor);
}

void WorldMapView::applyZoom(double zoom, QPoint anchor)
{
    const QPointF point = toLayout(anchor);
    zoom_ = zoom;
    updateScrollBars();
    const QPointF scaled = (point - layout_.Bounds.topLeft() + QPointF(kMargin, kMargin)) * zoom_;
    horizontalScrollBar()->setValue(int(std::floor(scaled.x() - anchor.x())));
    verticalScrollBar()->setValue(int(std::floor(scaled.y() - anchor.y())));
    viewport()->update();
}

void WorldMapView::updateScrollBars()
{
    const QSize content = contentSize();
    const QSize area = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    verticalScrollBar()->setRange(0, std::max(0, content.height() - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void WorldMapView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fitting_)
        zoom_ = fittedZoom();
    updateScrollBars();
}

bool WorldMapView::routeHas(MapNumber a, MapNumber b) const
{
    for (qsizetype i = 0; i + 1 < route_.size(); ++i) {
        if ((route_[i] == a && route_[i + 1] == b) || (route_[i] == b && route_[i + 1] == a))
            return true;
    }
    return false;
}

void WorldMapView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    if (layout_.Nodes.isEmpty())
        return;
    const QRectF exposed =
        QRectF(toLayout(event->rect().topLeft()), toLayout(event->rect().bottomRight() + QPoint(1, 1)))
            .adjusted(-2, -2, 2, 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-QPointF(offset()));
    painter.scale(zoom_, zoom_);
    painter.translate(-layout_.Bounds.topLeft() + QPointF(kMargin, kMargin));

    const QColor ink = palette().color(QPalette::Text);
    const QColor routeInk(200, 40, 40);
    for (qsizetype i = 0; i < layout_.Edges.size(); ++i) {
        const GraphLayout::Edge& edge = layout_.Edges[i];
        if (!paths_[i].controlPointRect().adjusted(-10, -10, 10, 10).intersects(exposed))
            continue;
        const bool onRoute = !route_.isEmpty() && routeHas(edge.A, edge.B);
        QPen pen(onRoute ? routeInk : ink, onRoute ? 2.5 : 1);
        pen.setCosmetic(!onRoute);
        if (dashedEdges_[i])
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(paths_[i]);
        QPainterPath arrows;
        if (edge.ArrowAtB && !edge.Points.isEmpty())
            AddArrow(arrows, *edge.ArrowAtB, edge.Points.last());
        if (edge.ArrowAtA && !edge.Points.isEmpty())
            AddArrow(arrows, *edge.ArrowAtA, edge.Points.first());
        if (!arrows.isEmpty()) {
            pen.setStyle(Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(pen.color());
            painter.drawPath(arrows);
        }
    }

    const QFontMetrics metrics = painter.fontMetrics();
    for (qsizetype i = 0; i < layout_.Nodes.size(); ++i) {
        const GraphLayout::Node& node = layout_.Nodes[i];
        const QRectF box = node.rect();
        if (!box.intersects(exposed))
            continue;
        const MapNumber map = node.Map;
        const bool shown = highlighted_ == map;
        const bool onRoute = route_.contains(map);
        QPen pen(onRoute && !shown ? routeInk : ink, shown ? 3 : (onRoute || selected_ == map ? 2 : 1));
        if (looks_[i].Dashed)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(selected_ == map ? palette().color(QPalette::Highlight).lighter(170)
                                          : palette().color(QPalette::Window));
        painter.drawRect(box);
        const QString label = metrics.elidedText(looks_[i].Label, Qt::ElideRight, int(box.width()) - 4);
        if (thumbnails_) {
            const QRectF textBox(box.left(), box.bottom() - metrics.height() - 2, box.width(), metrics.height() + 2);
            const QImage picture = pictures_.value(map);
            if (!picture.isNull()) {
                const QRectF room = box.adjusted(3, 3, -3, -textBox.height() - 1);
                QSizeF size = QSizeF(picture.size()).scaled(room.size(), Qt::KeepAspectRatio);
                const QRectF target(room.center().x() - size.width() / 2, room.center().y() - size.height() / 2,
                                    size.width(), size.height());
                painter.drawImage(target, picture);
            }
            painter.setPen(ink);
            painter.drawText(textBox, Qt::AlignCenter, label);
        } else {
            painter.setPen(ink);
            painter.drawText(box, Qt::AlignCenter, label);
        }
    }
}

bool WorldMapView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text;
        QRect area;
        if (const int node = nodeAt(help->pos()); node >= 0 && nodeTooltip) {
            text = nodeTooltip(node);
            const QRectF box = layout_.Nodes[node].rect();
            area = QRect(toViewport(box.topLeft()), toViewport(box.bottomRight()));
        } else if (const int edge = edgeAt(help->pos()); edge >= 0 && edgeTooltip) {
            text = edgeTooltip(edge);
            area = QRect(help->pos() - QPoint(4, 4), QSize(9, 9));
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text), viewport(), area);
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void WorldMapView::setHovered(std::optional<MapNumber> map)
{
    if (hovered_ == map)
        return;
    hovered_ = map;
    emit nodeHovered(map);
}

void WorldMapView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (pressed_ && (dragging_ || (at - pressAt_).manhattanLength() >= kDragDistance)) {
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
        horizontalScrollBar()->setValue(pressOffset_.x() - (at.x() - pressAt_.x()));
        verticalScrollBar()->setValue(pressOffset_.y() - (at.y() - pressAt_.y()));
        return;
    }
    const int node = nodeAt(at);
    setHovered(node >= 0 ? std::optional<MapNumber>(layout_.Nodes[node].Map) : std::nullopt);
}

void WorldMapView::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    if (!pressed_)
        setHovered(std::nullopt);
}

void WorldMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    pressAt_ = event->position().toPoint();
    pressOffset_ = offset();
}

void WorldMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    pressed_ = false;
    if (dragging_) {
        dragging_ = false;
        viewport()->unsetCursor();
        return;
    }
    if (const int node = nodeAt(event->position().toPoint()); node >= 0)
        emit nodeClicked(layout_.Nodes[node].Map);
}

void WorldMapView::wheelEvent(QWheelEvent* event)
{
    if (!ZoomWithWheel(*this, wheel_, event))
        QAbstractScrollArea::wheelEvent(event);
}

void WorldMapView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_0:
        setZoom(kFit);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace mapview
