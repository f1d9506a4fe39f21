#pragma once

#include "data/map_files.h"
#include "data/world_route.h"
#include "data/wording.h"

#include <QHash>
#include <QList>
#include <QString>

#include <span>
#include <vector>

namespace mapview {

class WorldIndex;

// A map of the world: every catalogue map, every map the index read exits
// of, and every map an exit leads to, once per map number.
struct WorldGraphNode {
    MapNumber Map = 0;
    QString Label;           // the catalogue line on one line, "Деревня(1)", "(7)"
    bool Listed = false;     // the catalogue lists it
    bool HasPicture = false; // the viewer finds its picture file; drawn dashed when not
    int Exits = 0;           // exits read from its exit file, to itself too
    int Entrances = 0;       // exits of other maps that lead here
};

// The maps a pair of maps is joined by. A pair with exits both ways is one
// edge from the smaller number A to B; a one-way pair leads from A, the
// exits' map, to B. Exits of a map to itself are left out.
struct WorldGraphEdge {
    MapNumber A = 0;
    MapNumber B = 0;
    bool BothWays = false;
    // Every exit of the edge, both ways, needs an item or has a level limit
    // (values 0 or less mean none, as for the route options).
    bool Dashed = false;
    QList<RouteStep> Forward;  // exits of A leading to B, in table order
    QList<RouteStep> Backward; // exits of B leading to A
};

// The world as a graph: a plain value, built once from the index and cut
// into neighbourhoods as the shown map changes.
class WorldGraph {
public:
    QList<WorldGraphNode> Nodes; // by map number
    QList<WorldGraphEdge> Edges; // by A, then B

    // Row of map n in Nodes, or -1.
    int nodeIndex(MapNumber n) const { return row_.value(n, -1); }
    bool contains(MapNumber n) const { return row_.contains(n); }
    // Rows in Edges of the edges at Nodes[node], either way.
    std::span<const int32_t> edgesAt(int node) const;

    // The maps within radius exits of centre, directions ignored, with every
    // edge among them; empty when centre is not in the graph.
    WorldGraph around(MapNumber centre, int radius) const;

    // Fills the lookups from Nodes and Edges, both already in order. Edges
    // with an end that is not a node are dropped.
    void finish();

private:
    QHash<MapNumber, int> row_;
    std::vector<int32_t> adjacency_; // edge rows, grouped by node
    std::vector<int32_t> firstEdge_; // per node, and one past the last
};

WorldGraph BuildWorldGraph(const WorldIndex& index);

// Both tooltips are plain text with line breaks; game texts in them are not
// markup.
// What the atlas shows of a map, one figure a line: the catalogue line, size,
// monsters, experience, hidden chests, exits, entrances.
QString NodeTooltip(const WorldIndex& index, const WorldGraphNode& node, Wording wording = Wording::Output);
// The edge's exits, one a line, as route steps are written: A's first, then
// B's.
QString EdgeTooltip(const WorldIndex& index, const WorldGraphEdge& edge, ItemNames& items,
                    Wording wording = Wording::Output);

} // namespace mapview
