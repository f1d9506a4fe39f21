#pragma once

#include "scene/loaded_map.h"
#include "scene/map_rendering.h"

#include <QMetaType>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <memory>
#include <vector>

namespace mapview {

// A marker of the shown map: monster record k or exit k of the exit table,
// counted from 1 as the window's handlers count them.
struct MarkerHit {
    enum class Kind : uint8_t { None, Monster, Exit };
    Kind Type = Kind::None;
    int Index = 0;

    static MarkerHit monster(int index) { return {Kind::Monster, index}; }
    static MarkerHit exit(int index) { return {Kind::Exit, index}; }
    bool isMonster() const { return Type == Kind::Monster; }
    bool isExit() const { return Type == Kind::Exit; }
    explicit operator bool() const { return Type != Kind::None; }
    friend bool operator==(const MarkerHit&, const MarkerHit&) = default;
};

// Where a marker lies in map pixels: a monster's invisible 7 x 7 hover target
// centred on it, an exit's 5 x 5 square from its position.
QRect MonsterMarkerArea(const MonsterEntry& monster);
QRect ExitMarkerArea(const ExitEntry& exit);

// Where a marker is drawn in a map shown at zoom, in pixels of the zoomed
// map, from its area in map pixels. At 1:1 and above it grows with the map;
// below, a monster keeps at least a pixel, so that none is lost between
// pixels, and an exit keeps its square's size, so that it stays seen and
// pointed at.
QRect ZoomedMonsterArea(QRect area, double zoom);
QRect ZoomedExitArea(QRect area, double zoom);

// Which marker of a map is topmost at a pixel: exits over monsters, later
// records over earlier ones. Built from the map value once per load, and
// shared by every view of that map.
//
// Nothing is done at the load itself: the marks are sorted into tiles at the
// first question, and the per-pixel table answering it is filled a tile at a
// time, as questions reach each tile. A pointer move then costs one lookup
// however many markers the map holds, and parts of a large map nobody points
// at never cost a page.
class MarkerIndex {
public:
    // Takes the records of map (sharing them, not copying) over an area of
    // the given size, the map's rendering size; the previous map's are let go.
    void reset(const LoadedMap& map, QSize area);
    void clear();

    QSize area() const { return area_; }
    int monsterCount() const { return int(map_.Monsters.Entries.size()); }
    int exitCount() const { return int(map_.Exits.Entries.size()); }
    const MonsterEntry& monster(int index) const { return map_.Monsters.Entries[index - 1]; }
    const ExitEntry& exit(int index) const { return map_.Exits.Entries[index - 1]; }
    // Whether hit names a marker of this map.
    bool holds(MarkerHit hit) const;
    // The marker's area in map pixels, not cut at the area's edges.
    QRect areaOf(MarkerHit hit) const;

    // The topmost marker at a pixel; none outside the area.
    MarkerHit at(QPoint pixel) const;
    // The topmost marker drawn at a pixel of the map shown at zoom, where
    // markers take the zoomed areas above; none outside the zoomed area. An
    // exit wholly off the area is drawn at no zoom, as at 1:1.
    MarkerHit atZoomed(QPoint pixel, double zoom) const;
    // The map's marks sorted by tiles of the area, for renderings of that
    // size to share.
    const MarkTiles& tiles() const;

private:
    void fillTile(int tile) const;

    // The records only: a picture held here would keep the loader from
    // decoding the next map into its memory.
    LoadedMap map_;
    QSize area_;
    mutable MarkTiles tiles_;
    mutable bool sorted_ = false;
    // One entry per pixel of the area: 0 for none, k for monster k, -k for
    // exit k. Counts are 16-bit in the files, so every index fits. Kept from
    // map to map while large enough.
    mutable std::unique_ptr<int16_t[]> cells_;
    mutable size_t cellCount_ = 0;
    mutable std::vector<uint8_t> tileFilled_;
};

} // namespace mapview

Q_DECLARE_METATYPE(mapview::MarkerHit)
