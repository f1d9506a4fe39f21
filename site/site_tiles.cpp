/*
 * Draws a land's maps into a pyramid of PNG tiles, writing or removing only the tiles marked
 * dirty. Building a LandTiles settles which tiles exist; changes are then marked, finishMarks
 * carries the marks up the levels, and write does the work. The deepest levels are made in blocks,
 * each drawn whole from the maps' renderings or mended from the tiles already on disk, and the
 * remaining levels are made one after another from the tiles below. Worker threads only read the
 * grid and its marks, and each has its own map source and rendering cache.
 */
#include "site/site_tiles.h"

#include "scene/png_band_writer.h"
#include "site/site_files.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mapview {

// Keeps the renderings used last. order_ runs from the newest to the oldest and where_ points into
// it; splice moves an entry to the front without invalidating those pointers. The two have to hold
// the same maps, and bytes_ has to stay the sum of the images in order_.
QImage RenderingCache::get(MapNumber map, TileMapSource& source)
{
    if (const auto found = where_.find(map); found != where_.end()) {
        order_.splice(order_.begin(), order_, found->second);
        return found->second->second;
    }
    // The picture pushed out last is handed to render, and exchange empties spare_ so that it is
    // handed over only once.
    QImage rendering = source.render(map, std::exchange(spare_, QImage()));
    const int64_t bytes = rendering.sizeInBytes();
    // A rendering above the whole budget is not kept: the loop below would empty the cache and
    // still not make room.
    if (bytes > budget_)
        return rendering;
    while (bytes_ + bytes > budget_ && !order_.empty()) {
        // The order matters: the size is taken before the image is moved out, and the map's number
        // before its entry goes.
        bytes_ -= order_.back().second.sizeInBytes();
        spare_ = std::move(order_.back().second);
        where_.erase(order_.back().first);
        order_.pop_back();
    }
    // A null rendering counts 0 bytes and is kept as well, so a map that could not be drawn is not
    // rendered again while its entry lasts.
    order_.emplace_front(map, rendering);
    where_.emplace(map, order_.begin());
    bytes_ += bytes;
    return rendering;
}

namespace {

int64_t CeilDiv(int64_t a, int64_t b)
{
    // Rounds up for a of 0 or more and b above 0: 256 over 256 is 1, 257 over 256 is 2.
    return (a + b - 1) / b;
}

} // namespace

// Hands out the numbers from 0 to count - 1 through one shared counter, so a thread with quick
// pieces takes more of them. After a failure no new piece is begun, but those under way run to
// their end. The thread number lets work pick data that no other thread touches.
bool RunParallel(int jobs, int64_t count, const std::function<bool(int64_t, int thread)>& work)
{
    std::atomic<int64_t> next = 0;
    std::atomic<bool> ok = true;
    const auto worker = [&](int thread) {
        for (int64_t i = next++; i < count && ok; i = next++) {
            if (!work(i, thread))
                ok = false;
        }
    };
    // No more threads than pieces, and at least one: 8 jobs for 3 pieces make 3 threads, and 0
    // pieces leave one whose loop ends at once.
    const int threads = int(std::clamp<int64_t>(count, 1, std::max(1, jobs)));
    std::vector<std::jthread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker, t);
    // The calling thread works too, as number 0, which is why the pool starts at 1.
    worker(0);
    // Destroying a jthread joins it. Until then the workers still use the locals above, and ok is
    // not final.
    pool.clear();
    return ok;
}

