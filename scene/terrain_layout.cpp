/*
 * Orders a land's maps by Placed and files those with a size in a uniform grid, so that a point or
 * a small rectangle finds its maps without a walk over them all. A map's row, its position in that
 * order, is the key the methods share. The constructor builds the tables; after it mapsIn()
 * changes only its visit marks, but does so although const, so one layout must not be queried from
 * two threads at once. mapAt() builds on mapsIn() and on the order of its rows.
 */
#include "scene/terrain_layout.h"

#include "data/world_index.h"

#include <algorithm>

namespace mapview {

int TerrainLevel(double zoom)
{
    // Written as a negation so that NaN gets level 0 too.
    if (!(zoom > 0) || zoom >= 1)
        return 0;
    // A step such as 1/4 is exactly level 2; a fitted zoom just above it
    // takes level 1, which is then scaled down by less than half.
    int level = 0;
    // Zoom 0.3 stops at level 1, as 1/2 is at least 0.3 and 1/4 is not. The 1e-9 lets a zoom that
    // rounding left just above 1/4 still reach level 2.
    while (level < 30 && std::ldexp(1.0, -(level + 1)) >= zoom * (1 - 1e-9))
        ++level;
    return level;
}

TerrainLayout::TerrainLayout(const Land& land, const WorldIndex& index)
    : number_(land.Number), width_(land.Width), height_(land.Height)
{
    std::vector<const LandMap*> placed;
    for (const LandMap& map : land.Maps)
        placed.push_back(&map);
    // Stable, so maps with equal Placed keep the land's own order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const LandMap* a, const LandMap* b) { return a->Placed < b->Placed; });
    // One entry per signed 16-bit number, offset by 32768 so that -32768 lands at 0. -1 means no
    // map; a number placed twice keeps its later row.
    rowOfNumber_.assign(65536, -1);
    maps_.reserve(placed.size());
    for (const LandMap* map : placed) {
        TerrainMap& out = maps_.emplace_back();
        out.Number = map->Map;
        out.X = map->X;
        out.Y = map->Y;
        if (map->Size && !map->Size->isEmpty()) {
            out.W = map->Size->width();
            out.H = map->Size->height();
        }
        out.Label = index.lineOf(map->Map);
        if (const WorldMap* listed = index.listed(map->Map)) {
            out.PictureStamp = listed->Stamps[0];
            out.Monsters = listed->Monsters;
            out.Exits = listed->Exits;
            out.HiddenObjects = listed->HiddenObjects;
        }
        rowOfNumber_[size_t(int(map->Map) + 32768)] = int(maps_.size()) - 1;
    }

    const int64_t side = std::max<int64_t>({width_, height_, 1});
    while ((side >> overviewShift_) > kOverviewSide && overviewShift_ < 30)
        ++overviewShift_;

    // About 64 x 64 cells over the land, and never smaller than 256 pixels:
    // a map then meets a few cells, and a view's part of the land a few
    // hundred at most.
    cell_ = std::max<int64_t>(256, (side + 63) / 64);
    // Side 20000 gives cells of 313 and 64 columns; side 1000 gives cells of 256 and 4 columns.
    columns_ = int(std::max<int64_t>(1, (width_ + cell_ - 1) / cell_));
    cellRows_ = int(std::max<int64_t>(1, (height_ + cell_ - 1) / cell_));
    // Counting sort: each count is kept one entry up, so the running sums turn counts 2, 0, 3 into
    // starts 0, 2, 2, 5. The extra entry ends the last cell.
    std::vector<uint32_t> counts(size_t(columns_) * size_t(cellRows_) + 1, 0);
    const auto cellsOf = [&](const TerrainMap& map, auto visit) {
        if (map.W <= 0 || map.H <= 0)
            return;
        // Whatever lies outside the land is filed in the edge cells; mapsIn() clamps the same way
        // and so still finds it.
        const int64_t left = std::clamp<int64_t>(map.X / cell_, 0, columns_ - 1);
        const int64_t right = std::clamp<int64_t>((map.X + map.W - 1) / cell_, 0, columns_ - 1);
        const int64_t top = std::clamp<int64_t>(map.Y / cell_, 0, cellRows_ - 1);
        const int64_t bottom = std::clamp<int64_t>((map.Y + map.H - 1) / cell_, 0, cellRows_ - 1);
        for (int64_t r = top; r <= bottom; ++r) {
            for (int64_t c = left; c <= right; ++c)
                visit(size_t(r * columns_ + c));
        }
    };
    for (const TerrainMap& map : maps_)
        cellsOf(map, [&](size_t cell) { ++counts[cell + 1]; });
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] += counts[i - 1];
    // Copied before the fill below, which advances counts as its write positions.
    cellStarts_ = counts;
    cellMaps_.resize(counts.back());
    for (size_t row = 0; row < maps_.size(); ++row)
        cellsOf(maps_[row], [&](size_t cell) { cellMaps_[counts[cell]++] = int(row); });
    seen_.assign(maps_.size(), 0);
}

