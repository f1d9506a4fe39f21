/*
 * Draws one-pixel outlines, a circle and an upright box, straight into an image's memory. Both
 * functions return at once when the shape's bounds miss the image, then send each pixel through
 * Plot, which drops what falls outside, so a shape may hang over an edge. Pixels are written as
 * QRgb, so the image must be in a 32-bit format.
 */
#include "ui/raster_figures.h"

#include <algorithm>
#include <utility>

namespace mapview {

namespace {

inline void Plot(QImage& image, int x, int y, QRgb colour)
{
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        reinterpret_cast<QRgb*>(image.scanLine(y))[x] = colour;
}

} // namespace

void RasterRing(QImage& image, QPoint centre, int radius, QRgb colour)
{
    if (radius <= 0)
        return;
    const int cx = centre.x();
    const int cy = centre.y();
    if (cx + radius < 0 || cy + radius < 0 || cx - radius >= image.width() || cy - radius >= image.height())
        return;
    const auto plotOctants = [&](int x, int y) {
        Plot(image, cx + x, cy + y, colour);
        Plot(image, cx - x, cy + y, colour);
        Plot(image, cx + x, cy - y, colour);
        Plot(image, cx - x, cy - y, colour);
        Plot(image, cx + y, cy + x, colour);
        Plot(image, cx - y, cy + x, colour);
        Plot(image, cx + y, cy - x, colour);
        Plot(image, cx - y, cy - x, colour);
    };
    int x = 0;
    int y = radius;
    // The sign of d picks the next pixel: above zero y steps inward, otherwise it stays. Radius 3
    // starts with d = -3 and plots (0,3), (1,3), (2,2), (3,1); the last one mirrors (1,3), since
    // the octants have met by then.
    int d = 3 - 2 * radius;
    plotOctants(x, y);
    while (y >= x) {
        ++x;
        if (d > 0) {
            --y;
            d += 4 * (x - y) + 10;
        } else {
            d += 4 * x + 6;
        }
        plotOctants(x, y);
    }
}

void RasterBox(QImage& image, QPoint corner, QPoint oppositeCorner, QRgb colour)
{
    const int left = std::min(corner.x(), oppositeCorner.x());
    const int right = std::max(corner.x(), oppositeCorner.x());
    const int top = std::min(corner.y(), oppositeCorner.y());
    const int bottom = std::max(corner.y(), oppositeCorner.y());
    if (right < 0 || bottom < 0 || left >= image.width() || top >= image.height())
        return;
    for (int x = left; x <= right; ++x) {
        Plot(image, x, top, colour);
        Plot(image, x, bottom, colour);
    }
    // The two rows above already drew the corners, so a box one or two pixels high leaves nothing
    // to do here.
    for (int y = top + 1; y < bottom; ++y) {
        Plot(image, left, y, colour);
        Plot(image, right, y, colour);
    }
}

} // namespace mapview