namespace {

// Gives a null image for a file that is missing, does not decode or has another size, so a caller
// has one case to check.
QImage ReadTile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QImage image = QImage::fromData(file.read(qint64(4) << 20), "PNG");
    if (image.size() != QSize(kTileSize, kTileSize))
        return {};
    // One fixed format, with colours not multiplied by alpha, lets callers copy scan lines as
    // 32-bit pixels and HalvedPixel do its own weighing.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The smallest zoom at which a single tile at level 0 covers the longer side: with tiles of 256, a
// side of 1000 gives 2, since 512 is too small and 1024 is enough. The 1 in the list gives an
// empty land zoom 0.
int SiteMaxZoom(int64_t width, int64_t height)
{
    const int64_t side = std::max<int64_t>({width, height, 1});
    int z = 0;
    while ((int64_t(kTileSize) << z) < side)
        ++z;
    return z;
}

// Zoom and column are folders and the row is the file. removeOthers takes paths apart in this
// order and compares them with this text, so the two change together.
QString TilePath(MapNumber land, int z, int64_t x, int64_t y)
{
    return QStringLiteral("tiles/%1/%2/%3/%4.png").arg(land).arg(z).arg(x).arg(y);
}

namespace {

// One pixel of the next level up: the mean of four, each weighed by its
// alpha, so that transparent pixels outside every map lend no colour.
uint32_t HalvedPixel(QRgb p0, QRgb p1, QRgb p2, QRgb p3)
{
    // The largest sum is 4 * 255 * 255 = 260100, well within 32 bits. One opaque pixel of red 200
    // beside three transparent ones gives red 200 at alpha 64, not a darkened red.
    uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
    for (QRgb q : {p0, p1, p2, p3}) {
        const uint32_t alpha = qAlpha(q);
        sa += alpha;
        sr += uint32_t(qRed(q)) * alpha;
        sg += uint32_t(qGreen(q)) * alpha;
        sb += uint32_t(qBlue(q)) * alpha;
    }
    // Four fully transparent pixels have no colour to average, and the divisions below would be by
    // zero.
    if (sa == 0)
        return 0;
    return qRgba(int((sr + sa / 2) / sa), int((sg + sa / 2) / sa), int((sb + sa / 2) / sa), int((sa + 2) / 4));
}

// A row of a map's rendering into a block, fully opaque whatever its top
// bytes held.
void CopyOpaque(const QRgb* in, uint32_t* out, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
    for (; x + 4 <= n; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(pixels, alpha));
    }
#endif
    // The last three pixels at most, or the whole row without SSE2.
    for (; x < n; ++x)
        out[x] = in[x] | 0xff000000u;
}

} // namespace

// Makes n by n pixels from 2n by 2n. Strides count pixels, not bytes. out may be in itself with
// the same stride: row y is made from rows 2y and 2y + 1, and pixel x from 2x and 2x + 1, so no
// write reaches a pixel still to be read.
void HalveTilePixels(const uint32_t* in, int64_t inStride, int n, uint32_t* out, int64_t outStride)
{
    for (int y = 0; y < n; ++y) {
        const uint32_t* a = in + int64_t(2 * y) * inStride;
        const uint32_t* b = a + inStride;
        uint32_t* o = out + int64_t(y) * outStride;
        int x = 0;
#if defined(__SSE2__)
        // Inside a land every pixel is opaque, and there the weighed mean is
        // the plain one, (sum + 2) / 4 per channel: 255 * (sum + 2) / 1020.
        // Two pixels at a time from four of each row; both loads come
        // before the store, so halving in place stays correct.
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
        for (; x + 2 <= n; x += 2) {
            const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * x));
            const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * x));
            const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(top, bottom), alpha), alpha);
            // The fast path needs all eight source pixels opaque; one that is not sends both
            // results through the weighed mean, after which the loop goes on with the next pair.
            if (_mm_movemask_epi8(opaque) != 0xffff) {
                for (int i = x; i < x + 2; ++i)
                    o[i] = HalvedPixel(a[2 * i], a[2 * i + 1], b[2 * i], b[2 * i + 1]);
                continue;
            }
            // Bytes are widened to 16 bits before adding, as four of them and the rounding reach
            // 1022. left holds the column sums for the first result and right those for the
            // second.
            const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
            const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
            const __m128i sums = _mm_unpacklo_epi64(_mm_add_epi16(left, _mm_srli_si128(left, 8)),
                                                    _mm_add_epi16(right, _mm_srli_si128(right, 8)));
            // For channel values 10, 11, 12 and 14 the sum is 47, and (47 + 2) / 4 gives 12.
            const __m128i mean = _mm_srli_epi16(_mm_add_epi16(sums, two), 2);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(mean, mean));
        }
