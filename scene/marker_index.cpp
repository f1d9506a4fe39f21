#include "scene/marker_index.h"

#include <algorithm>

namespace mapview {

QRect MonsterMarkerArea(const MonsterEntry& monster)
{
    constexpr int kHalf = MonsterMarker::kSize / 2;
    return QRect(monster.X - kHalf, monster.Y - kHalf, MonsterMarker::kSize, MonsterMarker::kSize);
}

QRect ExitMarkerArea(const ExitEntry& exit)
{
    return QRect(exit.X, exit.Y, ExitMarker::kSize, ExitMarker::kSize);
}

void MarkerIndex::reset(const LoadedMap& map, QSize area)
{
    map_ = LoadedMap();
    map_.Number = map.Number;
    map_.HiddenObjects = map.HiddenObjects;
    map_.Monsters = map.Monsters;
    map_.Exits = map.Exits;
    area_ = area.expandedTo(QSize(0, 0));
    sorted_ = false;
    tileFilled_.clear();
}

void MarkerIndex::clear()
{
    map_ = LoadedMap();
    area_ = QSize();
    tiles_.clear();
    sorted_ = false;
    cells_.reset();
    cellCount_ = 0;
    std::vector<uint8_t>().swap(tileFilled_);
}

bool MarkerIndex::holds(MarkerHit hit) const
{
    if (hit.isMonster())
        return hit.Index >= 1 && hit.Index <= monsterCount();
    if (hit.isExit())
        return hit.Index >= 1 && hit.Index <= exitCount();
    return false;
}

QRect MarkerIndex::areaOf(MarkerHit hit) const
{
    if (!holds(hit))
        return {};
    return hit.isMonster() ? MonsterMarkerArea(monster(hit.Index)) : ExitMarkerArea(exit(hit.Index));
}

const MarkTiles& MarkerIndex::tiles() const
{
    if (!sorted_) {
        tiles_.sort(map_, area_);
        sorted_ = true;
    }
    return tiles_;
}

MarkerHit MarkerIndex::at(QPoint pixel) const
{
    if (!QRect(QPoint(0, 0), area_).contains(pixel) ||
        (map_.Monsters.Entries.isEmpty() && map_.Exits.Entries.isEmpty()))
        return {};
    const MarkTiles& sorted = tiles();
    if (tileFilled_.empty()) {
        // Left as it is: each tile's part is cleared when first filled.
        const size_t cells = size_t(area_.width()) * size_t(area_.height());
        if (cells > cellCount_) {
            cells_ = std::make_unique_for_overwrite<int16_t[]>(cells);
            cellCount_ = cells;
        }
        tileFilled_.assign(size_t(sorted.count()), 0);
    }
    const int tile = (pixel.y() / MarkTiles::kTileSize) * sorted.columns() + pixel.x() / MarkTiles::kTileSize;
    if (!tileFilled_[size_t(tile)])
        fillTile(tile);
    const int16_t value = cells_[size_t(pixel.y()) * size_t(area_.width()) + size_t(pixel.x())];
    if (value > 0)
        return MarkerHit::monster(value);
    if (value < 0)
        return MarkerHit::exit(-value);
    return {};
}

void MarkerIndex::fillTile(int tile) const
{
    const QRect rect = tiles_.tileRect(tile);
    const int width = area_.width();
    const auto enter = [&](QRect area, int16_t value) {
        const QRect part = area.intersected(rect);
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::fill_n(cells_.get() + size_t(y) * size_t(width) + size_t(part.left()), part.width(), value);
    };
    enter(rect, 0);
    // A tile's marks come monsters first, then exits, each in file order:
    // the order that leaves the topmost marker last.
    for (const uint32_t code : tiles_.marks(tile)) {
        const MarkTiles::Mark mark = tiles_.decode(code);
        if (mark.Type == MarkTiles::Mark::Kind::Monster)
            enter(MonsterMarkerArea(map_.Monsters.Entries[mark.Index]), int16_t(mark.Index + 1));
        else if (mark.Type == MarkTiles::Mark::Kind::Exit)
            enter(ExitMarkerArea(map_.Exits.Entries[mark.Index]), int16_t(-(mark.Index + 1)));
    }
    tileFilled_[size_t(tile)] = 1;
}

} // namespace mapview
