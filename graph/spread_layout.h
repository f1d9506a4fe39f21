#pragma once

#include "data/world_graph.h"
#include "graph/graph_layout.h"

#include <QSizeF>
#include <QString>

namespace mapview {

// A large graph laid out fast: a force-directed layout tells roughly where
// each node belongs, and this places every box in a cell of its own on a
// grid of boxes, so that no two boxes, nor the labels drawn within them,
// overlap at any zoom. Graphviz's own overlap removal costs several times the
// layout on a world of ten thousand maps; this costs milliseconds.

// Room a grid cell leaves around the largest box, in points.
inline constexpr qreal kSpreadGap = 12;
// Cells per node: enough free cells near each node's place that a crowded
// spot pushes its nodes out only a ring or two.
inline constexpr qreal kSpreadCellsPerNode = 2.5;

// Moves every node of layout to the centre of the free grid cell nearest to
// where its position, scaled to the grid, lands; nodes in order of their
// rows, so the same positions give the same grid. Bounds becomes the boxes'
// union. Edges are left alone: draw them after.
void SpreadOnGrid(GraphLayout& layout);

// Straight edges between the boxes' borders, with arrowheads as Graphviz
// draws them (at B, and at A too for an edge both ways), for every edge of
// graph whose two maps are nodes of layout; layout's own edges are replaced.
// Indexes the layout.
void DrawStraightEdges(GraphLayout& layout, const WorldGraph& graph);

// A box wide and tall enough for a label of the view's font, estimated from
// its characters: fast enough for ten thousand labels, where asking a font
// engine for each is most of a large layout. Longer labels are cut to fit
// by the view, which shows the whole of them in tooltips.
QSizeF LabelBox(const QString& label);

} // namespace mapview
