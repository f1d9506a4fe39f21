#include "scene/map_rendering.h"

#include "scene/big_image.h"
#include "scene/monster_figures.h"
#include "scene/raster_figures.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace mapview {

namespace {

constexpr int kHiddenObjectRingRadius = 6;
constexpr int kArrivalRingRadii[] = {2, 3, 4};

// How far from its point a mark or marker may reach, either way: the hidden
// object's ring, a monster's figures and guard ring, its 7 x 7 marker and an
// exit's 5 x 5 square all stay within it.
constexpr int kMarkReach = 8;
static_assert(kHiddenObjectRingRadius <= kMarkReach && kGuardRingRadius <= kMarkReach);
static_assert(MonsterMarker::kSize / 2 + 1 <= kMarkReach && ExitMarker::kSize <= kMarkReach);

// Copies part of the picture (in picture pixels) to the target at a point.
void CopyPicture(const QImage& picture, QRect part, QImage& target, QPoint to)
{
    if (picture.format() == QImage::Format_Indexed8) {
        // The game's 8-bit pictures straight through their palette, as Qt
        // converts them (no table: grey levels; indices past it: black), with
        // no converted copy in between: that copy cost as much as the rest
        // of a rendering.
        std::array<QRgb, 256> colours;
        const QList<QRgb> table = picture.colorTable();
        for (int i = 0; i < 256; ++i)
            colours[size_t(i)] = 0xff000000u |
                (table.isEmpty()        ? qRgb(i, i, i)
                     : i < table.size() ? table[i]
                                        : QRgb(0));
        for (int row = 0; row < part.height(); ++row) {
            const uchar* in = picture.constScanLine(part.y() + row) + part.x();
            auto* out = reinterpret_cast<QRgb*>(target.scanLine(to.y() + row)) + to.x();
            for (int x = 0; x < part.width(); ++x)
                out[x] = colours[in[x]];
        }
        return;
    }
    QImage converted;
    const QImage* source = &picture;
    QPoint from = part.topLeft();
    if (picture.format() != QImage::Format_RGB32) {
        // Cut before converting: a whole large paletted picture would cost
        // more than the rest of the load, for pixels that are not asked for.
        converted = (part == picture.rect() ? picture : picture.copy(part)).convertToFormat(QImage::Format_RGB32);
        source = &converted;
        from = QPoint(0, 0);
    }
    const size_t rowBytes = size_t(part.width()) * sizeof(QRgb);
    for (int row = 0; row < part.height(); ++row) {
        const uchar* in = source->constScanLine(from.y() + row) + from.x() * sizeof(QRgb);
        uchar* out = target.scanLine(to.y() + row) + to.x() * sizeof(QRgb);
        std::memcpy(out, in, rowBytes);
    }
}

void DrawHiddenObject(QImage& target, QPoint origin, const HiddenObject& object)
{
    RasterRing(target, QPoint(object.X, object.Y) - origin, kHiddenObjectRingRadius, kMarkRed);
}

void DrawArrivalRing(QImage& target, QPoint origin, QPoint arrival)
{
    for (int radius : kArrivalRingRadii)
        RasterRing(target, arrival - origin, radius, kMarkRed);
}

void DrawExit(QImage& target, QPoint origin, const ExitEntry& exit)
{
    DrawExitSquare(target, QRect(QPoint(exit.X, exit.Y) - origin, QSize(ExitMarker::kSize, ExitMarker::kSize)));
}

// The picture where it reaches, the background elsewhere.
void DrawGround(const QImage& picture, QRect region, QRgb background, QImage& target)
{
    const QRect picturePart = region.intersected(picture.rect());
    if (picturePart != region)
        target.fill(background);
    if (!picturePart.isEmpty())
        CopyPicture(picture, picturePart, target, picturePart.topLeft() - region.topLeft());
}

} // namespace

QSize RenderingSize(const LoadedMap& map, const RenderOptions& options)
{
    return map.Picture.size().expandedTo(options.MinimumSize).expandedTo(QSize(0, 0));
}

void RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options, QImage& target)
{
    // A target someone else still shows is not drawn over: writing to it
    // would copy it first.
    if (target.size() != region.size() || target.format() != QImage::Format_RGB32 || !target.isDetached())
        target = MakeBigImage(region.size(), QImage::Format_RGB32);
    if (target.isNull())
        return;
    DrawGround(map.Picture, region, options.Background, target);

    const QPoint origin = region.topLeft();
    if (options.Marks) {
        for (const HiddenObject& object : map.HiddenObjects.Objects)
            DrawHiddenObject(target, origin, object);
        for (const MonsterEntry& monster : map.Monsters.Entries)
            DrawMonsterFigures(target, origin, monster);
    }
    if (options.ArrivalRing && map.Arrival)
        DrawArrivalRing(target, origin, *map.Arrival);
    if (options.ExitSquares) {
        for (const ExitEntry& exit : map.Exits.Entries)
            DrawExit(target, origin, exit);
    }
}

QImage RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options)
{
    QImage target;
    RenderMap(map, region, options, target);
    return target;
}

void MarkTiles::sort(const LoadedMap& map, QSize area)
{
    area_ = area.expandedTo(QSize(0, 0));
    columns_ = (area_.width() + kTileSize - 1) / kTileSize;
    rows_ = (area_.height() + kTileSize - 1) / kTileSize;
    hiddenObjects_ = uint32_t(map.HiddenObjects.Objects.size());
    monsters_ = uint32_t(map.Monsters.Entries.size());

    // Each mark goes to every tile its reach overlaps; most lie in one.
    const auto visitTiles = [&](int x, int y, auto&& visit) {
        const int left = std::max(0, x - kMarkReach);
        const int right = std::min(area_.width() - 1, x + kMarkReach);
        const int top = std::max(0, y - kMarkReach);
        const int bottom = std::min(area_.height() - 1, y + kMarkReach);
        if (left > right || top > bottom)
            return;
        for (int row = top / kTileSize; row <= bottom / kTileSize; ++row) {
            for (int column = left / kTileSize; column <= right / kTileSize; ++column)
                visit(row * columns_ + column);
        }
    };
    const auto forEachMark = [&](auto&& visit) {
        uint32_t code = 0;
        for (const HiddenObject& object : map.HiddenObjects.Objects) {
            visitTiles(object.X, object.Y, [&](int tile) { visit(tile, code); });
            ++code;
        }
        for (const MonsterEntry& monster : map.Monsters.Entries) {
            visitTiles(monster.X, monster.Y, [&](int tile) { visit(tile, code); });
            ++code;
        }
        for (const ExitEntry& exit : map.Exits.Entries) {
            visitTiles(exit.X, exit.Y, [&](int tile) { visit(tile, code); });
            ++code;
        }
    };
    // Counted first, then placed: a stable sort by tile in two passes.
    starts_.assign(size_t(count()) + 1, 0);
    forEachMark([&](int tile, uint32_t) { ++starts_[size_t(tile) + 1]; });
    for (size_t tile = 1; tile < starts_.size(); ++tile)
        starts_[tile] += starts_[tile - 1];
    marks_.resize(starts_.back());
    std::vector<uint32_t>& next = filling_;
    next.assign(starts_.begin(), starts_.end() - 1);
    forEachMark([&](int tile, uint32_t code) { marks_[next[size_t(tile)]++] = code; });
}

void MarkTiles::clear()
{
    area_ = QSize();
    columns_ = rows_ = 0;
    hiddenObjects_ = monsters_ = 0;
    std::vector<uint32_t>().swap(starts_);
    std::vector<uint32_t>().swap(marks_);
    std::vector<uint32_t>().swap(filling_);
}

QRect MarkTiles::tileRect(int tile) const
{
    const QRect whole((tile % columns_) * kTileSize, (tile / columns_) * kTileSize, kTileSize, kTileSize);
    return whole.intersected(QRect(QPoint(0, 0), area_));
}

QRect MarkTiles::tilesOf(QRect region) const
{
    const QRect part = region.intersected(QRect(QPoint(0, 0), area_));
    if (part.isEmpty())
        return {};
    return QRect(QPoint(part.left() / kTileSize, part.top() / kTileSize),
                 QPoint(part.right() / kTileSize, part.bottom() / kTileSize));
}

MarkTiles::Mark MarkTiles::decode(uint32_t mark) const
{
    if (mark < hiddenObjects_)
        return {Mark::Kind::HiddenObject, int(mark)};
    if (mark < hiddenObjects_ + monsters_)
        return {Mark::Kind::Monster, int(mark - hiddenObjects_)};
    return {Mark::Kind::Exit, int(mark - hiddenObjects_ - monsters_)};
}

