#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace mapview {

// The ring around the exit a followed route takes next. Its colour and width
// set it apart from the wide red arrival ring and the thin red guard rings,
// and a dark edge keeps it seen on light ground; it lies outside the exit
// square, which stays readable inside it.
inline constexpr QRgb kRouteRingColour = 0xff00d0ff;

// Paints the ring around an exit square given in the painter's coordinates,
// at any zoom: the square is as large as the view draws it.
void PaintRouteRing(QPainter& painter, QRect exitSquare);
// What the ring touches, to repaint it.
QRect RouteRingBounds(QRect exitSquare);

} // namespace mapview
