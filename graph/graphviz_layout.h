#pragma once

#include "data/world_graph.h"
#include "graph/graph_layout.h"

#include <QByteArray>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace mapview {

// Graphviz keeps its state in globals and cannot be interrupted: every
// function here takes one lock of the process, so layouts run one at a time
// whatever thread calls them. One that may run long (the whole world: seconds)
// belongs in a child process, `mapviewer --world-graph - ...`, which can be
// killed when its result is no longer wanted; ReadLaidOutDot reads its output.

// Spread: twopi's rings around a root, then every box moved to a cell of its
// own on a grid (graph/spread_layout.h), edges straight. On the 10,000-map
// benchmark world it takes about 1.3 s of CPU, where sfdp alone took 5 s
// and sfdp with its overlap removal 22 s; labels are not measured by a font
// engine but estimated (LabelBox). Drawings (SVG, PNG) of a large graph use
// sfdp: they draw Graphviz's own edges.
enum class LayoutEngine { Neato, Sfdp, Spread };

// neato up to this many nodes (a neighbourhood of radius 2 has hundreds),
// Spread above: neato's cost grows with the square of the nodes.
inline constexpr int kNeatoMostNodes = 2000;
LayoutEngine EngineFor(const WorldGraph& graph);

struct NodePicture {
    QString Path;
    QSize Size; // in pixels
};

struct GraphDrawing {
    LayoutEngine Engine = LayoutEngine::Neato;
    // Every node this size, in points (a thumbnail with room for its label);
    // empty for boxes fitted to their labels.
    QSizeF NodeSize;
    // Map shown bold: the one the view is centred on.
    std::optional<MapNumber> Highlighted;
    // Tooltips for SVG output; left out when not set.
    std::function<QString(const WorldGraphNode&)> NodeTooltip;
    std::function<QString(const WorldGraphEdge&)> EdgeTooltip;
    // A PNG file drawn in the node above its label, its pixels at 96 an inch
    // as Graphviz takes them; nothing for none. Asked twice a node, so it should be a look-up. Graphviz reads
    // the file as it writes the drawing; SVG then gets the picture's bytes
    // in place of the path, so that it stands alone and the same pictures
    // give the same bytes wherever the files lie. DOT keeps the path.
    std::function<std::optional<NodePicture>(const WorldGraphNode&)> Picture;
};

// Names what, besides the graph, decides where Spread puts a node: part of a
// kept layout's key (graph/layout_cache.h), so that a program that lays out
// differently does not reuse another's layouts.
QByteArray LayoutSettings(const GraphDrawing& drawing);

// The graph laid out; nothing when Graphviz fails, with its reason in error.
std::optional<GraphLayout> LayOutWorldGraph(const WorldGraph& graph, const GraphDrawing& drawing,
                                            QString* error = nullptr);

enum class GraphFormat { Dot, Svg, Png };
// The largest side of a PNG drawing, in pixels: any world fits, scaled down,
// in a bitmap whose memory stays far below a gigabyte.
inline constexpr int kMostGraphPixels = 8192;
// The graph laid out and written by Graphviz: DOT with every node's and
// edge's pos, or the drawing as SVG or PNG.
std::optional<QByteArray> RenderWorldGraph(const WorldGraph& graph, const GraphDrawing& drawing, GraphFormat format,
                                           QString* error = nullptr);

// The positions from a laid-out DOT graph, as LayOutWorldGraph gives them:
// node names are map numbers, and nodes and edges come sorted. Nothing when
// the text is not a graph, or a node lacks its position or a map number for
// a name. A Spread layout's DOT has no edge positions (its edges are
// straight): DrawStraightEdges (graph/spread_layout.h) draws them from the
// graph.
std::optional<GraphLayout> ReadLaidOutDot(const QByteArray& dot, QString* error = nullptr);

// The same for Graphviz's DOT of a Spread layout, nodes only: its edge
// statements are passed over unread (Graphviz's parser took a second for a
// whole world's hundred thousand), and DrawStraightEdges draws the edges.
std::optional<GraphLayout> ReadLaidOutDotNodes(const QByteArray& dot, QString* error = nullptr);

} // namespace mapview