#endif
        // Takes the odd pixel left over, or the whole row without SSE2.
        for (; x < n; ++x)
            o[x] = HalvedPixel(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
    }
}

// Sets up the grid of every level and which tiles exist: at the deepest level those a map's
// rectangle touches, above it those with an existing tile below. Nothing is dirty yet. A small
// land has fewer levels than a full block, hence the smaller of the two for blockLevels_.
LandTiles::LandTiles(MapNumber number, int64_t width, int64_t height, std::vector<Map> maps)
    : number_(number), width_(width), height_(height), maxZoom_(SiteMaxZoom(width, height)),
      blockLevels_(std::min(kBlockLevels, maxZoom_)), maps_(std::move(maps))
{
    // Maps are drawn in this sequence, so the last lies on top. The sort is stable to leave maps
    // of equal Order as the caller gave them.
    std::stable_sort(maps_.begin(), maps_.end(), [](const Map& a, const Map& b) { return a.Order < b.Order; });
    levels_.resize(size_t(maxZoom_) + 1);
    for (int z = maxZoom_; z >= 0; --z) {
        Level& level = levels_[size_t(z)];
        // The land pixels one tile spans at this level. A land 1000 wide has maxZoom_ 2 if that is
        // its longer side, and then 4, 2 and 1 columns for spans of 256, 512 and 1024.
        const int64_t reach = int64_t(kTileSize) << (maxZoom_ - z);
        level.Columns = std::max<int64_t>(1, CeilDiv(width_, reach));
        level.Rows = std::max<int64_t>(1, CeilDiv(height_, reach));
        level.Exists.assign(size_t(level.Columns * level.Rows), 0);
        level.Dirty.assign(level.Exists.size(), 0);
    }
    Level& deepest = levels_[size_t(maxZoom_)];
    for (const Map& map : maps_) {
        if (map.Width <= 0 || map.Height <= 0)
            continue;
        // The last pixel, not the end, decides the last tile: a map at X 250 and 10 wide ends at
        // 259 and touches columns 0 and 1.
        for (int64_t y = map.Y / kTileSize; y <= (map.Y + map.Height - 1) / kTileSize && y < deepest.Rows; ++y) {
            for (int64_t x = map.X / kTileSize; x <= (map.X + map.Width - 1) / kTileSize && x < deepest.Columns; ++x)
                deepest.Exists[size_t(y * deepest.Columns + x)] = 1;
        }
    }
    // Runs from the deep levels up, since each one is read from the level just finished.
    for (int z = maxZoom_ - 1; z >= 0; --z) {
        const Level& below = levels_[size_t(z) + 1];
        Level& level = levels_[size_t(z)];
        for (int64_t y = 0; y < below.Rows; ++y) {
            for (int64_t x = 0; x < below.Columns; ++x)
                level.Exists[size_t((y / 2) * level.Columns + x / 2)] |= below.Exists[size_t(y * below.Columns + x)];
        }
    }
}

// Records a change twice: the exact rectangle for mendBlock, and a mark on each deepest tile it
// touches. Tiles that do not exist are marked as well, because writeTile then removes what an
// earlier run left there. The levels above wait for finishMarks.
void LandTiles::markChanged(int64_t x, int64_t y, int64_t width, int64_t height)
{
    if (width <= 0 || height <= 0)
        return;
    changed_.push_back({x, y, width, height});
    Level& deepest = levels_[size_t(maxZoom_)];
    // Cut to the grid, as a changed area may reach past the land's present tiles.
    const int64_t left = std::max<int64_t>(0, x / kTileSize);
    const int64_t top = std::max<int64_t>(0, y / kTileSize);
    const int64_t right = std::min(deepest.Columns - 1, (x + width - 1) / kTileSize);
    const int64_t bottom = std::min(deepest.Rows - 1, (y + height - 1) / kTileSize);
    for (int64_t ty = top; ty <= bottom; ++ty) {
        for (int64_t tx = left; tx <= right; ++tx)
            deepest.Dirty[size_t(ty * deepest.Columns + tx)] = 1;
    }
}

