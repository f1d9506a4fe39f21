#pragma once

#include "data/exit_file.h"
#include "data/map_files.h"

#include <QList>
#include <QSize>

#include <cstdint>
#include <optional>

namespace mapview {

class WorldIndex;

// How far from a picture's edge an exit and its arrival may lie and still be
// a road that goes on across that edge; distances count from the edge's own
// row or column of pixels, so a point on it is 0 away.
inline constexpr int kEdgeExitReach = 32;
// How far two placements of one map, or the overlap of two pictures, may
// stray before it is worth telling.
inline constexpr int kLandTolerance = 8;

// A map as the lands see it: its picture's size as read from the header
// (none when it cannot be read), and its exits in file order.
struct LandSource {
    MapNumber Number = 0;
    std::optional<QSize> PictureSize;
    QList<ExitEntry> Exits;
};

enum class MapEdge { West, East, North, South };

// Where an edge exit puts its target relative to its own map's top-left
// corner. Nothing when the exit is not an edge exit.
struct EdgeJoin {
    MapEdge Edge = MapEdge::West;
    int64_t Dx = 0;
    int64_t Dy = 0;
};
std::optional<EdgeJoin> EdgeExit(QSize from, const ExitEntry& exit, MapNumber fromNumber, std::optional<QSize> target);

struct LandMap {
    MapNumber Map = 0;
    int64_t X = 0; // from the land's top-left corner
    int64_t Y = 0;
    std::optional<QSize> Size; // none for a map without a readable picture
    int Placed = 0;            // 0 for the land's first map, then in the order placed: later ones lie on top
};

struct Land {
    MapNumber Number = 0; // its smallest map number
    QList<LandMap> Maps;  // by map number
    int64_t Width = 0;    // the bounding box of its pictures
    int64_t Height = 0;
};

// An edge exit whose placement of its target strays from the one made.
struct LandConflict {
    MapNumber Map = 0;
    int Index = 0; // in its map's exit file, from 1
    MapNumber Target = 0;
    int64_t Dx = 0; // the rejected placement minus the one made
    int64_t Dy = 0;
};

// Two pictures of one land that cover each other; B was placed later and
// lies on top.
struct LandOverlap {
    MapNumber A = 0;
    MapNumber B = 0;
};

struct WorldLands {
    // Those with the most maps first, then by number.
    QList<Land> Lands;
    // In the order of the lands, then by map and index.
    QList<LandConflict> Conflicts;
    QList<LandOverlap> Overlaps;

    // The row in Lands of the land that holds map n, or -1.
    int landOf(MapNumber n) const;
};

// Joins maps at their edges: every exit that leaves a picture near one edge
// and arrives near the opposite edge of its target's picture puts the two
// side by side, edge to edge, with the exit and its arrival at one point.
// Maps so joined, either way, form a land, laid out breadth-first from its
// smallest map number. Linear in maps and exits. A number listed twice counts
// once, as its first entry.
WorldLands LayOutLands(const QList<LandSource>& maps);
// Every catalogue map of the index, as the index read it.
WorldLands LayOutLands(const WorldIndex& index);

} // namespace mapview