void TiledMapRendering::start(const LoadedMap& map, const RenderOptions& options, const MarkTiles* sorted)
{
    map_ = map;
    options_ = options;
    const QSize size = RenderingSize(map, options);
    // A view that kept a copy of the last rendering would make the first
    // tile drawn copy all of it into ordinary memory: a new image is cheaper.
    if (image_.size() != size || image_.format() != QImage::Format_RGB32 || !image_.isDetached())
        image_ = MakeBigImage(size, QImage::Format_RGB32);
    if (sorted && sorted->area() == image_.size())
        tiles_ = *sorted;
    else
        tiles_.sort(map, image_.size());
    drawn_.assign(size_t(tiles_.count()), 0);
    undrawn_ = tiles_.count();
}

void TiledMapRendering::release()
{
    map_ = LoadedMap();
    tiles_.sort(map_, QSize());
    std::fill(drawn_.begin(), drawn_.end(), uint8_t(1));
    undrawn_ = 0;
}

void TiledMapRendering::clear()
{
    map_ = LoadedMap();
    image_ = QImage();
    tiles_.clear();
    std::vector<uint8_t>().swap(drawn_);
    undrawn_ = 0;
}

void TiledMapRendering::draw(QRect region)
{
    if (undrawn_ == 0)
        return;
    const QRect span = tiles_.tilesOf(region);
    for (int row = span.top(); row <= span.bottom(); ++row) {
        // The ground of neighbouring tiles is copied in one go, whole rows
        // of pixels at a time, which the memory moves faster than a tile's
        // short rows.
        for (int column = span.left(); column <= span.right();) {
            const int first = row * tiles_.columns() + column;
            int count = 0;
            while (column + count <= span.right() && !drawn_[size_t(first + count)])
                ++count;
            if (count == 0) {
                ++column;
                continue;
            }
            const QRect band = tiles_.tileRect(first).united(tiles_.tileRect(first + count - 1));
            QImage ground = part(band);
            DrawGround(map_.Picture, band, options_.Background, ground);
            for (int tile = first; tile < first + count; ++tile) {
                drawMarks(tile);
                drawn_[size_t(tile)] = 1;
                --undrawn_;
            }
            column += count;
        }
    }
}

QImage TiledMapRendering::part(QRect rect)
{
    // An image of its own over the rendering's memory, so that whatever is
    // drawn into it is cut at its edges as RenderMap cuts at a region's.
    uchar* first = image_.bits() + qsizetype(rect.y()) * image_.bytesPerLine() + rect.x() * sizeof(QRgb);
    return QImage(first, rect.width(), rect.height(), image_.bytesPerLine(), QImage::Format_RGB32);
}

void TiledMapRendering::drawMarks(int tile)
{
    const QRect rect = tiles_.tileRect(tile);
    QImage target = part(rect);
    const QPoint origin = rect.topLeft();
    // Read through a const view: a list's non-const [] would copy the whole
    // list away from the map it shares with the session, megabytes of
    // fresh memory a largest load.
    const LoadedMap& map = map_;
    const bool arrival = options_.ArrivalRing && map.Arrival;
    bool arrivalDrawn = false;
    for (const uint32_t code : tiles_.marks(tile)) {
        const MarkTiles::Mark mark = tiles_.decode(code);
        switch (mark.Type) {
        case MarkTiles::Mark::Kind::HiddenObject:
            if (options_.Marks)
                DrawHiddenObject(target, origin, map.HiddenObjects.Objects[mark.Index]);
            break;
        case MarkTiles::Mark::Kind::Monster:
            if (options_.Marks)
                DrawMonsterFigures(target, origin, map.Monsters.Entries[mark.Index]);
            break;
        case MarkTiles::Mark::Kind::Exit:
            if (!options_.ExitSquares)
                break;
            // The arrival ring lies between the monsters and the exits.
            if (arrival && !std::exchange(arrivalDrawn, true))
                DrawArrivalRing(target, origin, *map.Arrival);
            DrawExit(target, origin, map.Exits.Entries[mark.Index]);
            break;
        }
    }
    if (arrival && !arrivalDrawn)
        DrawArrivalRing(target, origin, *map.Arrival);
}

void DrawExitSquare(QImage& image, QRect square)
{
    const QRect part = square.intersected(image.rect());
    if (part.isEmpty())
        return;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(bits + y * stride) + part.left(), part.width(), kExitSquareColour);
}

} // namespace mapview