// Also turns off any use of earlier tiles: with whole_ set, writeBlockStrip does not try to mend
// and writeFromBelow does not read the old tile.
void LandTiles::markAllDirty()
{
    whole_ = true;
    for (Level& level : levels_)
        std::fill(level.Dirty.begin(), level.Dirty.end(), 1);
}

// To be called after the last markChanged and before write: a tile becomes dirty when any of the
// four below it is. writeBlockStrip looks first at the mark of a block's top tile, so without this
// step it would pass over changes deeper in the block.
void LandTiles::finishMarks()
{
    for (int z = maxZoom_ - 1; z >= 0; --z) {
        const Level& below = levels_[size_t(z) + 1];
        Level& level = levels_[size_t(z)];
        for (int64_t y = 0; y < below.Rows; ++y) {
            for (int64_t x = 0; x < below.Columns; ++x)
                level.Dirty[size_t((y / 2) * level.Columns + x / 2)] |= below.Dirty[size_t(y * below.Columns + x)];
        }
    }
}

// Includes marked tiles that do not exist, which are removed instead of written.
int64_t LandTiles::dirtyCount() const
{
    int64_t count = 0;
    for (const Level& level : levels_)
        count += std::count(level.Dirty.begin(), level.Dirty.end(), 1);
    return count;
}

// Writes a tile, or removes it when no map reaches it; in that case pixels is not looked at and
// may be null. stride counts pixels, so a tile can be taken straight out of a larger buffer. The
// PNG is finished in memory before the folder gets it.
bool LandTiles::writeTile(SiteFolder& folder, int z, int64_t x, int64_t y, const uint32_t* pixels, int64_t stride)
{
    const QString path = TilePath(number_, z, x, y);
    if (!exists(z, x, y))
        return folder.remove(path);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PngBandWriter writer(&buffer);
    if (!writer.start(kTileSize, kTileSize) || !writer.writeRows(pixels, kTileSize, qsizetype(stride)) ||
        !writer.finish())
        return false;
    return folder.write(path, bytes);
}