int TerrainLayout::rowOf(MapNumber n) const
{
    if (rowOfNumber_.empty())
        return -1;
    return rowOfNumber_[size_t(int(n) + 32768)];
}

QRectF TerrainLayout::placeOf(int row) const
{
    const TerrainMap& map = maps_[size_t(row)];
    return QRectF(double(map.X), double(map.Y), map.W, map.H);
}

QSize TerrainLayout::overviewSize() const
{
    // Rounds up, so a partial block keeps its pixel: width 5001 at shift 3 gives 626.
    const int64_t scale = int64_t(1) << overviewShift_;
    return QSize(int((width_ + scale - 1) / scale), int((height_ + scale - 1) / scale));
}

FileStamp TerrainLayout::overviewStamp() const
{
    // FNV-1a over every map's place, size and picture stamp.
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&](int64_t value) {
        for (int i = 0; i < 8; ++i) {
            hash ^= uint64_t(value >> (8 * i)) & 0xff;
            hash *= 1099511628211ull;
        }
    };
    for (const TerrainMap& map : maps_) {
        for (const int64_t value :
             std::initializer_list<int64_t>{int64_t(map.Number), map.X, map.Y, int64_t(map.W), int64_t(map.H),
                                            int64_t(map.PictureStamp.Size), int64_t(map.PictureStamp.ModifiedNs),
                                            int64_t(map.PictureStamp.Inode)})
            mix(value);
    }
    // Dropping one bit keeps the hash non-negative as int64_t.
    return {int64_t(hash >> 1), int64_t(maps_.size()), quint64(overviewShift_)};
}

void TerrainLayout::mapsIn(const QRectF& area, std::vector<int>& rows) const
{
    rows.clear();
    if (maps_.empty() || area.isEmpty())
        return;
    const auto meets = [&](const TerrainMap& map) {
        return map.W > 0 && map.H > 0 && double(map.X) < area.right() && double(map.X + map.W) > area.left() &&
            double(map.Y) < area.bottom() && double(map.Y + map.H) > area.top();
    };
    const int64_t left = std::clamp<int64_t>(int64_t(std::floor(area.left() / double(cell_))), 0, columns_ - 1);
    const int64_t right = std::clamp<int64_t>(int64_t(std::floor(area.right() / double(cell_))), 0, columns_ - 1);
    const int64_t top = std::clamp<int64_t>(int64_t(std::floor(area.top() / double(cell_))), 0, cellRows_ - 1);
    const int64_t bottom = std::clamp<int64_t>(int64_t(std::floor(area.bottom() / double(cell_))), 0, cellRows_ - 1);
    // The limit is a quarter of the cells: of 64 x 64, more than 1024. This path yields ascending
    // rows without a sort.
    if ((right - left + 1) * (bottom - top + 1) * 4 > int64_t(columns_) * cellRows_) {
        // Most of the land: every map once is cheaper than the cells.
        for (size_t row = 0; row < maps_.size(); ++row) {
            if (meets(maps_[row]))
                rows.push_back(int(row));
        }
        return;
    }
    // When the counter wraps to 0, marks of long past visits could match again, so they are
    // cleared and counting resumes at 1.
    if (++visit_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        visit_ = 1;
    }
    for (int64_t r = top; r <= bottom; ++r) {
        for (int64_t c = left; c <= right; ++c) {
            const size_t cell = size_t(r * columns_ + c);
            for (uint32_t i = cellStarts_[cell]; i < cellStarts_[cell + 1]; ++i) {
                const int row = cellMaps_[i];
                if (seen_[size_t(row)] == visit_)
                    continue;
                // Marked before the test, so a map filed in several cells is tested once even if
                // it fails.
                seen_[size_t(row)] = visit_;
                if (meets(maps_[size_t(row)]))
                    rows.push_back(row);
            }
        }
    }
    // Cells yield rows in grid order; callers such as mapAt() need them in Placed order.
    std::sort(rows.begin(), rows.end());
}

int TerrainLayout::mapAt(QPointF point) const
{
    std::vector<int> rows;
    // An empty rectangle would find nothing, hence the tiny sides. Reading backwards then meets
    // the latest placed map first.
    mapsIn(QRectF(point, QSizeF(1e-6, 1e-6)), rows);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // The tiny rectangle can reach a map that starts just past the point, so the point itself
        // is tested.
        if (placeOf(*row).contains(point))
            return *row;
    }
    return -1;
}

} // namespace mapview
