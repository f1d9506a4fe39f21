#include "scene/raster_figures.h"

#include <algorithm>
#include <utility>

namespace mapview {

namespace {

void Plot(QImage& image, int x, int y, QRgb colour)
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
    // The toolkit's aliased ellipse is a midpoint walk over the bounding box
    // (cx - r, cy - r, 2r, 2r) that draws one quadrant as horizontal runs and
    // mirrors them; the same walk here gives the same pixels.
    const auto runs = [&](int x, int y, int length) {
        if (length <= 0)
            return;
        const int right = cx + x;
        const int left = cx - x - length + 1;
        const int leftLength = std::min(length, right - left);
        for (int i = 0; i < length; ++i) {
            Plot(image, right + i, cy - y, colour);
            Plot(image, right + i, cy + y, colour);
        }
        for (int i = 0; i < leftLength; ++i) {
            Plot(image, left + i, cy - y, colour);
            Plot(image, left + i, cy + y, colour);
        }
    };
    const double r = radius;
    const double rr = r * r;
    int x = 0;
    int y = radius;
    int startX = 0;
    double d = rr - rr * r + 0.25 * rr;
    while (rr * (2 * y - 1) > 2 * rr * (x + 1)) {
        if (d < 0) {
            d += rr * (2 * x + 3);
            ++x;
        } else {
            d += rr * (2 * x + 3) + rr * (-2 * y + 2);
            runs(startX, y, x - startX + 1);
            startX = ++x;
            --y;
        }
    }
    runs(startX, y, x - startX + 1);
    d = rr * (x + 0.5) * (x + 0.5) + rr * ((y - 1) * (y - 1) - rr);
    while (y > 0) {
        if (d < 0) {
            d += rr * (2 * x + 2) + rr * (-2 * y + 3);
            ++x;
        } else {
            d += rr * (-2 * y + 3);
        }
        --y;
        runs(x, y, 1);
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
    for (int y = top + 1; y < bottom; ++y) {
        Plot(image, left, y, colour);
        Plot(image, right, y, colour);
    }
}

} // namespace mapview
