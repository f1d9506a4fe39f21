#pragma once

#include "data/map_files.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace mapview {

// A laid-out world graph as a widget paints and hit-tests it: plain values in
// points, y growing downwards, the drawing within Bounds. No Graphviz type
// shows here.
struct GraphLayout {
    struct Node {
        MapNumber Map = 0;
        QPointF Centre;
        QSizeF Size;
        QRectF rect() const
        {
            return {Centre.x() - Size.width() / 2, Centre.y() - Size.height() / 2, Size.width(), Size.height()};
        }
    };
    struct Edge {
        MapNumber A = 0; // as in WorldGraphEdge: both ways from the smaller number, else from the exits' map
        MapNumber B = 0;
        // Cubic Bézier pieces end to end: the start, then three points a
        // piece (QPainterPath::moveTo, then cubicTo). A straight edge is one
        // piece. The curve stops short of the arrowheads.
        QList<QPointF> Points;
        std::optional<QPointF> ArrowAtA; // the tip of the arrowhead at A, for an edge both ways
        std::optional<QPointF> ArrowAtB;
    };

    QRectF Bounds;
    QList<Node> Nodes; // by map number
    QList<Edge> Edges; // by A, then B

    // Row of map n in Nodes, or -1.
    int nodeIndex(MapNumber n) const;

    // Fills the hit tables; call once the lists are final. Without it, the
    // lookups below find nothing.
    void index();
    // The node whose box holds point, the last in Nodes when boxes overlap;
    // -1 for none. Looks at one cell of a grid: a pointer move costs the same
    // however many nodes there are.
    int nodeAt(QPointF point) const;
    // The edge nearest to point within tolerance, or -1.
    int edgeAt(QPointF point, qreal tolerance) const;

private:
    struct Grid {
        QPointF Origin;
        qreal Cell = 1;
        int Columns = 0;
        int Rows = 0;
        std::vector<int32_t> First; // per cell, and one past the last
        std::vector<int32_t> Items;
        int cellOf(qreal x, qreal y) const;
    };
    struct Segment {
        QPointF From;
        QPointF To;
        int32_t Edge = 0;
    };
    Grid nodeGrid_;
    Grid edgeGrid_;
    std::vector<Segment> segments_;
};

} // namespace mapview
