#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

namespace mapview {

// One-pixel outlines written straight into a 32-bit image, cut at its edges.
// A crowded map draws tens of thousands of them per load, several times
// faster than through a painter; the pixels are the same as QPainter's
// drawEllipse(centre, r, r) and drawRect(QRect(x1, y1, x2 - x1, y2 - y1))
// with antialiasing off.
void RasterRing(QImage& image, QPoint centre, int radius, QRgb colour);
void RasterBox(QImage& image, QPoint corner, QPoint oppositeCorner, QRgb colour);

} // namespace mapview
