#pragma once

#include "data/regular_file.h"
#include "data/world_lands.h"
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/monster_file.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cmath>
#include <cstdint>
#include <vector>

namespace mapview {

class WorldIndex;

// One map of the land a terrain view shows: where it lies, what its label
// says and the records its marks and markers come from.
struct TerrainMap {
    MapNumber Number = 0;
    int64_t X = 0; // from the land's top-left corner
    int64_t Y = 0;
    int W = 0; // 0 x 0 for a map without a readable picture
    int H = 0;
    QString Label;          // "Деревня(5)", as the map list names the map
    FileStamp PictureStamp; // as the world index found it
    // The records as the world index read them, in file order: marker k is
    // record k from 1, as on a loaded map.
    QList<MonsterEntry> Monsters;
    QList<ExitEntry> Exits;
    QList<HiddenObject> HiddenObjects;
};

// The pyramid level a zoom draws from: 0 (the full rendering) at 1:1 and
// above, k for 1/2^k, the smallest level whose pixels are no smaller than
// the screen's, so a level is scaled down by less than half, never up.
int TerrainLevel(double zoom);

// Where the pixel edge at land coordinate v lies at a zoom, in zoomed
// pixels; maps meeting at an edge meet on screen too, whatever the zoom.
inline int64_t TerrainEdge(int64_t v, double zoom)
{
    return int64_t(std::floor(double(v) * zoom));
}

// A land laid out for viewing: its maps in drawing order (later-placed on
// top), a grid to find those a part of the land shows, and the scale of its
// overview (one picture of the whole land, small enough to keep).
class TerrainLayout {
public:
    // The overview's longer side is at most this many pixels.
    static constexpr int kOverviewSide = 2048;
    // ... and it is reduced at least this far: finer levels come from the
    // maps' own pyramids.
    static constexpr int kLeastOverviewShift = 3;

    TerrainLayout() = default;
    TerrainLayout(const Land& land, const WorldIndex& index);

    MapNumber number() const { return number_; }
    int64_t width() const { return width_; }
    int64_t height() const { return height_; }
    bool isEmpty() const { return maps_.empty(); }
    // In drawing order.
    const std::vector<TerrainMap>& maps() const { return maps_; }
    const TerrainMap& map(int row) const { return maps_[size_t(row)]; }
    // The row of map n, or -1.
    int rowOf(MapNumber n) const;
    // A map's place in land pixels.
    QRectF placeOf(int row) const;

    // The rows of the maps with a picture that meet area (land pixels), in
    // drawing order.
    void mapsIn(const QRectF& area, std::vector<int>& rows) const;
    // The topmost map with a picture at a land point, or -1.
    int mapAt(QPointF point) const;

    // The overview is the land reduced by 2^overviewShift().
    int overviewShift() const { return overviewShift_; }
    QSize overviewSize() const;
    // Changes whenever a map moves or its picture file changes: what the
    // overview kept on disk is filed under.
    FileStamp overviewStamp() const;

private:
    MapNumber number_ = 0;
    int64_t width_ = 0;
    int64_t height_ = 0;
    std::vector<TerrainMap> maps_;
    std::vector<int> rowOfNumber_; // by map number + 32768
    int overviewShift_ = kLeastOverviewShift;
    // Square cells of cell_ land pixels, each listing the maps it meets.
    int64_t cell_ = 1;
    int columns_ = 0;
    int cellRows_ = 0;
    std::vector<uint32_t> cellStarts_;
    std::vector<int> cellMaps_;
    mutable std::vector<uint32_t> seen_;
    mutable uint32_t visit_ = 0;
};

} // namespace mapview
