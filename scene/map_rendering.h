#pragma once

#include "scene/loaded_map.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <span>
#include <vector>

namespace mapview {

// The classic canvas shows this much of a map, from its top-left pixel.
inline constexpr QSize kCanvasSize(389, 301);
inline constexpr QRgb kExitSquareColour = 0xffff00ff;

// What a rendering of a map shows.
struct RenderOptions {
    bool Marks = true; // hidden-object rings, monster figures and guard rings
    bool ArrivalRing = true;
    bool ExitSquares = true;
    QRgb Background = 0xffffffff; // where the picture does not reach
    QSize MinimumSize;            // the rendering reaches at least this far
};

// The picture's size, extended to the minimum where it is smaller; the
// minimum alone for a map without a picture.
QSize RenderingSize(const LoadedMap& map, const RenderOptions& options);

// The part region (in map pixels) of the map's rendering as a 32-bit image:
// the picture, the background where it does not reach, and over both the
// marks in their fixed order: hidden-object rings, monster figures with
// their guard rings, the arrival ring, exit squares. Marks are cut at the
// region's edges, so a region costs a bounds test per mark outside it.
// target's memory is reused when it already has the region's size.
void RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options, QImage& target);
QImage RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options);

// A map's marks sorted by the square tiles of an area they may touch, each
// tile's in drawing order: hidden objects, then monsters, then exits, each in
// file order. Drawing or hit-testing one part of a large map then visits that
// part's marks alone, and a tile's pixels stay in the cache while its marks
// are drawn, where marks spread over a whole 2048 x 2048 rendering miss the
// cache on nearly every row they touch. The arrays keep their memory from map
// to map.
class MarkTiles {
public:
    static constexpr int kTileSize = 128;

    struct Mark {
        enum class Kind { HiddenObject, Monster, Exit } Type;
        int Index; // in its list of the map
    };

    // Sorts the map's marks (also those that only a hit test uses, such as a
    // monster's 7 x 7 marker) over the tiles of an area of this size.
    void sort(const LoadedMap& map, QSize area);
    void clear();
    QSize area() const { return area_; }

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int count() const { return columns_ * rows_; }
    // The tile's pixels, cut at the area's edges.
    QRect tileRect(int tile) const;
    // The tiles that a region of the area overlaps, as column and row ranges.
    QRect tilesOf(QRect region) const;
    std::span<const uint32_t> marks(int tile) const
    {
        return std::span<const uint32_t>(marks_).subspan(starts_[tile], starts_[tile + 1] - starts_[tile]);
    }
    Mark decode(uint32_t mark) const;

private:
    QSize area_;
    int columns_ = 0;
    int rows_ = 0;
    uint32_t hiddenObjects_ = 0;
    uint32_t monsters_ = 0;
    std::vector<uint32_t> starts_; // where each tile's marks begin, and the end
    std::vector<uint32_t> marks_;  // hidden objects first, then monsters, then exits
    std::vector<uint32_t> filling_;
};

// A map's whole rendering, as RenderMap makes it, drawn a tile at a time as
// views come to show its parts: a load costs sorting the marks into tiles,
// and a view of a large map draws only what it shows. The image keeps its
// memory from map to map of the same size. The map is held as a shallow copy
// (its picture shared, not copied) until the next one or clear().
class TiledMapRendering {
public:
    // sorted, when given, holds this map's marks sorted for another
    // rendering of the same size, and spares sorting them again.
    void start(const LoadedMap& map, const RenderOptions& options, const MarkTiles* sorted = nullptr);
    // Lets go of the map, keeping the image's memory for the next start().
    void release();
    void clear();

    const LoadedMap& map() const { return map_; }
    const MarkTiles& tiles() const { return tiles_; }
    QSize size() const { return image_.size(); }
    // Draws whatever of region is not drawn yet; complete() draws it all.
    void draw(QRect region);
    void complete() { draw(image_.rect()); }
    // The rendering; parts not drawn yet hold whatever the memory held.
    const QImage& image() const { return image_; }

private:
    QImage part(QRect rect);
    void drawMarks(int tile);

    LoadedMap map_;
    RenderOptions options_;
    MarkTiles tiles_;
    QImage image_;
    std::vector<uint8_t> drawn_;
    int undrawn_ = 0;
};

// An exit's magenta square, cut at the image's edges. Views that scale the
// map down draw the squares themselves, at a size still fit to see and click.
void DrawExitSquare(QImage& image, QRect square);

} // namespace mapview
