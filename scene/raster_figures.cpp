#include "scene/raster_figures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace mapview {

namespace {

// Writes pixels straight into a 32-bit image, those outside it left out.
// Made once per figure: asking the image for a row per pixel cost more than
// the writing.
class Pixels {
public:
    explicit Pixels(QImage& image)
        : bits_(image.bits()), stride_(image.bytesPerLine()), width_(image.width()), height_(image.height())
    { }
    bool contains(int x, int y) const { return unsigned(x) < unsigned(width_) && unsigned(y) < unsigned(height_); }
    void set(int x, int y, QRgb colour) { reinterpret_cast<QRgb*>(bits_ + y * stride_)[x] = colour; }
    void plot(int x, int y, QRgb colour)
    {
        if (contains(x, y))
            set(x, y, colour);
    }

private:
    uchar* bits_;
    qsizetype stride_;
    int width_;
    int height_;
};

// A ring's pixels as offsets from its centre.
struct RingShape {
    std::vector<QPoint> Pixels;
    int Reach = 0; // the largest offset either way
};

RingShape MakeRing(int radius)
{
    // The toolkit's aliased ellipse is a midpoint walk over the bounding box
    // (cx - r, cy - r, 2r, 2r) that draws one quadrant as horizontal runs and
    // mirrors them; the same walk here gives the same pixels.
    RingShape shape;
    const auto runs = [&](int x, int y, int length) {
        if (length <= 0)
            return;
        const int right = x;
        const int left = -x - length + 1;
        const int leftLength = std::min(length, right - left);
        for (int i = 0; i < length; ++i) {
            shape.Pixels.push_back(QPoint(right + i, -y));
            shape.Pixels.push_back(QPoint(right + i, y));
        }
        for (int i = 0; i < leftLength; ++i) {
            shape.Pixels.push_back(QPoint(left + i, -y));
            shape.Pixels.push_back(QPoint(left + i, y));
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
    for (const QPoint p : shape.Pixels)
        shape.Reach = std::max({shape.Reach, std::abs(p.x()), std::abs(p.y())});
    return shape;
}

// The map's rings are small; their shapes are made once.
constexpr int kKeptRings = 16;

const RingShape& Ring(int radius, RingShape& scratch)
{
    static const std::array<RingShape, kKeptRings + 1> kept = [] {
        std::array<RingShape, kKeptRings + 1> shapes;
        for (int r = 1; r <= kKeptRings; ++r)
            shapes[r] = MakeRing(r);
        return shapes;
    }();
    if (radius <= kKeptRings)
        return kept[radius];
    scratch = MakeRing(radius);
    return scratch;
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
    RingShape scratch;
    const RingShape& ring = Ring(radius, scratch);
    const int reach = ring.Reach;
    Pixels pixels(image);
    if (pixels.contains(cx - reach, cy - reach) && pixels.contains(cx + reach, cy + reach)) {
        // Wholly inside, as most rings are: no test per pixel.
        for (const QPoint p : ring.Pixels)
            pixels.set(cx + p.x(), cy + p.y(), colour);
        return;
    }
    for (const QPoint p : ring.Pixels)
        pixels.plot(cx + p.x(), cy + p.y(), colour);
}

void RasterBox(QImage& image, QPoint corner, QPoint oppositeCorner, QRgb colour)
{
    const int left = std::min(corner.x(), oppositeCorner.x());
    const int right = std::max(corner.x(), oppositeCorner.x());
    const int top = std::min(corner.y(), oppositeCorner.y());
    const int bottom = std::max(corner.y(), oppositeCorner.y());
    if (right < 0 || bottom < 0 || left >= image.width() || top >= image.height())
        return;
    Pixels pixels(image);
    const bool inside = pixels.contains(left, top) && pixels.contains(right, bottom);
    for (int x = left; x <= right; ++x) {
        if (inside) {
            pixels.set(x, top, colour);
            pixels.set(x, bottom, colour);
        } else {
            pixels.plot(x, top, colour);
            pixels.plot(x, bottom, colour);
        }
    }
    for (int y = top + 1; y < bottom; ++y) {
        if (inside) {
            pixels.set(left, y, colour);
            pixels.set(right, y, colour);
        } else {
            pixels.plot(left, y, colour);
            pixels.plot(right, y, colour);
        }
    }
}

} // namespace mapview