// One thread's piece of work: kStripRows rows of blocks. A block is a tile of level top with
// everything beneath it, drawn once at full size and then halved for each level above. With b = 3
// it is 2048 pixels wide and holds 8 tiles across at the deepest level.
bool LandTiles::writeBlockStrip(SiteFolder& folder, int64_t strip, TileMapSource& source, RenderingCache& cache)
{
    const int b = blockLevels_;
    const int64_t side = int64_t(kTileSize) << b;
    const int top = maxZoom_ - b;
    std::vector<uint32_t> pixels;
    // Down the strip's rows, then along: a map reaching into the next row
    // of blocks is drawn from the cache there, as one reaching into the
    // next column is.
    const int64_t firstRow = strip * kStripRows;
    const int64_t endRow = std::min(firstRow + kStripRows, rows(top));
    for (int64_t column = 0; column < columns(top); ++column) {
        for (int64_t row = firstRow; row < endRow; ++row) {
            if (!isDirty(top, column, row))
                continue;
            // Mending comes first as the cheaper way. If it cannot be done nothing has been
            // written yet, and the block is drawn whole below.
            if (!whole_) {
                const Mended mended = mendBlock(folder, column, row, source, cache);
                if (mended == Mended::WriteFailed)
                    return false;
                if (mended == Mended::Done)
                    continue;
            }
            // The buffer is shared by the strip's blocks and still holds the last one, so each
            // pixel has to be either drawn or cleared.
            pixels.resize(size_t(side * side));
            const QRect block(0, 0, int(side), int(side));
            const int64_t blockX = column * side;
            const int64_t blockY = row * side;
            // Each row's spans that maps cover; the rest is cleared, which
            // inside a land is nothing.
            std::vector<std::vector<std::pair<int, int>>> covered(static_cast<size_t>(side));
            for (const Map& map : maps_) {
                if (map.X >= blockX + side || map.Y >= blockY + side || map.X + map.Width <= blockX ||
                    map.Y + map.Height <= blockY)
                    continue;
                const QImage rendering = cache.get(map.Number, source);
                // Leaves no span behind, so the map's area is cleared unless another map covers
                // it.
                if (rendering.isNull())
                    continue;
                // The picture as its header promised; one that reads otherwise
                // now (changed since, or damaged) is drawn as far as both reach.
                const QRect drawn =
                    QRect(int(map.X - blockX), int(map.Y - blockY), std::min(map.Width, rendering.width()),
                          std::min(map.Height, rendering.height()))
                        .intersected(block);
                if (drawn.isEmpty())
                    continue;
                // The rows are read as 32-bit pixels below, so a picture of any other depth is
                // converted first.
                const QImage rows =
                    rendering.depth() == 32 ? rendering : rendering.convertToFormat(QImage::Format_RGB32);
                for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
                    const auto* in = reinterpret_cast<const QRgb*>(rows.constScanLine(int(y + blockY - map.Y)));
                    CopyOpaque(in + (drawn.left() + blockX - map.X), pixels.data() + int64_t(y) * side + drawn.left(),
                               drawn.width());
                    // QRect's right edge is the last pixel itself; adding 1 makes the span end
                    // just past it, as the clearing loop expects.
                    covered[size_t(y)].emplace_back(drawn.left(), drawn.right() + 1);
                }
            }
            for (int64_t y = 0; y < side; ++y) {
                std::vector<std::pair<int, int>>& spans = covered[size_t(y)];
                std::sort(spans.begin(), spans.end());
                uint32_t* out = pixels.data() + y * side;
                int x = 0;
                for (const auto& [left, right] : spans) {
                    if (left > x)
                        std::fill(out + x, out + left, 0u);
                    // The larger end is kept because spans overlap: with 0 to 100, 50 to 80 and
                    // 120 to 200, the second must not bring x back to 80. Only 100 to 119 and what
                    // follows from 200 is cleared.
                    x = std::max(x, right);
                }
                if (x < side)
                    std::fill(out + x, out + side, 0u);
            }
            // On pass k the top left of the buffer holds the block at 1 / 2^k of its size. For b =
            // 3 and k = 1 that is 1024 pixels, or 4 tiles, across.
            for (int k = 0; k <= b; ++k) {
                const int z = maxZoom_ - k;
                const int64_t across = int64_t(1) << (b - k);
                for (int64_t ty = 0; ty < across; ++ty) {
                    for (int64_t tx = 0; tx < across; ++tx) {
                        const int64_t x = column * across + tx;
                        const int64_t y = row * across + ty;
                        // Blocks at the right and bottom edges may reach past the grid, so the
                        // bounds are checked before the mark is looked up.
                        if (x >= columns(z) || y >= rows(z) || !isDirty(z, x, y))
                            continue;
                        if (!writeTile(folder, z, x, y, pixels.data() + ty * kTileSize * side + tx * kTileSize, side))
                            return false;
                    }
                }
                // Overwrites the level in place, so its tiles have to be written before this. The
                // row stride stays side throughout.
                if (k < b)
                    HalveTilePixels(pixels.data(), side, int(side >> (k + 1)), pixels.data(), side);
            }
        }
    }
    return true;
}

