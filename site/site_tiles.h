#pragma once

#include "data/map_files.h"
#include "data/world_lands.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace mapview {

class SiteFolder;

inline constexpr int kTileSize = 256;
// Tiles of the deepest level are drawn a block of 8 x 8 at a time (2048 x
// 2048 land pixels, 16 MB), and the block gives the three levels above it by
// 2 x 2 means; the levels above those are made from the tiles below them as
// written.
inline constexpr int kBlockLevels = 3;
// Rows of blocks a thread draws together, a column of blocks at a time: a
// map reaching across their edges is drawn once, and the renderings of a
// column's maps fit a thread's cache.
inline constexpr int64_t kStripRows = 2;

// The level at which a land is drawn 1:1: the smallest z for which the land
// fits one tile at 1/2^z.
int SiteMaxZoom(int64_t width, int64_t height);

// "tiles/<land>/<z>/<x>/<y>.png"
QString TilePath(MapNumber land, int z, int64_t x, int64_t y);

// Renderings of maps that reach into the next block of a row, kept up to a
// budget, least recently used dropped first. One thread's.
class RenderingCache {
public:
    explicit RenderingCache(int64_t budget = int64_t(96) << 20) : budget_(budget) { }
    QImage get(MapNumber map, class TileMapSource& source);

private:
    int64_t budget_;
    int64_t bytes_ = 0;
    QImage spare_;                                  // the last rendering dropped
    std::list<std::pair<MapNumber, QImage>> order_; // latest first
    std::unordered_map<MapNumber, std::list<std::pair<MapNumber, QImage>>::iterator> where_;
};

// Draws a map as the tiles show it. Each thread of the tile writer has one,
// so that a renderer may keep memory from map to map.
class TileMapSource {
public:
    virtual ~TileMapSource() = default;
    // The map's rendering with its marks, 32-bit; null when it cannot be
    // drawn. spare is a rendering nobody needs any more, whose memory may be
    // drawn into: fresh memory costs a page fault per page here.
    virtual QImage render(MapNumber map, QImage spare) = 0;
};

// The tiles of one land: which exist (some map's picture reaches them) and
// which must be made again (a map that reaches them changed, came or went).
// A tile of a level above exists, or is to be made, when one of its four
// below does.
class LandTiles {
public:
    struct Map {
        MapNumber Number = 0;
        int64_t X = 0;
        int64_t Y = 0;
        int Width = 0;
        int Height = 0;
        int Order = 0; // later ones lie on top
    };

    LandTiles(MapNumber number, int64_t width, int64_t height, std::vector<Map> maps);

    MapNumber number() const { return number_; }
    int maxZoom() const { return maxZoom_; }
    int64_t columns(int z) const { return levels_[size_t(z)].Columns; }
    int64_t rows(int z) const { return levels_[size_t(z)].Rows; }
    bool exists(int z, int64_t x, int64_t y) const { return levels_[size_t(z)].Exists[index(z, x, y)] != 0; }
    bool isDirty(int z, int64_t x, int64_t y) const { return levels_[size_t(z)].Dirty[index(z, x, y)] != 0; }

    // Marks the deepest level's tiles that a rectangle of land pixels meets,
    // the place of a map that changed, came or went. Every pixel outside
    // such rectangles stands as the tiles written hold it, so a block with
    // a few dirty tiles is mended from those files: only what the
    // rectangles meet is drawn again.
    void markChanged(int64_t x, int64_t y, int64_t width, int64_t height);
    void markAllDirty();
    // Spreads the marks to the levels above; after the last markChanged.
    void finishMarks();
    int64_t dirtyCount() const;

    // Makes every tile marked dirty: written when it exists, removed when it
    // no longer does. jobs threads, each with a source from makeSource.
    // False when a file could not be written (folder.error() says why).
    bool write(SiteFolder& folder, int jobs, const std::function<std::unique_ptr<TileMapSource>()>& makeSource);

    // The same in two steps, so that several lands share one pool of
    // threads:
    // every strip of kStripRows rows of blocks (in any order, on any thread,
    // each thread with its own source and cache), then the levels above.
    int64_t blockStrips() const { return (rows(maxZoom_ - blockLevels_) + kStripRows - 1) / kStripRows; }
    bool writeBlockStrip(SiteFolder& folder, int64_t strip, TileMapSource& source, RenderingCache& cache);
    bool writeUpperLevels(SiteFolder& folder, int jobs);

    // Removes the files under tiles/<land>/ that are no tile of this land.
    void removeOthers(SiteFolder& folder) const;

private:
    struct Level {
        int64_t Columns = 0;
        int64_t Rows = 0;
        std::vector<uint8_t> Exists;
        std::vector<uint8_t> Dirty;
    };
    size_t index(int z, int64_t x, int64_t y) const { return size_t(y * levels_[size_t(z)].Columns + x); }
    struct Rect {
        int64_t X = 0;
        int64_t Y = 0;
        int64_t Width = 0;
        int64_t Height = 0;
    };
    struct TileKey {
        int Z = 0;
        int64_t X = 0;
        int64_t Y = 0;
        friend auto operator<=>(const TileKey&, const TileKey&) = default;
    };
    // Tiles' pixels made just now, by place, so that the level above does
    // not read back what it was just handed.
    using MadeTiles = std::map<TileKey, std::vector<uint32_t>>;
    enum class Mended { Done, CannotMend, WriteFailed };
    Mended mendBlock(SiteFolder& folder, int64_t column, int64_t row, TileMapSource& source, RenderingCache& cache);
    bool writeFromBelow(SiteFolder& folder, int z, int64_t x, int64_t y, MadeTiles* made = nullptr);
    bool writeTile(SiteFolder& folder, int z, int64_t x, int64_t y, const uint32_t* pixels, int64_t stride);

    MapNumber number_;
    int64_t width_;
    int64_t height_;
    int maxZoom_;
    int blockLevels_;
    std::vector<Map> maps_; // in drawing order
    std::vector<Level> levels_;
    std::vector<Rect> changed_; // what markChanged was given
    bool whole_ = false;        // every tile is to be drawn anew, none mended
};

// Runs work(i, thread) for i in [0, count) on up to jobs threads (thread from
// 0), each taking the next i as it is free; stops and answers false once any
// work answered false.
bool RunParallel(int jobs, int64_t count, const std::function<bool(int64_t i, int thread)>& work);

// 2 x 2 means, colours weighted by their opacity, of a square of side 2n
// into one of side n; rows stride pixels apart in both.
void HalveTilePixels(const uint32_t* in, int64_t inStride, int n, uint32_t* out, int64_t outStride);

} // namespace mapview
