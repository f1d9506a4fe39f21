/*
 * Builds smooth paths from points. SmoothCurve and SmoothLoop differ in how they find the
 * neighbours at the ends, and both hand their spans to AppendCatmullRom. Blob scatters points
 * round an ellipse and closes them with SmoothLoop, while Widened turns a line into an area.
 */
#include "tools/worldgen/shapes.h"

#include "tools/worldgen/random_stream.h"

#include <QPainterPathStroker>

#include <cmath>
#include <numbers>

namespace mapview {

namespace {

// The path must already stand at p1. For points at x 0, 6, 12 and 18 the control points fall at 8
// and 10.
void AppendCatmullRom(QPainterPath& path, QPointF p0, QPointF p1, QPointF p2, QPointF p3)
{
    path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
}

} // namespace

QPainterPath SmoothCurve(const QList<QPointF>& points)
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    // The first and last spans have no outer neighbour and reuse their own end point; a single
    // point yields no span.
    for (qsizetype i = 0; i + 1 < points.size(); ++i) {
        const QPointF p0 = points[i > 0 ? i - 1 : i];
        const QPointF p3 = points[i + 2 < points.size() ? i + 2 : i + 1];
        AppendCatmullRom(path, p0, points[i], points[i + 1], p3);
    }
    return path;
}

QPainterPath SmoothLoop(const QList<QPointF>& points)
{
    QPainterPath path;
    const qsizetype n = points.size();
    if (n < 3)
        return path;
    path.moveTo(points[0]);
    // Adding n before taking the remainder keeps the index from going negative at i = 0.
    for (qsizetype i = 0; i < n; ++i)
        AppendCatmullRom(path, points[(i + n - 1) % n], points[i], points[(i + 1) % n], points[(i + 2) % n]);
    path.closeSubpath();
    return path;
}

QPainterPath Blob(QPointF centre, double radiusX, double radiusY, double wobble, RandomStream& random, int points)
{
    // Two slow waves around the rim keep the outline lumpy but never spiky.
    const double phase1 = random.real(0, 2 * std::numbers::pi);
    const double phase2 = random.real(0, 2 * std::numbers::pi);
    const double amp1 = random.real(0.4, 1.0) * wobble;
    const double amp2 = random.real(0.2, 0.6) * wobble;
    QList<QPointF> rim;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        // With wobble 0.25 the scale stays between about 0.54 and 1.46.
        const double scale =
            1 + amp1 * std::sin(2 * a + phase1) + amp2 * std::sin(3 * a + phase2) + random.real(-0.25, 0.25) * wobble;
        rim.append(centre + QPointF(std::cos(a) * radiusX * scale, std::sin(a) * radiusY * scale));
    }
    return SmoothLoop(rim);
}

QPainterPath Widened(const QPainterPath& path, double width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(path).simplified();
}

} // namespace mapview