// Redraws only the changed rectangles inside a block's dirty tiles: it reads the old tiles, mends
// and writes them, then makes the block's upper levels. CannotMend is returned only before the
// first write, so the caller may still draw the whole block; Done covers all of the block's
// levels.
LandTiles::Mended LandTiles::mendBlock(SiteFolder& folder, int64_t column, int64_t row, TileMapSource& source,
                                       RenderingCache& cache)
{
    const int b = blockLevels_;
    const int z = maxZoom_;
    const int64_t across = int64_t(1) << b;
    struct Tile {
        int64_t X = 0;
        int64_t Y = 0;
        std::vector<uint32_t> Pixels; // as written, then as mended
    };
    // Collected first, since their number decides the way: with 8 tiles across, 32 dirty ones of
    // 64 are mended and 33 are not. A block of a single tile is always drawn whole.
    std::vector<Tile> tiles;
    for (int64_t y = row * across; y < std::min((row + 1) * across, rows(z)); ++y) {
        for (int64_t x = column * across; x < std::min((column + 1) * across, columns(z)); ++x) {
            if (isDirty(z, x, y))
                tiles.push_back({x, y, {}});
        }
    }
    // Most of a block dirty is drawn whole: its maps are drawn anyway.
    if (tiles.size() * 2 > size_t(across * across))
        return Mended::CannotMend;
    // Every tile to mend is read before anything is written: one that is
    // missing or damaged has the block drawn whole, from the maps alone.
    for (Tile& tile : tiles) {
        if (!exists(z, tile.X, tile.Y))
            continue; // removed, whatever it held
        const QImage old = ReadTile(folder.pathOf(TilePath(number_, z, tile.X, tile.Y)));
        if (old.isNull())
            return Mended::CannotMend;
        tile.Pixels.resize(size_t(kTileSize) * kTileSize);
        for (int y = 0; y < kTileSize; ++y) {
            std::copy_n(reinterpret_cast<const uint32_t*>(old.constScanLine(y)), kTileSize,
                        tile.Pixels.data() + int64_t(y) * kTileSize);
        }
    }
    // Holds the finished tiles by level and place, so that the levels above need not read back and
    // decode what was just written.
    MadeTiles made;
    for (Tile& tile : tiles) {
        if (!tile.Pixels.empty()) {
            const int64_t tileX = tile.X * kTileSize;
            const int64_t tileY = tile.Y * kTileSize;
            // Rectangles may overlap: each is cleared and drawn again in full, so the result is
            // the same.
            for (const Rect& changed : changed_) {
                // What changed within the tile is cleared, and drawn again
                // from every map that reaches it, in their order, as a
                // whole block is drawn.
                const int64_t left = std::max(changed.X, tileX);
                const int64_t top = std::max(changed.Y, tileY);
                const int64_t right = std::min(changed.X + changed.Width, tileX + kTileSize);
                const int64_t bottom = std::min(changed.Y + changed.Height, tileY + kTileSize);
                if (left >= right || top >= bottom)
                    continue;
                uint32_t* const pixels = tile.Pixels.data();
                for (int64_t y = top; y < bottom; ++y)
                    std::fill_n(pixels + (y - tileY) * kTileSize + (left - tileX), right - left, 0u);
                for (const Map& map : maps_) {
                    if (map.X >= right || map.Y >= bottom || map.X + map.Width <= left || map.Y + map.Height <= top)
                        continue;
                    const QImage rendering = cache.get(map.Number, source);
                    if (rendering.isNull())
                        continue;
                    const int64_t l = std::max(left, map.X);
                    const int64_t t = std::max(top, map.Y);
                    // A rendering of another size than the map's is used only as far as both
                    // reach, as in a whole block.
                    const int64_t r = std::min(right, map.X + std::min(map.Width, rendering.width()));
                    const int64_t bt = std::min(bottom, map.Y + std::min(map.Height, rendering.height()));
                    if (l >= r || t >= bt)
                        continue;
                    const QImage rows =
                        rendering.depth() == 32 ? rendering : rendering.convertToFormat(QImage::Format_RGB32);
                    for (int64_t y = t; y < bt; ++y) {
                        const auto* in = reinterpret_cast<const QRgb*>(rows.constScanLine(int(y - map.Y)));
                        // Land coordinates become picture and tile coordinates: for a map at X
                        // 300, a tile at 256 and a change from 310, column 10 of the picture goes
                        // to column 54 of the tile.
                        CopyOpaque(in + (l - map.X), pixels + (y - tileY) * kTileSize + (l - tileX), int(r - l));
                    }
                }
            }
        }
        // A tile that no longer exists has no pixels here, and writeTile removes its file.
        if (!writeTile(folder, z, tile.X, tile.Y, tile.Pixels.data(), kTileSize))
            return Mended::WriteFailed;
        // Only after writing, because the move takes the pixels away.
        if (!tile.Pixels.empty())
            made.emplace(TileKey{z, tile.X, tile.Y}, std::move(tile.Pixels));
    }
    // The block's levels above from those below, as the levels above the
    // blocks are made.
    for (int k = 1; k <= b; ++k) {
        const int level = z - k;
        const int64_t n = int64_t(1) << (b - k);
        for (int64_t y = row * n; y < std::min((row + 1) * n, rows(level)); ++y) {
            for (int64_t x = column * n; x < std::min((column + 1) * n, columns(level)); ++x) {
                if (isDirty(level, x, y) && !writeFromBelow(folder, level, x, y, &made))
                    return Mended::WriteFailed;
            }
        }
    }
    return Mended::Done;
}

