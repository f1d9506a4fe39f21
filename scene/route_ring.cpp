/*
 * Strokes a dark circle, then a narrower coloured one over it, around a square, and gives the
 * rectangle to repaint for them. Painting and bounds take the same radius, so they stay in step.
 */
#include "scene/route_ring.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace mapview {

namespace {

constexpr int kRouteRingGap = 4;
constexpr int kRouteRingWidth = 3;

// Three quarters of the longer side, rounded up, clears a square's half diagonal (0.71 of its
// side): side 20 gives 15 + 4 = 19.
int RouteRingRadius(QRect exitSquare)
{
    // Around the square's corners, not across them.
    return (std::max(exitSquare.width(), exitSquare.height()) * 3 + 3) / 4 + kRouteRingGap;
}

} // namespace

void PaintRouteRing(QPainter& painter, QRect exitSquare)
{
    const QPointF centre = QRectF(exitSquare).center();
    const double radius = RouteRingRadius(exitSquare);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0), kRouteRingWidth + 2));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(QColor::fromRgb(kRouteRingColour), kRouteRingWidth));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

QRect RouteRingBounds(QRect exitSquare)
{
    // The dark stroke ends 2.5 beyond the radius; the rest covers antialiasing and the rounding of
    // QRect::center().
    const int reach = RouteRingRadius(exitSquare) + kRouteRingWidth + 2;
    const QPoint centre = exitSquare.center();
    return QRect(centre - QPoint(reach, reach), centre + QPoint(reach, reach));
}

} // namespace mapview
