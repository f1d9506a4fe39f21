#pragma once

#include <QList>
#include <QPainterPath>
#include <QPointF>

namespace mapview {

class RandomStream;

// Smooth outlines for natural things: shores, paths, clearings.

// A curve through every point (Catmull-Rom turned into cubic segments).
QPainterPath SmoothCurve(const QList<QPointF>& points);
// A closed smooth curve through every point.
QPainterPath SmoothLoop(const QList<QPointF>& points);
// A lumpy closed shape around a centre; wobble 0 gives an ellipse, 0.3 a pond.
QPainterPath Blob(QPointF centre, double radiusX, double radiusY, double wobble, RandomStream& random, int points = 14);
// The area a line of the given width covers along a path.
QPainterPath Widened(const QPainterPath& path, double width);

} // namespace mapview
