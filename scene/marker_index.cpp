#include "scene/marker_index.h"

#include <algorithm>
#include <cmath>
#include <span>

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

namespace {

int ZoomedDown(int value, double zoom)
{
    return int(std::floor(value * zoom));
}

} // namespace

QRect ZoomedMonsterArea(QRect area, double zoom)
{
    const QPoint topLeft(ZoomedDown(area.left(), zoom), ZoomedDown(area.top(), zoom));
    if (zoom >= 1)
        return QRect(topLeft, QSize(int(std::ceil(area.width() * zoom)), int(std::ceil(area.height() * zoom))));
    return QRect(topLeft, QPoint(ZoomedDown(area.right(), zoom), ZoomedDown(area.bottom(), zoom)));
}

QRect ZoomedExitArea(QRect area, double zoom)
{
    const QPoint topLeft(ZoomedDown(area.left(), zoom), ZoomedDown(area.top(), zoom));
    if (zoom >= 1)
        return QRect(topLeft, QSize(int(std::ceil(area.width() * zoom)), int(std::ceil(area.height() * zoom))));
    return QRect(topLeft, area.size());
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

MarkerHit MarkerIndex::atZoomed(QPoint pixel, double zoom) const
{
    // Above 1:1 a marker covers whole blocks of the map's pixels, so the
    // map pixel under the zoomed one answers.
    if (zoom >= 1)
        return at(QPoint(ZoomedDown(pixel.x(), 1 / zoom), ZoomedDown(pixel.y(), 1 / zoom)));
    const QSize zoomed(int(std::ceil(area_.width() * zoom)), int(std::ceil(area_.height() * zoom)));
    if (!QRect(QPoint(0, 0), zoomed).contains(pixel) ||
        (map_.Monsters.Entries.isEmpty() && map_.Exits.Entries.isEmpty()))
        return {};
    // The map pixels the zoomed pixel covers.
    const int left = int(std::ceil(pixel.x() / zoom));
    const int top = int(std::ceil(pixel.y() / zoom));
    const int right = int(std::ceil((pixel.x() + 1) / zoom)) - 1;
    const int bottom = int(std::ceil((pixel.y() + 1) / zoom)) - 1;
    // Where a marker drawn over it can stand: a monster's marker over those
    // pixels; an exit's square keeps its size in zoomed pixels, so it may
    // stand as many zoomed pixels' worth of map to the left and above.
    constexpr int kHalf = MonsterMarker::kSize / 2;
    const QRect monsters(QPoint(left - kHalf, top - kHalf), QPoint(right + kHalf, bottom + kHalf));
    const QRect exits(QPoint(int(std::ceil((pixel.x() - ExitMarker::kSize + 1) / zoom)),
                             int(std::ceil((pixel.y() - ExitMarker::kSize + 1) / zoom))),
                      QPoint(right, bottom));
    // A mark near the area's edge is sorted into the edge tiles too, so the
    // tiles of the part inside the area hold every candidate.
    const QRect inside(QPoint(0, 0), area_);
    const MarkTiles& sorted = tiles();
    const QRect monsterTiles = sorted.tilesOf(monsters.intersected(inside));
    const QRect exitTiles = sorted.tilesOf(exits.intersected(inside));
    const QRect span = monsterTiles.isEmpty() ? exitTiles : exitTiles.united(monsterTiles);
    // A tile lists its marks in the order they are drawn, hidden objects,
    // monsters, then exits, each in file order: the topmost is the largest.
    const auto firstMonster = uint32_t(map_.HiddenObjects.Objects.size());
    const auto firstExit = firstMonster + uint32_t(map_.Monsters.Entries.size());
    uint32_t best = 0;
    bool found = false;
    for (int row = span.top(); row <= span.bottom(); ++row) {
        for (int column = span.left(); column <= span.right(); ++column) {
            const std::span<const uint32_t> marks = sorted.marks(row * sorted.columns() + column);
            const bool withMonsters = monsterTiles.contains(column, row);
            const uint32_t from = std::max(found ? best + 1 : 0, withMonsters ? firstMonster : firstExit);
            for (auto it = std::lower_bound(marks.begin(), marks.end(), from); it != marks.end(); ++it) {
                const uint32_t code = *it;
                if (code < firstExit) {
                    const MonsterEntry& monster = map_.Monsters.Entries[code - firstMonster];
                    if (!monsters.contains(monster.X, monster.Y) ||
                        !ZoomedMonsterArea(MonsterMarkerArea(monster), zoom).contains(pixel))
                        continue;
                } else {
                    const ExitEntry& exit = map_.Exits.Entries[code - firstExit];
                    // An exit wholly off the map is drawn at no zoom, as at 1:1.
                    const QRect square = ExitMarkerArea(exit);
                    if (!exits.contains(exit.X, exit.Y) || !square.intersects(inside) ||
                        !ZoomedExitArea(square, zoom).contains(pixel))
                        continue;
                }
                best = code;
                found = true;
            }
        }
    }
    if (!found)
        return {};
    if (best < firstExit)
        return MarkerHit::monster(int(best - firstMonster) + 1);
    return MarkerHit::exit(int(best - firstExit) + 1);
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
