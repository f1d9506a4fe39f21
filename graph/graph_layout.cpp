/*
 * Answers which node box or edge lies under a point without scanning the whole drawing. index()
 * flattens the edges into straight segments and sorts nodes and segments into two uniform grids;
 * nodeAt() and edgeAt() then test only the items listed in the cells around the point. The grids
 * store positions in Nodes and segments_, so index() has to run again after either list changes.
 * Edge lookups use the copied segments, while node lookups read the boxes from Nodes itself.
 */
#include "graph/graph_layout.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace mapview {

namespace {

// Pieces that bend are followed by this many straight segments: far finer
// than a pointer needs at any zoom a whole world is read at.
constexpr int kSegmentsPerCurve = 8;

QPointF Bezier(const QPointF* p, qreal t)
{
    const qreal u = 1 - t;
    return u * u * u * p[0] + 3 * u * u * t * p[1] + 3 * u * t * t * p[2] + t * t * t * p[3];
}

// Divides the cross product by the chord's length to get each control point's distance from the
// line, and accepts less than 0.01. A zero-length chord has no direction to divide by, so it
// counts as straight only when all four points coincide; a loop returning to its start is thus
// still subdivided.
bool IsStraight(const QPointF* p)
{
    const QLineF chord(p[0], p[3]);
    const qreal length = chord.length();
    if (length == 0)
        return p[1] == p[0] && p[2] == p[0];
    const auto off = [&](QPointF q) {
        const QPointF d = chord.p2() - chord.p1();
        return std::abs(d.x() * (q.y() - p[0].y()) - d.y() * (q.x() - p[0].x())) / length;
    };
    return off(p[1]) < 0.01 && off(p[2]) < 0.01;
}

// Projects p onto the line and clamps t to 0..1, so beyond an end the distance is to that end. For
// a = (0,0), b = (10,0), p = (13,4), t is 1.3, clamped to 1, and the result is 5. A zero-length
// segment is measured as the point a.
qreal DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const qreal length2 = QPointF::dotProduct(d, d);
    const qreal t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, a + t * d).length();
}

} // namespace

// Points outside the grid fall into the nearest border cell, so the result is a valid index once
// the grid has been shaped. Callers recover row and column by dividing by Columns: with 10
// columns, row 2 and column 3 give 23, and 23 / 10 and 23 % 10 give them back.
int GraphLayout::Grid::cellOf(qreal x, qreal y) const
{
    const int column = std::clamp(int(std::floor((x - Origin.x()) / Cell)), 0, Columns - 1);
    const int row = std::clamp(int(std::floor((y - Origin.y()) / Cell)), 0, Rows - 1);
    return row * Columns + column;
}

// The binary search relies on Nodes being sorted by map number.
int GraphLayout::nodeIndex(MapNumber n) const
{
    const auto at = std::lower_bound(Nodes.cbegin(), Nodes.cend(), n,
                                     [](const Node& node, MapNumber map) { return node.Map < map; });
    return at != Nodes.cend() && at->Map == n ? int(at - Nodes.cbegin()) : -1;
}

