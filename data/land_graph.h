#pragma once

#include "data/map_files.h"
#include "data/world_route.h"
#include "data/wording.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace mapview {

class WorldIndex;
class WorldGraph;
struct WorldLands;

// A land as one place of the world.
struct LandGraphNode {
    MapNumber Land = 0; // the land's number: its smallest map
    // The map that names the land: the one with the largest picture by area,
    // the smaller number on a tie; maps without a readable picture count as
    // area 0.
    MapNumber Largest = 0;
    QString Title; // Largest's catalogue line on one line, "Деревня(1)"
    int Maps = 0;
    bool HasPicture = false; // some map of it has a readable picture
    int64_t Width = 0;       // the land's bounding box
    int64_t Height = 0;
};

// The exits joining a pair of lands, as WorldGraphEdge joins maps: both ways
// is one edge from the smaller land number A, one way leads from the exits'
// land A to B. Exits within a land (edge exits, and stairs between maps of
// one land) are left out: an edge exit always puts its target in its own
// map's land, so every exit between lands is stairs, a cave or a portal.
struct LandGraphEdge {
    MapNumber A = 0;
    MapNumber B = 0;
    bool BothWays = false;
    bool Dashed = false;       // every exit needs an item or has a level limit
    QList<RouteStep> Forward;  // exits of A's maps into B, by map then index
    QList<RouteStep> Backward; // exits of B's maps into A
};

// The world as its lands: a few dozen places where the map graph has
// thousands. Plain values, no widget: the window's scope and the command line
// draw the same graph.
struct LandGraph {
    QList<LandGraphNode> Nodes; // by land number
    QList<LandGraphEdge> Edges; // by A, then B

    // Row of land n (its number, not any map of it) in Nodes, or -1.
    int nodeIndex(MapNumber land) const;
};

// Exits of maps outside every land (unlisted maps) and exits into them are
// left out: the lands hold the catalogue's maps only.
LandGraph BuildLandGraph(const WorldIndex& index, const WorldLands& lands);

// "1 карта", "3 карты", "5 карт", "21 карта": the count as a label reads it.
QString MapCountText(int maps, Wording wording = Wording::Output);

// The land graph in the map graph's form, so that Graphviz lays it out and
// draws it as it draws maps: a node per land named by the land's number,
// labelled with its title and count on two lines.
WorldGraph AsWorldGraph(const LandGraph& graph, Wording wording = Wording::Output);

// The node's tooltip, plain text with line breaks: title, count, size.
QString LandTooltip(const LandGraphNode& node, Wording wording = Wording::Output);

} // namespace mapview
