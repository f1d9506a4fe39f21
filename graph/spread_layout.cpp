#include "graph/spread_layout.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace mapview {

namespace {

// Graphviz's arrowhead length at arrowsize 1: the curve stops this short of
// the tip.
constexpr qreal kArrowLength = 10;

// Label metrics at the view's font, with room to spare: a wide character,
// a line, and the box's padding.
constexpr qreal kCharWidth = 7;
constexpr qreal kLineHeight = 14;
constexpr qreal kPadding = 10;
constexpr qreal kNarrowestBox = 54;
constexpr qreal kWidestBox = 160;

qint64 CellKey(qint64 column, qint64 row)
{
    return (row << 32) ^ (column & 0xffffffff);
}

// Where the segment from the centre of box towards target leaves the box.
QPointF BorderPoint(const QRectF& box, QPointF target)
{
    const QPointF centre = box.center();
    const QPointF d = target - centre;
    const qreal halfWidth = box.width() / 2;
    const qreal halfHeight = box.height() / 2;
    qreal t = 1;
    if (d.x() != 0)
        t = std::min(t, halfWidth / std::abs(d.x()));
    if (d.y() != 0)
        t = std::min(t, halfHeight / std::abs(d.y()));
    return centre + d * t;
}

} // namespace

QSizeF LabelBox(const QString& label)
{
    const QStringList lines = label.split(QLatin1Char('\n'));
    qsizetype longest = 0;
    for (const QString& line : lines)
        longest = std::max(longest, line.size());
    const qreal width = std::clamp(qreal(longest) * kCharWidth + kPadding, kNarrowestBox, kWidestBox);
    return {width, qreal(lines.size()) * kLineHeight + kPadding};
}

void SpreadOnGrid(GraphLayout& layout)
{
    if (layout.Nodes.isEmpty())
        return;
    QSizeF largest(1, 1);
    QPointF least = layout.Nodes.first().Centre;
    QPointF most = least;
    for (const GraphLayout::Node& node : std::as_const(layout.Nodes)) {
        largest = largest.expandedTo(node.Size);
        least = QPointF(std::min(least.x(), node.Centre.x()), std::min(least.y(), node.Centre.y()));
        most = QPointF(std::max(most.x(), node.Centre.x()), std::max(most.y(), node.Centre.y()));
    }
    // Not a QRectF union: that skips the empty rectangles points make.
    const QRectF spread(least, most);
    const QSizeF cell = largest + QSizeF(kSpreadGap, kSpreadGap);
    // The positions scaled so that their bounding box holds about
    // kSpreadCellsPerNode cells a node; a line of nodes (a flat box) spreads
    // along its length only.
    const qreal cells = kSpreadCellsPerNode * qreal(layout.Nodes.size());
    const qreal width = std::max(spread.width(), 1e-6);
    const qreal height = std::max(spread.height(), 1e-6);
    qreal scale = std::sqrt(cells * cell.width() * cell.height() / (width * height));
    if (spread.height() < 1e-6 || spread.width() < 1e-6)
        scale = cells * std::max(cell.width(), cell.height()) / std::max(width, height);
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1;

    std::unordered_set<qint64> taken;
    taken.reserve(size_t(layout.Nodes.size()) * 2);
    for (GraphLayout::Node& node : layout.Nodes) {
        const qreal x = (node.Centre.x() - spread.left()) * scale / cell.width();
        const qreal y = (node.Centre.y() - spread.top()) * scale / cell.height();
        const qint64 column = qint64(std::floor(x));
        const qint64 row = qint64(std::floor(y));
        // Rings of cells around the wanted one, the nearest free cell of
        // the first ring that has one; ties to the first found.
        qint64 bestColumn = column;
        qint64 bestRow = row;
        for (qint64 ring = 0;; ++ring) {
            qreal nearest = std::numeric_limits<qreal>::infinity();
            for (qint64 r = row - ring; r <= row + ring; ++r) {
                const bool edgeRow = r == row - ring || r == row + ring;
                for (qint64 c = column - ring; c <= column + ring; c += edgeRow ? 1 : 2 * std::max<qint64>(ring, 1)) {
                    if (taken.count(CellKey(c, r)))
                        continue;
                    const qreal dx = qreal(c) + 0.5 - x;
                    const qreal dy = qreal(r) + 0.5 - y;
                    const qreal distance = dx * dx + dy * dy;
                    if (distance < nearest) {
                        nearest = distance;
                        bestColumn = c;
                        bestRow = r;
                    }
                }
            }
            if (std::isfinite(nearest))
                break;
        }
        taken.insert(CellKey(bestColumn, bestRow));
        node.Centre = QPointF((qreal(bestColumn) + 0.5) * cell.width(), (qreal(bestRow) + 0.5) * cell.height());
    }

    QRectF bounds;
    for (const GraphLayout::Node& node : std::as_const(layout.Nodes))
        bounds |= node.rect();
    // From the origin, as Graphviz's drawings are.
    const QPointF shift = -bounds.topLeft();
    for (GraphLayout::Node& node : layout.Nodes)
        node.Centre += shift;
    layout.Bounds = QRectF(QPointF(0, 0), bounds.size());
}

void DrawStraightEdges(GraphLayout& layout, const WorldGraph& graph)
{
    layout.Edges.clear();
    layout.Edges.reserve(graph.Edges.size());
    for (const WorldGraphEdge& edge : graph.Edges) {
        const int a = layout.nodeIndex(edge.A);
        const int b = layout.nodeIndex(edge.B);
        if (a < 0 || b < 0)
            continue;
        const QRectF boxA = layout.Nodes[a].rect();
        const QRectF boxB = layout.Nodes[b].rect();
        GraphLayout::Edge drawn{edge.A, edge.B, {}, {}, {}};
        QPointF from = BorderPoint(boxA, boxB.center());
        QPointF to = BorderPoint(boxB, boxA.center());
        const QLineF line(from, to);
        const qreal length = line.length();
        if (length > 0) {
            const QPointF unit = (to - from) / length;
            // Boxes in neighbouring cells leave less room than two heads:
            // they share it with the line.
            const qreal head = std::min(kArrowLength, length / (edge.BothWays ? 3 : 2));
            drawn.ArrowAtB = to;
            to -= unit * head;
            if (edge.BothWays) {
                drawn.ArrowAtA = from;
                from += unit * head;
            }
        } else {
            drawn.ArrowAtB = to;
            if (edge.BothWays)
                drawn.ArrowAtA = from;
        }
        drawn.Points = {from, from, to, to};
        layout.Edges.append(std::move(drawn));
    }
    layout.index();
}

} // namespace mapview