void GraphLayout::index()
{
    // Everything drawn, with a margin for boxes and curves just outside.
    QRectF area = Bounds;
    for (const Node& node : std::as_const(Nodes))
        area |= node.rect();
    // Also keeps the area at least 2 by 2, so the cell sizes below never come from an empty area.
    area.adjust(-1, -1, 1, 1);

    // Counting sort of (cell, item) pairs into one array per grid.
    const auto fill = [](Grid& grid, const std::vector<std::pair<int32_t, int32_t>>& pairs) {
        // Counts go one slot late, so that the running sum turns First[c] into the start of cell c
        // and First[c + 1] into its end. Cells 0, 2, 0 of a three-cell grid count as 0,2,0,1 and
        // sum to 0,2,2,3.
        grid.First.assign(size_t(grid.Columns) * size_t(grid.Rows) + 1, 0);
        for (const auto& [cell, item] : pairs)
            ++grid.First[cell + 1];
        for (size_t i = 1; i < grid.First.size(); ++i)
            grid.First[i] += grid.First[i - 1];
        grid.Items.assign(pairs.size(), 0);
        std::vector<int32_t> next(grid.First.begin(), grid.First.end() - 1);
        for (const auto& [cell, item] : pairs)
            grid.Items[next[cell]++] = item;
    };
    const auto shape = [&](Grid& grid, qreal cell) {
        // Never more cells than a few per item, however far apart they lie.
        grid.Origin = area.topLeft();
        grid.Cell = std::max(cell, 1e-3);
        grid.Columns = std::max(1, int(std::ceil(area.width() / grid.Cell)));
        grid.Rows = std::max(1, int(std::ceil(area.height() / grid.Cell)));
    };

    // Nodes: cells about as many as nodes, and no smaller than a box.
    qreal widest = 1;
    for (const Node& node : std::as_const(Nodes))
        widest = std::max({widest, node.Size.width(), node.Size.height()});
    // 100 small nodes in an area of 1000 by 1000 give cells of 100, a grid of 10 by 10.
    const qreal nodeCell =
        std::max(widest, std::sqrt(area.width() * area.height() / std::max<qsizetype>(Nodes.size(), 1)));
    shape(nodeGrid_, nodeCell);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (qsizetype i = 0; i < Nodes.size(); ++i) {
        const QRectF box = Nodes[i].rect();
        const int first = nodeGrid_.cellOf(box.left(), box.top());
        const int last = nodeGrid_.cellOf(box.right(), box.bottom());
        // A box is listed in every cell it touches, which lets nodeAt() look at a single cell.
        for (int row = first / nodeGrid_.Columns; row <= last / nodeGrid_.Columns; ++row) {
            for (int column = first % nodeGrid_.Columns; column <= last % nodeGrid_.Columns; ++column)
                pairs.emplace_back(row * nodeGrid_.Columns + column, int32_t(i));
        }
    }
    fill(nodeGrid_, pairs);

    // Edges as straight segments.
    segments_.clear();
    for (qsizetype e = 0; e < Edges.size(); ++e) {
        const QList<QPointF>& points = Edges[e].Points;
        // Neighbouring pieces share an end point, hence steps of 3: seven points make two pieces,
        // and fewer than four make none.
        for (qsizetype i = 0; i + 3 < points.size(); i += 3) {
            const QPointF* piece = points.constData() + i;
            if (IsStraight(piece)) {
                segments_.push_back({piece[0], piece[3], int32_t(e)});
                continue;
            }
            QPointF from = piece[0];
            for (int k = 1; k <= kSegmentsPerCurve; ++k) {
                const QPointF to = Bezier(piece, qreal(k) / kSegmentsPerCurve);
                segments_.push_back({from, to, int32_t(e)});
                from = to;
            }
        }
    }
    // A whole world's edges are long and cross each other everywhere: cells
    // sized so that a segment spans a few on average keep the table to a few
    // entries per segment.
    qreal totalLength = 0;
    for (const Segment& segment : segments_)
        totalLength += QLineF(segment.From, segment.To).length();
    const qreal count = qreal(std::max<size_t>(segments_.size(), 1));
    // The second term is a quarter of the mean segment length; the third holds the grid to roughly
    // 4 * count + 1024 cells, however large the area.
    shape(edgeGrid_,
          std::max(
              {nodeCell, totalLength / (4 * count), std::sqrt(area.width() * area.height() / (4 * count + 1024))}));
    pairs.clear();
    for (size_t s = 0; s < segments_.size(); ++s) {
        // Walks the cells the segment crosses, one step a cell.
        const Segment& segment = segments_[s];
        const QPointF a = (segment.From - edgeGrid_.Origin) / edgeGrid_.Cell;
        const QPointF b = (segment.To - edgeGrid_.Origin) / edgeGrid_.Cell;
        const auto clampColumn = [&](qreal x) { return std::clamp(int(std::floor(x)), 0, edgeGrid_.Columns - 1); };
        const auto clampRow = [&](qreal y) { return std::clamp(int(std::floor(y)), 0, edgeGrid_.Rows - 1); };
        int column = clampColumn(a.x());
        int row = clampRow(a.y());
        const int lastColumn = clampColumn(b.x());
        const int lastRow = clampRow(b.y());
        const qreal dx = b.x() - a.x();
        const qreal dy = b.y() - a.y();
        const int stepX = dx > 0 ? 1 : -1;
        const int stepY = dy > 0 ? 1 : -1;
        const qreal inf = std::numeric_limits<qreal>::infinity();
        const qreal deltaX = dx != 0 ? std::abs(1 / dx) : inf;
        const qreal deltaY = dy != 0 ? std::abs(1 / dy) : inf;
        // nextX and nextY are the fractions of the segment at which it crosses the next column and
        // row border. From x = 1.25 to 3.25, deltaX is 0.5 and the crossings come at 0.375 and
        // 0.875. An axis without movement gets infinity and is never stepped.
        qreal nextX = dx != 0 ? (stepX > 0 ? (column + 1 - a.x()) : (a.x() - column)) * deltaX : inf;
        qreal nextY = dy != 0 ? (stepY > 0 ? (row + 1 - a.y()) : (a.y() - row)) * deltaY : inf;
        pairs.emplace_back(row * edgeGrid_.Columns + column, int32_t(s));
        // The limit ends the walk even if rounding leads it past the last cell.
        for (int guard = edgeGrid_.Columns + edgeGrid_.Rows; guard > 0 && (column != lastColumn || row != lastRow);
             --guard) {
            if (nextX < nextY) {
                column = std::clamp(column + stepX, 0, edgeGrid_.Columns - 1);
                nextX += deltaX;
            } else {
                row = std::clamp(row + stepY, 0, edgeGrid_.Rows - 1);
                nextY += deltaY;
            }
            pairs.emplace_back(row * edgeGrid_.Columns + column, int32_t(s));
        }
    }
    fill(edgeGrid_, pairs);
}

