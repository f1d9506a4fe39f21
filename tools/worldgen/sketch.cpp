/*
 * Holds a picture and two black and white masks of the same size, one for walkable ground and one
 * for occupied ground. Strokes go through a single painter, while block, open and occupy change
 * the masks separately, so whoever draws something must also mark it. The search methods read the
 * masks and draw from the one random stream that the ground cover uses too, which makes the result
 * depend on the order of calls. All strokes must come before picture(), which ends the painter.
 */
#include "tools/worldgen/sketch.h"

#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace mapview {

// At the start the whole picture is walkable and nothing is occupied. The painter is created last,
// once the images are filled.
Sketch::Sketch(QSize size, bool smooth, uint64_t seed)
    : picture_(size, QImage::Format_RGB32), walk_(size, QImage::Format_RGB32), occupied_(size, QImage::Format_RGB32),
      smooth_(smooth), random_(seed)
{
    picture_.fill(Qt::black);
    walk_.fill(Qt::white);
    occupied_.fill(Qt::black);
    painter_ = std::make_unique<QPainter>(&picture_);
    painter_->setRenderHint(QPainter::Antialiasing, smooth_);
}

// Members are destroyed in reverse order of declaration, so the painter goes before the image it
// paints on. Keep painter_ declared after picture_.
Sketch::~Sketch() = default;

// Paints without antialiasing, so mask pixels are fully black or fully white.
void Sketch::paintMask(QImage& mask, const QPainterPath& area, bool set)
{
    QPainter p(&mask);
    p.setPen(Qt::NoPen);
    p.setBrush(set ? Qt::white : Qt::black);
    p.drawPath(area);
}

void Sketch::block(const QPainterPath& area)
{
    paintMask(walk_, area, false);
    paintMask(occupied_, area, true);
}

// The last call wins on the walk mask: opening undoes an earlier block. The occupied mask is only
// ever added to.
void Sketch::open(const QPainterPath& area)
{
    paintMask(walk_, area, true);
    paintMask(occupied_, area, true);
}

void Sketch::occupy(const QPainterPath& area)
{
    paintMask(occupied_, area, true);
}

bool Sketch::maskAt(const QImage& mask, QPoint at) const
{
    // Points off the mask count as unset, so nothing beyond the edge is walkable. One colour
    // channel is enough in a black and white mask.
    return mask.rect().contains(at) && (mask.pixel(at) & 0xff) > 127;
}

bool Sketch::walkable(QPoint at) const
{
    return maskAt(walk_, at);
}

namespace {

// The centre and rings of points around it, close enough together that
// nothing as large as a figure fits between them.
template <typename Test>
bool AllAround(QPointF at, double radius, Test test)
{
    if (!test(at.toPoint()))
        return false;
    // Rings shrink by 5 until the radius is 1 or less. A radius of 12 tests rings of 12, 7 and 2
    // with 18, 10 and 8 points.
    for (double r = radius; r > 1; r -= 5) {
        const int points = qMax(8, int(2 * std::numbers::pi * r / 4));
        for (int i = 0; i < points; ++i) {
            const double a = 2 * std::numbers::pi * i / points;
            if (!test((at + QPointF(std::cos(a) * r, std::sin(a) * r)).toPoint()))
                return false;
        }
    }
    return true;
}

} // namespace

bool Sketch::walkableAround(QPointF at, double radius) const
{
    return AllAround(at, radius, [this](QPoint p) { return walkable(p); });
}

bool Sketch::free(QPointF at, double radius) const
{
    // The centre must lie on the picture, but rim points beyond it count as free, so a tree may be
    // cut off by the edge.
    if (!QRectF(QPointF(0, 0), size()).contains(at))
        return false;
    return AllAround(at, radius, [this](QPoint p) { return !occupied_.rect().contains(p) || !maskAt(occupied_, p); });
}

std::optional<QPointF> Sketch::findFree(double radius, const QRectF& area, int attempts)
{
    // The spot is returned without being marked; the caller has to occupy it before searching
    // again.
    for (int i = 0; i < attempts; ++i) {
        const QPointF at = random_.point(area.left(), area.right(), area.top(), area.bottom());
        if (free(at, radius))
            return at;
    }
    return std::nullopt;
}

std::optional<QPointF> Sketch::findWalkable(double radius, const QRectF& area, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        const QPointF at = random_.point(area.left(), area.right(), area.top(), area.bottom());
        if (walkableAround(at, radius))
            return at;
    }
    return std::nullopt;
}

void Sketch::addNook(QPointF at)
{
    // Nooks within 2 pixels of the edge are dropped silently. Posts are not checked.
    if (QRectF(QPointF(2, 2), size() - QSize(4, 4)).contains(at))
        nooks_.append(at.toPoint());
}

void Sketch::addPost(QPointF at)
{
    posts_.append(at.toPoint());
}

void Sketch::fillGround(const QColor& base)
{
    painter_->fillRect(picture_.rect(), base);
}

void Sketch::patches(const QColor& colour, int count, double minRadius, double maxRadius)
{
    QPainter& p = *painter_;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        // Centres may fall up to 20 outside, so that patches also run over the edges.
        const QPointF c = random_.point(-20, size().width() + 20, -20, size().height() + 20);
        const double rx = random_.real(minRadius, maxRadius);
        const double ry = rx * random_.real(0.5, 1.0);
        if (smooth_) {
            // A soft edge reads as grass thinning out rather than as a stain.
            QRadialGradient g(c, rx);
            QColor inner = colour;
            QColor outer = colour;
            inner.setAlpha(colour.alpha());
            outer.setAlpha(0);
            g.setColorAt(0, inner);
            g.setColorAt(0.6, inner);
            g.setColorAt(1, outer);
            p.setBrush(g);
        } else {
            QColor solid = colour;
            // Rough sketches ignore the colour's alpha, as blending would add further colours.
            solid.setAlpha(255);
            p.setBrush(solid);
        }
        p.drawEllipse(c, rx, ry);
    }
    p.restore();
}

void Sketch::tufts(const QColor& colour, int count, double length)
{
    QPainter& p = *painter_;
    p.save();
    p.setPen(QPen(colour, smooth_ ? 1.0 : 0.0));
    for (int i = 0; i < count; ++i) {
        const QPointF c = random_.point(0, size().width(), 0, size().height());
        const double l = length * random_.real(0.7, 1.2);
        p.drawLine(c, c + QPointF(-l * 0.45, -l));
        p.drawLine(c, c + QPointF(0, -l * 1.15));
        p.drawLine(c, c + QPointF(l * 0.45, -l));
    }
    p.restore();
}

void Sketch::dots(const QList<QColor>& colours, int count, double radius)
{
    QPainter& p = *painter_;
    p.save();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const QPointF c = random_.point(0, size().width(), 0, size().height());
        p.setBrush(colours[random_.below(int(colours.size()))]);
        p.drawEllipse(c, radius, radius);
    }
    p.restore();
}

const QImage& Sketch::picture()
{
    // The check lets picture() be called repeatedly.
    if (painter_ && painter_->isActive())
        painter_->end();
    return picture_;
}

} // namespace mapview