// Makes one tile from its four children, 2x and 2x + 1 across by 2y and 2y + 1 down, so level z +
// 1 has to be finished before. With made given, children are looked up there before the disk, and
// the new tile is added for the level above.
bool LandTiles::writeFromBelow(SiteFolder& folder, int z, int64_t x, int64_t y, MadeTiles* made)
{
    if (!exists(z, x, y))
        return folder.remove(TilePath(number_, z, x, y));
    // Each quarter of a tile is its child below halved, so while tiles are
    // mended the tile as written still holds the quarters of the children
    // that stand: only the dirty ones are read (or taken as just made).
    const QImage old = whole_ ? QImage() : ReadTile(folder.pathOf(TilePath(number_, z, x, y)));
    constexpr int side = 2 * kTileSize;
    constexpr int half = kTileSize / 2;
    // Starts transparent, so a quarter whose child does not exist or cannot be read stays empty.
    std::vector<uint32_t> pixels(size_t(side * side), 0);
    bool kept[2][2] = {};
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            const int64_t cx = 2 * x + dx;
            const int64_t cy = 2 * y + dy;
            const bool inLand = cx < columns(z + 1) && cy < rows(z + 1);
            const bool there = inLand && exists(z + 1, cx, cy);
            // A quarter is kept when the old tile could be read and the child is clean or outside
            // the grid. Without the old tile, every existing child is fetched.
            if (!old.isNull() && (!inLand || !isDirty(z + 1, cx, cy))) {
                kept[dy][dx] = true;
                continue;
            }
            if (!there)
                continue;
            uint32_t* const at = pixels.data() + (dy * kTileSize) * side + dx * kTileSize;
            if (made) {
                if (const auto known = made->find(TileKey{z + 1, cx, cy}); known != made->end()) {
                    for (int row = 0; row < kTileSize; ++row)
                        std::copy_n(known->second.data() + row * kTileSize, kTileSize, at + row * side);
                    continue;
                }
            }
            const QImage child = ReadTile(folder.pathOf(TilePath(number_, z + 1, cx, cy)));
            if (child.isNull())
                continue;
            for (int row = 0; row < kTileSize; ++row) {
                const auto* in = reinterpret_cast<const uint32_t*>(child.constScanLine(row));
                std::copy_n(in, kTileSize, at + row * side);
            }
        }
    }
    // The result fills the top left quarter of the buffer, still with rows side pixels apart. Kept
    // quarters are only halved blanks at this point, so they have to be copied in afterwards.
    HalveTilePixels(pixels.data(), side, kTileSize, pixels.data(), side);
    for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
            if (!kept[dy][dx])
                continue;
            for (int row = dy * half; row < (dy + 1) * half; ++row) {
                // The quarter with dx = 1 and dy = 0 is columns 128 to 255 of rows 0 to 127, in
                // the old tile and the new one alike.
                const auto* in = reinterpret_cast<const uint32_t*>(old.constScanLine(row)) + dx * half;
                std::copy_n(in, half, pixels.data() + row * side + dx * half);
            }
        }
    }
    if (!writeTile(folder, z, x, y, pixels.data(), side))
        return false;
    if (made) {
        // Stored with rows kTileSize apart, unlike the buffer here, because that is how the lookup
        // above copies them.
        std::vector<uint32_t>& stored = (*made)[TileKey{z, x, y}];
        stored.resize(size_t(kTileSize) * kTileSize);
        for (int row = 0; row < kTileSize; ++row)
            std::copy_n(pixels.data() + row * side, kTileSize, stored.data() + row * kTileSize);
    }
    return true;
}

