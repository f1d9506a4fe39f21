#include "scene/map_rendering.h"

#include "scene/monster_figures.h"
#include "scene/raster_figures.h"

#include <algorithm>
#include <cstring>

namespace mapview {

namespace {

constexpr int kHiddenObjectRingRadius = 6;
constexpr int kArrivalRingRadii[] = {2, 3, 4};

// Copies part of the picture (in picture pixels) to the target at a point.
void CopyPicture(const QImage& picture, QRect part, QImage& target, QPoint to)
{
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

} // namespace

QSize RenderingSize(const LoadedMap& map, const RenderOptions& options)
{
    return map.Picture.size().expandedTo(options.MinimumSize).expandedTo(QSize(0, 0));
}

void RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options, QImage& target)
{
    if (target.size() != region.size() || target.format() != QImage::Format_RGB32)
        target = QImage(region.size(), QImage::Format_RGB32);
    if (target.isNull())
        return;
    const QRect picturePart = region.intersected(map.Picture.rect());
    if (picturePart != region)
        target.fill(options.Background);
    if (!picturePart.isEmpty())
        CopyPicture(map.Picture, picturePart, target, picturePart.topLeft() - region.topLeft());

    const QPoint origin = region.topLeft();
    if (options.Marks) {
        for (const HiddenObject& object : map.HiddenObjects.Objects)
            RasterRing(target, QPoint(object.X, object.Y) - origin, kHiddenObjectRingRadius, kMarkRed);
        for (const MonsterEntry& monster : map.Monsters.Entries)
            DrawMonsterFigures(target, origin, monster);
    }
    if (options.ArrivalRing && map.Arrival) {
        for (int radius : kArrivalRingRadii)
            RasterRing(target, *map.Arrival - origin, radius, kMarkRed);
    }
    if (options.ExitSquares) {
        for (const ExitEntry& exit : map.Exits.Entries)
            DrawExitSquare(target, QRect(QPoint(exit.X, exit.Y) - origin, QSize(ExitMarker::kSize, ExitMarker::kSize)));
    }
}

QImage RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options)
{
    QImage target;
    RenderMap(map, region, options, target);
    return target;
}

void DrawExitSquare(QImage& image, QRect square)
{
    const QRect part = square.intersected(image.rect());
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + part.left(), part.width(), kExitSquareColour);
}

} // namespace mapview
