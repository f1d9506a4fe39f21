#pragma once

#include "tools/worldgen/random_stream.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <QSize>

#include <memory>
#include <optional>

namespace mapview {

// A map picture being drawn, with two masks kept in step with it: where a
// monster may stand (open ground, roads, floors) and where something has
// already been put (so trees do not grow on roads). Scenery also leaves
// nooks (plausible hiding places) and posts (where guards stand).
class Sketch {
public:
    // A rough sketch draws without antialiasing and alpha, so that a picture
    // meant for a 256-colour bitmap keeps few colours.
    Sketch(QSize size, bool smooth, uint64_t seed);
    ~Sketch();
    Sketch(const Sketch&) = delete;
    Sketch& operator=(const Sketch&) = delete;

    QSize size() const { return picture_.size(); }
    bool smooth() const { return smooth_; }
    RandomStream& random() { return random_; }
    QPainter& painter() { return *painter_; }

    // The masks. Blocked ground is occupied too; open ground (a road, a
    // bridge) is walkable again and occupied.
    void block(const QPainterPath& area);
    void open(const QPainterPath& area);
    void occupy(const QPainterPath& area);

    bool walkable(QPoint at) const;
    // The point and the ring of the given radius around it are walkable.
    bool walkableAround(QPointF at, double radius) const;
    bool free(QPointF at, double radius) const;
    // A random spot in the area whose disc of the radius is still free.
    std::optional<QPointF> findFree(double radius, const QRectF& area, int attempts = 40);
    // A random spot inside the area whose disc is walkable.
    std::optional<QPointF> findWalkable(double radius, const QRectF& area, int attempts = 60);

    void addNook(QPointF at);
    void addPost(QPointF at);
    const QList<QPoint>& nooks() const { return nooks_; }
    const QList<QPoint>& posts() const { return posts_; }

    // Ground cover: one colour, broad soft patches, then small marks.
    void fillGround(const QColor& base);
    void patches(const QColor& colour, int count, double minRadius, double maxRadius);
    void tufts(const QColor& colour, int count, double length);
    void dots(const QList<QColor>& colours, int count, double radius);

    // Ends painting; the sketch keeps its picture and masks.
    const QImage& picture();
    const QImage& walkMask() const { return walk_; }

private:
    void paintMask(QImage& mask, const QPainterPath& area, bool set);
    bool maskAt(const QImage& mask, QPoint at) const;

    QImage picture_;
    QImage walk_;
    QImage occupied_;
    bool smooth_;
    RandomStream random_;
    std::unique_ptr<QPainter> painter_;
    QList<QPoint> nooks_;
    QList<QPoint> posts_;
};

} // namespace mapview