// Makes all blocks first, then the levels above them, which read the tiles the blocks wrote. The
// marks have to be complete before the call. A failure ends the work with false and leaves the
// tiles written so far in place.
bool LandTiles::write(SiteFolder& folder, int jobs, const std::function<std::unique_ptr<TileMapSource>()>& makeSource)
{
    std::vector<std::unique_ptr<TileMapSource>> sources;
    std::vector<std::unique_ptr<RenderingCache>> caches;
    const int threads = std::max(1, jobs);
    // A source and a cache for each thread number, made here before any worker starts, so that
    // workers share neither.
    for (int t = 0; t < threads; ++t) {
        sources.push_back(makeSource());
        caches.push_back(std::make_unique<RenderingCache>());
    }
    if (!RunParallel(threads, blockStrips(), [&](int64_t strip, int thread) {
            return writeBlockStrip(folder, strip, *sources[size_t(thread)], *caches[size_t(thread)]);
        }))
        return false;
    // The upper levels are made from tiles alone, so the memory of the renderings is given back
    // first.
    caches.clear();
    sources.clear();
    return writeUpperLevels(folder, threads);
}

// Goes from the level just above the blocks to level 0. RunParallel returns only when a level is
// finished, so the children a tile reads are on disk. When one block spans every level, top is 0
// and there is nothing to do.
bool LandTiles::writeUpperLevels(SiteFolder& folder, int jobs)
{
    const int threads = std::max(1, jobs);
    const int top = maxZoom_ - blockLevels_;
    for (int z = top - 1; z >= 0; --z) {
        const int64_t count = columns(z) * rows(z);
        if (!RunParallel(threads, count, [&](int64_t i, int) {
                // Numbers the tiles row by row: with 5 columns, 13 is x = 3, y = 2.
                const int64_t x = i % columns(z);
                const int64_t y = i / columns(z);
                return !isDirty(z, x, y) || writeFromBelow(folder, z, x, y);
            }))
            return false;
    }
    return true;
}

// Clears the land's folder of whatever is not a tile of the present grid, such as files of zoom
// levels or columns it no longer has. Dirty marks play no part, only which tiles exist.
void LandTiles::removeOthers(SiteFolder& folder) const
{
    const QString base = QStringLiteral("tiles/%1").arg(number_);
    QDirIterator it(folder.pathOf(base), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    const QDir root(folder.root());
    while (it.hasNext()) {
        const QString relative = root.relativeFilePath(it.next());
        // Cuts off the base and its slash: tiles/7/2/1/0.png of land 7 leaves 2, 1 and 0.png,
        // which are zoom, column and row.
        const QStringList parts = relative.sliced(base.size() + 1).split(QLatin1Char('/'));
        bool tile = false;
        if (parts.size() == 3 && parts[2].endsWith(QLatin1String(".png"))) {
            bool okZ = false, okX = false, okY = false;
            const int z = parts[0].toInt(&okZ);
            const qint64 x = parts[1].toLongLong(&okX);
            const qint64 y = parts[2].chopped(4).toLongLong(&okY);
            // The ranges are checked before exists looks the tile up. The last comparison refuses
            // other spellings of the same numbers: 01.png reads as 1, but is not a name TilePath
            // gives.
            tile = okZ && okX && okY && z >= 0 && z <= maxZoom_ && x >= 0 && y >= 0 && x < columns(z) && y < rows(z) &&
                exists(z, x, y) && relative == TilePath(number_, z, x, y);
        }
        if (!tile)
            folder.remove(relative);
    }
}

} // namespace mapview