int GraphLayout::nodeAt(QPointF point) const
{
    if (nodeGrid_.First.empty())
        return -1;
    const int cell = nodeGrid_.cellOf(point.x(), point.y());
    int found = -1;
    for (int32_t i = nodeGrid_.First[cell]; i < nodeGrid_.First[cell + 1]; ++i) {
        const int node = nodeGrid_.Items[i];
        // Items of a cell are in ascending order, and the highest index wins where boxes overlap.
        if (node > found && Nodes[node].rect().contains(point))
            found = node;
    }
    return found;
}

int GraphLayout::edgeAt(QPointF point, qreal tolerance) const
{
    if (edgeGrid_.First.empty())
        return -1;
    // A segment within tolerance may run only through a neighbouring cell, so the whole square
    // around the point is searched.
    const int first = edgeGrid_.cellOf(point.x() - tolerance, point.y() - tolerance);
    const int last = edgeGrid_.cellOf(point.x() + tolerance, point.y() + tolerance);
    int found = -1;
    qreal nearest = tolerance;
    for (int row = first / edgeGrid_.Columns; row <= last / edgeGrid_.Columns; ++row) {
        for (int column = first % edgeGrid_.Columns; column <= last % edgeGrid_.Columns; ++column) {
            const int cell = row * edgeGrid_.Columns + column;
            for (int32_t i = edgeGrid_.First[cell]; i < edgeGrid_.First[cell + 1]; ++i) {
                const Segment& segment = segments_[edgeGrid_.Items[i]];
                const qreal distance = DistanceToSegment(point, segment.From, segment.To);
                // nearest starts at tolerance and shrinks with each hit, so a distance of exactly
                // tolerance still counts. A segment listed in several cells is merely measured
                // again.
                if (distance <= nearest) {
                    nearest = distance;
                    found = segment.Edge;
                }
            }
        }
    }
    return found;
}

} // namespace mapview
