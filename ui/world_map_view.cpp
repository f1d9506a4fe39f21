/*
 * Draws a laid-out graph of maps, with its boxes, edges, arrowheads, labels and thumbnails, and
 * turns the mouse into hover, click and tooltip results. setGraph installs a layout with per-node
 * and per-edge data matched by index, and painting and hit tests then read that shared state.
 * Layout points reach the screen by one mapping, a shift by the bounds and margin, then zoom, then
 * scroll offset, which the painter's transform repeats, so what is drawn and what is hit agree.
 * The setters change state and ask for a repaint, and hover and clicks leave as signals carrying
 * map numbers.
 */
#include "ui/world_map_view.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace mapview {

namespace {

// Room around the drawing, in layout points, so that edge nodes are not cut
// by the view's border.
constexpr qreal kMargin = 20;
// In screen pixels: edgeAt divides it by the zoom, so at zoom 0.5 an edge is caught within 8
// layout units, still 4 pixels on screen.
constexpr qreal kEdgeTolerance = 4;

// Adds a closed triangle 8 units long and 7 wide at its base; from gives the direction and nothing
// else. With tip (10, 0) and from (0, 0) the base centre is (2, 0) and the corners are (2, 3.5)
// and (2, -3.5).
void AddArrow(QPainterPath& path, QPointF tip, QPointF from)
{
    const QPointF along = tip - from;
    const qreal length = std::hypot(along.x(), along.y());
    // Equal points give no direction, and the division below would be by zero.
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

WorldMapView::WorldMapView(QWidget* parent) : ZoomableView(kRange, parent)
{
    setObjectName(QStringLiteral("graph"));
    // The viewport fills its own background, so paintEvent can return at once for an empty graph
    // and leave a blank view.
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

// Replaces the graph and drops the route and the hover, without emitting nodeHovered. The
// highlight, the selection and the thumbnails are held by map number and are left as they are.
void WorldMapView::setGraph(GraphLayout layout, QList<NodeLook> nodes, QList<bool> dashedEdges, bool thumbnails)
{
    layout_ = std::move(layout);
    looks_ = std::move(nodes);
    // Shorter lists are filled with defaults and longer ones cut, so that paintEvent can index
    // looks_ and dashedEdges_ by node and edge row without checks.
    looks_.resize(layout_.Nodes.size());
    dashedEdges_ = std::move(dashedEdges);
    dashedEdges_.resize(layout_.Edges.size());
    thumbnails_ = thumbnails;
    // Bounds only: a whole world has a hundred thousand edges, and a path
    // each cost more than reading its layout back. Paths are made as edges
    // come into sight.
    edgeBounds_.clear();
    edgeBounds_.reserve(layout_.Edges.size());
    for (const GraphLayout::Edge& edge : layout_.Edges) {
        // A Bezier curve stays within the box of its control points, so this box is enough to
        // decide visibility. An edge without points still gets an entry, which keeps edgeBounds_
        // in step with layout_.Edges.
        qreal left = 0, top = 0, right = 0, bottom = 0;
        for (qsizetype i = 0; i < edge.Points.size(); ++i) {
            const QPointF p = edge.Points[i];
            left = i ? std::min(left, p.x()) : p.x();
            right = i ? std::max(right, p.x()) : p.x();
            top = i ? std::min(top, p.y()) : p.y();
            bottom = i ? std::max(bottom, p.y()) : p.y();
        }
        edgeBounds_.append(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    route_.clear();
    hovered_.reset();
    // Comes after layout_ is replaced, because unzoomedSize() is computed from it.
    contentResized();
}

void WorldMapView::clear()
{
    setGraph({}, {}, {}, false);
}

// The picture is kept even when the map has no node in the present graph, so a later graph can use
// it; a repaint is asked for only when there is a node.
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
    // The same mapping as toViewport before the scroll offset is taken off. With bounds starting
    // at (-50, 0), a centre at (50, 30) and zoom 2, the result is (240, 100).
    centreOnContent((layout_.Nodes[row].Centre - layout_.Bounds.topLeft() + QPointF(kMargin, kMargin)) * zoom());
}

QSizeF WorldMapView::unzoomedSize() const
{
    // An empty graph has no size, not the margins alone.
    if (layout_.Nodes.isEmpty())
        return {};
    return layout_.Bounds.adjusted(-kMargin, -kMargin, kMargin, kMargin).size();
}

// The inverse of toViewport, apart from that one's rounding to whole pixels. A change to the
// margin or the order of steps must be made in both, in centreOn and in paintEvent's transform.
QPointF WorldMapView::toLayout(QPointF viewportPoint) const
{
    return (viewportPoint + QPointF(offset())) / zoom() + layout_.Bounds.topLeft() - QPointF(kMargin, kMargin);
}

QPoint WorldMapView::toViewport(QPointF layoutPoint) const
{
    const QPointF scaled = (layoutPoint - layout_.Bounds.topLeft() + QPointF(kMargin, kMargin)) * zoom();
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
    // Half a pixel is added to test the pixel's centre rather than its corner. The result is a row
    // in layout_.Nodes, and callers take a negative one as a miss.
    return layout_.nodeAt(toLayout(QPointF(viewportPoint) + QPointF(0.5, 0.5)));
}

int WorldMapView::edgeAt(QPoint viewportPoint) const
{
    return layout_.edgeAt(toLayout(QPointF(viewportPoint) + QPointF(0.5, 0.5)), kEdgeTolerance / zoom());
}

// True when a and b are neighbours on the route, in either direction. For the route 3, 7, 9 the
// pairs 3-7 and 9-7 match but 3-9 does not.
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
    // QRect's bottomRight() is the last pixel inside, hence the extra (1, 1) to reach its far
    // edge. The 2 units around take in pen width and smoothing.
    const QRectF exposed =
        QRectF(toLayout(event->rect().topLeft()), toLayout(event->rect().bottomRight() + QPoint(1, 1)))
            .adjusted(-2, -2, 2, 2);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painter transforms apply to a point in reverse order of these calls: bounds and margin
    // first, then zoom, then scroll, as in toViewport.
    painter.translate(-QPointF(offset()));
    painter.scale(zoom(), zoom());
    painter.translate(-layout_.Bounds.topLeft() + QPointF(kMargin, kMargin));

    const QColor ink = palette().color(QPalette::Text);
    const QColor routeInk(200, 40, 40);
    // Plain edges gathered by style and drawn in one call each: a whole
    // world's view crosses thousands of them. Arrowheads only where their
    // tips are in sight. Route edges go on top, one at a time.
    QList<QLineF> lines[2];
    // Index 0 holds solid edges and index 1 dashed ones, as in lines.
    QPainterPath curves[2];
    QPainterPath heads;
    QList<qsizetype> onRoute;
    const QRectF sight = exposed.adjusted(-10, -10, 10, 10);
    for (qsizetype i = 0; i < layout_.Edges.size(); ++i) {
        const GraphLayout::Edge& edge = layout_.Edges[i];
        // The bounds leave out arrowheads and pen width, which the 10 units allow for. They also
        // give area to a horizontal or vertical edge, whose box is flat and would intersect
        // nothing.
        if (!edgeBounds_[i].adjusted(-10, -10, 10, 10).intersects(exposed) || edge.Points.isEmpty())
            continue;
        if (!route_.isEmpty() && routeHas(edge.A, edge.B)) {
            onRoute.append(i);
            continue;
        }
        const int style = dashedEdges_[i] ? 1 : 0;
        // A cubic whose control points sit on its ends is a straight line, so it can go into the
        // cheaper drawLines batch.
        if (edge.Points.size() == 4 && edge.Points[0] == edge.Points[1] && edge.Points[2] == edge.Points[3]) {
            lines[style].append(QLineF(edge.Points.first(), edge.Points.last()));
        } else {
            curves[style].moveTo(edge.Points.first());
            // Points are a start followed by triples, two controls and an end: 7 points give
            // curves at k = 1 and k = 4. An incomplete last triple is skipped.
            for (qsizetype k = 1; k + 2 < edge.Points.size(); k += 3)
                curves[style].cubicTo(edge.Points[k], edge.Points[k + 1], edge.Points[k + 2]);
        }
        if (edge.ArrowAtB && sight.contains(*edge.ArrowAtB))
            AddArrow(heads, *edge.ArrowAtB, edge.Points.last());
        if (edge.ArrowAtA && sight.contains(*edge.ArrowAtA))
            AddArrow(heads, *edge.ArrowAtA, edge.Points.first());
    }
    QPen plain(ink, 1);
    // Cosmetic, so these lines stay one pixel wide at any zoom, unlike the route pen below, whose
    // 2.5 units grow with it.
    plain.setCosmetic(true);
    painter.setBrush(Qt::NoBrush);
    for (int style = 0; style < 2; ++style) {
        plain.setStyle(style ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(plain);
        painter.drawLines(lines[style]);
        painter.drawPath(curves[style]);
    }
    // The loop above ends with the dashed style, which would otherwise outline the arrowheads.
    plain.setStyle(Qt::SolidLine);
    painter.setPen(plain);
    painter.setBrush(ink);
    painter.drawPath(heads);
    for (const qsizetype i : std::as_const(onRoute)) {
        const GraphLayout::Edge& edge = layout_.Edges[i];
        // Points is not empty here, since the first pass skips such edges before filling onRoute.
        QPainterPath path(edge.Points.first());
        for (qsizetype k = 1; k + 2 < edge.Points.size(); k += 3)
            path.cubicTo(edge.Points[k], edge.Points[k + 1], edge.Points[k + 2]);
        QPen pen(routeInk, 2.5);
        if (dashedEdges_[i])
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        QPainterPath arrows;
        if (edge.ArrowAtB)
            AddArrow(arrows, *edge.ArrowAtB, edge.Points.last());
        if (edge.ArrowAtA)
            AddArrow(arrows, *edge.ArrowAtA, edge.Points.first());
        if (!arrows.isEmpty()) {
            pen.setStyle(Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(pen.color());
            painter.drawPath(arrows);
        }
    }

    const QFontMetrics metrics = painter.fontMetrics();
    // Nodes come after the edges, so their filled boxes cover any line running beneath them.
    for (qsizetype i = 0; i < layout_.Nodes.size(); ++i) {
        const GraphLayout::Node& node = layout_.Nodes[i];
        const QRectF box = node.rect();
        if (!box.intersects(exposed))
            continue;
        const MapNumber map = node.Map;
        const bool shown = highlighted_ == map;
        const bool onRoute = route_.contains(map);
        // The highlight wins over the route: a highlighted node has a 3-unit outline in the text
        // colour, a route node a 2-unit red one, and a merely selected node 2 units in the text
        // colour.
        QPen pen(onRoute && !shown ? routeInk : ink, shown ? 3 : (onRoute || selected_ == map ? 2 : 1));
        if (looks_[i].Dashed)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(selected_ == map ? palette().color(QPalette::Highlight).lighter(170)
                                          : palette().color(QPalette::Window));
        painter.drawRect(box);
        // Each line cut to the box: a label never reaches into another box.
        QStringList lines = looks_[i].Label.split(QLatin1Char('\n'));
        for (QString& line : lines)
            line = metrics.elidedText(line, Qt::ElideRight, int(box.width()) - 4);
        const QString label = lines.join(QLatin1Char('\n'));
        if (thumbnails_) {
            // The label takes a strip at the bottom of the box, as high as its lines need, and the
            // picture gets what is left above.
            const qreal textHeight = metrics.height() * qreal(lines.size()) + 2;
            const QRectF textBox(box.left(), box.bottom() - textHeight, box.width(), textHeight);
            const QImage picture = pictures_.value(map);
            if (!picture.isNull()) {
                const QRectF room = box.adjusted(3, 3, -3, -textBox.height() - 1);
                // Scaled up or down to fit: a 100 x 50 picture in a 60 x 60 room becomes 60 x 30,
                // centred with 15 units free above and below.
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
        // A node is tried before an edge, since boxes are drawn over edges. Without a nodeTooltip
        // callback the edge is tried even over a node.
        if (const int node = nodeAt(help->pos()); node >= 0 && nodeTooltip) {
            text = nodeTooltip(node);
            const QRectF box = layout_.Nodes[node].rect();
            area = QRect(toViewport(box.topLeft()), toViewport(box.bottomRight()));
        } else if (const int edge = edgeAt(help->pos()); edge >= 0 && edgeTooltip) {
            text = edgeTooltip(edge);
            // A 9 x 9 square centred on the pointer: moving out of it hides the tip, so another
            // edge nearby can show its own.
            area = QRect(help->pos() - QPoint(4, 4), QSize(9, 9));
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Converted from plain text so that characters such as < in a label are shown and not
            // read as markup.
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(text), viewport(), area);
        }
        return true;
    }
    return ZoomableView::viewportEvent(event);
}

// Emits on a change alone, so moving about inside one box gives a single signal; no value means
// that the pointer left the nodes.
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
    // A move taken by a drag leaves the hovered map as it was.
    if (dragTo(at))
        return;
    const int node = nodeAt(at);
    setHovered(node >= 0 ? std::optional<MapNumber>(layout_.Nodes[node].Map) : std::nullopt);
}

void WorldMapView::leaveEvent(QEvent* event)
{
    ZoomableView::leaveEvent(event);
    // With the button held, a drag may go on outside the view, so the hover is kept.
    if (!pressedForDrag())
        setHovered(std::nullopt);
}

void WorldMapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        ZoomableView::mousePressEvent(event);
        return;
    }
    pressForDrag(event->position().toPoint());
}

void WorldMapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedForDrag()) {
        ZoomableView::mouseReleaseEvent(event);
        return;
    }
    // A press that became a drag is not a click. Otherwise the node under the point of release is
    // the one reported.
    if (releaseDrag())
        return;
    if (const int node = nodeAt(event->position().toPoint()); node >= 0)
        emit nodeClicked(layout_.Nodes[node].Map);
}

} // namespace mapview
