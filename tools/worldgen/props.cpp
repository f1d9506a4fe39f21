/*
 * Paints the scenery of a map as seen from above and tells the sketch which ground it takes. Most
 * functions save the painter, draw from the back to the front, restore it, and then report their
 * shapes through block, occupy, open or addNook; boats and chests report nothing. Random details
 * come from the sketch's stream, so the order of the draws shapes what is placed afterwards.
 * Shadow draws no random numbers, so smooth and rough sketches use up the stream alike.
 */
#include "tools/worldgen/props.h"

#include "tools/worldgen/shapes.h"
#include "tools/worldgen/sketch.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace mapview {

namespace {

constexpr double kPi = std::numbers::pi;

QPainterPath Disc(QPointF centre, double radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

QPainterPath Box(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// The angle is in radians. As y grows downwards, larger angles turn clockwise on the picture: kPi
// / 2 points straight down.
QPointF Polar(QPointF centre, double radius, double angle)
{
    return centre + QPointF(std::cos(angle) * radius, std::sin(angle) * radius);
}

// Shadows fall to the lower right; rough sketches have none, as blending
// would bring in colours a 256-colour picture cannot hold.
void Shadow(Sketch& sketch, const QPainterPath& shape, double offset)
{
    if (!sketch.smooth())
        return;
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawPath(shape.translated(offset, offset));
    p.restore();
}

// Corners alternate between the two radii, the even ones outside. Nine spikes give 18 corners 20
// degrees apart.
QPolygonF Star(QPointF centre, double outer, double inner, int spikes, double turn)
{
    QPolygonF star;
    for (int i = 0; i < 2 * spikes; ++i)
        star << Polar(centre, i % 2 ? inner : outer, turn + i * kPi / spikes);
    return star;
}

} // namespace

void DrawRoad(Sketch& sketch, const QList<QPointF>& line, double width, const QColor& fill, const QColor& edge)
{
    const QPainterPath path = SmoothCurve(line);
    QPainter& p = sketch.painter();
    p.save();
    p.setBrush(Qt::NoBrush);
    // The edge is the same curve drawn 3 pixels wider; the fill then covers its middle and leaves
    // 1.5 pixels on both sides.
    p.setPen(QPen(edge, width + 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(fill, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    // Pebbles and wheel marks keep a long road from looking like a ribbon.
    p.setPen(Qt::NoPen);
    p.setBrush(fill.darker(118));
    RandomStream& random = sketch.random();
    // One pebble for every 6 pixels of road: a length of 120 gives 20.
    const int pebbles = int(path.length() / 6);
    for (int i = 0; i < pebbles; ++i) {
        const double t = random.real(0, 1);
        const QPointF at = path.pointAtPercent(t);
        // Qt gives the curve's angle in degrees, anticlockwise. The minus sign turns it to the
        // picture's direction, and a quarter turn makes it point across the road: a road running
        // right has angle 0, and a points down.
        const double a = -path.angleAtPercent(t) * kPi / 180 + kPi / 2;
        // Keeps pebbles off the edge: on a road 13 wide they lie up to 5 from the middle, where
        // the fill reaches 6.5.
        const QPointF side = Polar(QPointF(0, 0), random.real(-width / 2.6, width / 2.6), a);
        p.drawEllipse(at + side, 0.9, 0.9);
    }
    p.restore();
    // Opens the road with its edge, the same width + 3 that was painted.
    sketch.open(Widened(path, width + 3));
}

void DrawWater(Sketch& sketch, const QPainterPath& area, const WaterLook& look)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setBrush(look.Shore);
    // A pen is centred on the outline, so it is twice ShoreWidth: the water covers the inner half
    // and ShoreWidth stays visible outside.
    p.setPen(QPen(look.Shore, look.ShoreWidth * 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(area);
    p.setPen(Qt::NoPen);
    p.setBrush(look.Deep);
    p.drawPath(area);
    // Lighter water along the shore, then ripples on the open water.
    p.setClipPath(area);
    p.setBrush(Qt::NoBrush);
    const QColor middle =
        QColor((look.Deep.red() + look.Shallow.red()) / 2, (look.Deep.green() + look.Shallow.green()) / 2,
               (look.Deep.blue() + look.Shallow.blue()) / 2);
    // The clip cuts off the outer half of these pens, so the bands are 7 and 3 pixels wide inside
    // the water. The wider, darker one goes first and shows beyond the lighter one.
    p.setPen(QPen(middle, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(area);
    p.setPen(QPen(look.Shallow, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(area);
    // Width 0 is Qt's cosmetic pen, always one pixel wide.
    p.setPen(QPen(look.Shallow.lighter(115), sketch.smooth() ? 1.2 : 0));
    RandomStream& random = sketch.random();
    const QRectF bounds = area.boundingRect();
    // The number of tries, not of ripples: a box of 100 by 50 gives 10, and those too near the
    // shore are dropped.
    const int ripples = int(bounds.width() * bounds.height() / 500);
    for (int i = 0; i < ripples; ++i) {
        const QPointF at = random.point(bounds.left(), bounds.right(), bounds.top(), bounds.bottom());
        // Demands 20 by 20 pixels of water around the spot, so a ripple of up to 10 pixels stays
        // clear of the bank. Narrow water may get none.
        if (!area.contains(QRectF(at - QPointF(10, 10), QSizeF(20, 20))))
            continue;
        const double w = random.real(5, 10);
        p.drawArc(QRectF(at.x() - w / 2, at.y(), w, 4), 30 * 16, 120 * 16);
    }
    p.restore();
    // The margin around the shore is occupied, but only the water itself is blocked.
    sketch.occupy(Widened(area, look.ShoreWidth * 2 + 4));
    sketch.block(area);
}

// The angle is in degrees, as QTransform takes it, not in radians as for Polar. The deck is laid
// out around the origin so that it turns about its centre.
void DrawBridge(Sketch& sketch, QPointF centre, double length, double width, double angle)
{
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angle);
    const QRectF deck(-length / 2, -width / 2, length, width);
    QPainter& p = sketch.painter();
    p.save();
    // Replaces the painter's transform instead of adding to it; the restore below brings the old
    // one back.
    p.setTransform(t);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(122, 88, 52));
    p.drawRect(deck);
    p.setPen(QPen(QColor(84, 58, 33), 0));
    // Seams every 3 pixels, none on the ends: a bridge 30 long gets nine, from -12 to 12.
    for (double x = deck.left() + 3; x < deck.right(); x += 3)
        p.drawLine(QPointF(x, deck.top()), QPointF(x, deck.bottom()));
    p.setPen(QPen(QColor(66, 44, 24), 2));
    p.drawLine(deck.topLeft(), deck.topRight());
    p.drawLine(deck.bottomLeft(), deck.bottomRight());
    p.restore();
    // The sketch works in map coordinates, so the deck goes through the same transform as the
    // picture did.
    sketch.open(t.map(Box(deck)));
}

void DrawPier(Sketch& sketch, const QRectF& planks)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(139, 106, 67));
    p.drawRect(planks);
    p.setPen(QPen(QColor(104, 78, 48), 0));
    // Planks lie across the longer side. A square pier counts as not wide and gets horizontal
    // seams.
    const bool across = planks.width() > planks.height();
    if (across) {
        for (double x = planks.left() + 3; x < planks.right(); x += 3)
            p.drawLine(QPointF(x, planks.top()), QPointF(x, planks.bottom()));
    } else {
        for (double y = planks.top() + 3; y < planks.bottom(); y += 3)
            p.drawLine(QPointF(planks.left(), y), QPointF(planks.right(), y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 42, 25));
    // Corner posts are drawn after the planks and centred on the corners, so half of each sticks
    // out.
    for (const QPointF c : {planks.topLeft(), planks.topRight(), planks.bottomLeft(), planks.bottomRight()})
        p.drawRect(QRectF(c - QPointF(1.5, 1.5), QSizeF(3, 3)));
    p.restore();
    sketch.open(Box(planks));
}

void DrawBoat(Sketch& sketch, QPointF centre, double angle)
{
    QPainterPath hull;
    hull.moveTo(-10, 0);
    hull.cubicTo(-6, -6, 6, -6, 10, 0);
    hull.cubicTo(6, 6, -6, 6, -10, 0);
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angle);
    // The hull is mapped before its shadow is drawn, while the painter is still unturned. Under
    // the boat's transform the offset would turn with it, and the shadow would fall to a different
    // side for each angle.
    Shadow(sketch, t.map(hull), 2);
    QPainter& p = sketch.painter();
    p.save();
    p.setTransform(t);
    p.setPen(QPen(QColor(70, 42, 20), 0));
    p.setBrush(QColor(122, 78, 38));
    p.drawPath(hull);
    p.setBrush(QColor(160, 112, 61));
    // The same hull shrunk about its centre, which leaves the darker wood as a rim.
    p.drawPath(QTransform::fromScale(0.75, 0.65).map(hull));
    p.setPen(QPen(QColor(96, 60, 28), 1.5));
    p.drawLine(QPointF(-3, -3), QPointF(-3, 3));
    p.drawLine(QPointF(3, -3), QPointF(3, 3));
    p.restore();
}

void DrawHouse(Sketch& sketch, const QRectF& body, const QColor& roof, Qt::Edge doorSide)
{
    QPainter& p = sketch.painter();
    const QPointF centre = body.center();
    // A step and a patch of trodden earth in front of the door.
    QPointF door;
    // A unit step away from the house through the door. The trodden earth, the open ground and the
    // nook are all placed with it, so they follow the door to whichever side it is on.
    QPointF out;
    switch (doorSide) {
    case Qt::TopEdge:
        door = QPointF(centre.x(), body.top());
        out = QPointF(0, -1);
        break;
    case Qt::BottomEdge:
        door = QPointF(centre.x(), body.bottom());
        out = QPointF(0, 1);
        break;
    case Qt::LeftEdge:
        door = QPointF(body.left(), centre.y());
        out = QPointF(-1, 0);
        break;
    case Qt::RightEdge:
        door = QPointF(body.right(), centre.y());
        out = QPointF(1, 0);
        break;
    }
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 122, 84));
    // The centre is 5 pixels out with a radius of 5, so the patch just touches the wall. It comes
    // before the shadow, which falls over it.
    p.drawEllipse(door + out * 5, 5, 5);
    p.restore();
    Shadow(sketch, Box(body), 3);

    // Hip roof: four faces around a ridge along the longer side, each lit
    // by the sun in the upper left.
    const bool wide = body.width() >= body.height();
    // The ridge stops half the shorter side before each end, so the hips run at 45 degrees. A body
    // of 40 by 20 at the origin has its ridge from (10, 10) to (30, 10); on a square house it
    // shrinks to a point.
    const double half = (wide ? body.height() : body.width()) / 2;
    const QPointF r1 = wide ? QPointF(body.left() + half, centre.y()) : QPointF(centre.x(), body.top() + half);
    const QPointF r2 = wide ? QPointF(body.right() - half, centre.y()) : QPointF(centre.x(), body.bottom() - half);
    // Top, left, right and bottom face. One list serves both directions: faces on the short sides
    // name a ridge end twice and so become triangles.
    const QPolygonF faces[4] = {
        QPolygonF{body.topLeft(), body.topRight(), wide ? r2 : r1, r1},
        QPolygonF{body.topLeft(), r1, wide ? r1 : r2, body.bottomLeft()},
        QPolygonF{body.topRight(), body.bottomRight(), r2, wide ? r2 : r1},
        QPolygonF{body.bottomLeft(), body.bottomRight(), r2, wide ? r1 : r2},
    };
    // Brightness in percent, in the order of faces.
    const int light[4] = {125, 110, 88, 75};
    p.save();
    for (int i = 0; i < 4; ++i) {
        // QColor::darker divides by its factor, so the percentage is inverted: 75 becomes 133,
        // which gives about three quarters of the brightness.
        const QColor face = light[i] >= 100 ? roof.lighter(light[i]) : roof.darker(10000 / light[i]);
        p.setPen(Qt::NoPen);
        p.setBrush(face);
        p.drawPolygon(faces[i]);
        // Rows of tiles run along each face.
        QPainterPath clip;
        clip.addPolygon(faces[i]);
        // The tile rows span the whole body and the clip cuts them to the face. The inner save and
        // restore drop the clip again before the next face is filled.
        p.save();
        p.setClipPath(clip);
        p.setPen(QPen(face.darker(118), 0));
        if (i == 0 || i == 3) {
            for (double y = body.top() + 3; y < body.bottom(); y += 3)
                p.drawLine(QPointF(body.left(), y), QPointF(body.right(), y));
        } else {
            for (double x = body.left() + 3; x < body.right(); x += 3)
                p.drawLine(QPointF(x, body.top()), QPointF(x, body.bottom()));
        }
        p.restore();
    }
    // Ridge and hips come after the four faces, since a later face would paint over half of a line
    // drawn earlier.
    p.setPen(QPen(roof.darker(170), 1.5));
    p.drawLine(r1, r2);
    p.drawLine(body.topLeft(), r1);
    p.drawLine(body.bottomRight(), r2);
    p.drawLine(body.bottomLeft(), wide ? r1 : r2);
    p.drawLine(body.topRight(), wide ? r2 : r1);
    p.setPen(QPen(roof.darker(220), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(body);
    // Chimney on the shaded face.
    const QPointF chimney = wide ? QPointF(body.left() + body.width() * 0.7, centre.y() + half * 0.45)
                                 : QPointF(centre.x() + half * 0.45, body.top() + body.height() * 0.7);
    p.setPen(QPen(QColor(60, 50, 45), 1));
    p.setBrush(QColor(120, 100, 92));
    p.drawRect(QRectF(chimney - QPointF(2.5, 2.5), QSizeF(5, 5)));
    p.setBrush(QColor(30, 26, 24));
    p.drawRect(QRectF(chimney - QPointF(1, 1), QSizeF(2, 2)));
    p.restore();

    sketch.block(Box(body));
    sketch.occupy(Box(body.adjusted(-4, -4, 4, 4)));
    // Opens the ground from 2 to 10 pixels in front of the door.
    sketch.open(Disc(door + out * 6, 4));
    // Half the body's size in the door's direction. The nook lies 4 pixels behind the opposite
    // wall: with the door at the bottom and a height of 30, it is 19 above the centre.
    // PlaceHiddenObjects later draws on these nooks.
    const double depth = out.y() != 0 ? body.height() / 2 : body.width() / 2;
    sketch.addNook(centre - out * (depth + 4));
}

void DrawWell(Sketch& sketch, QPointF centre)
{
    Shadow(sketch, Disc(centre, 6), 2);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(150, 148, 140));
    p.drawEllipse(centre, 6, 6);
    p.setBrush(QColor(29, 59, 87));
    p.drawEllipse(centre, 3.5, 3.5);
    p.setPen(QPen(QColor(110, 72, 40), 2));
    p.drawLine(centre - QPointF(7, 0), centre + QPointF(7, 0));
    p.restore();
    // One pixel more than the stone ring, to take in the beam, which reaches 7 to both sides.
    sketch.block(Disc(centre, 7));
}

// The corners are joined in order and the line is not closed, so a fence all round has to repeat
// its first corner. It occupies its ground but does not block it.
void DrawFence(Sketch& sketch, const QList<QPointF>& corners)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(138, 106, 69), 1));
    QPainterPath line;
    line.addPolygon(QPolygonF(corners));
    p.drawPath(line);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(92, 64, 36));
    // Posts stand 6 pixels apart, written as a share of the length. At 40 pixels the step is 0.15
    // and seven posts fit, the last at 0.9. The lower bound of 1 avoids a division by zero when
    // the fence has no length.
    for (double t = 0, step = 6 / qMax(1.0, line.length()); t <= 1.0; t += step)
        p.drawRect(QRectF(line.pointAtPercent(t) - QPointF(1, 1), QSizeF(2, 2)));
    p.restore();
    sketch.occupy(Widened(line, 4));
}

void DrawField(Sketch& sketch, const QRectF& area, const QColor& soil, const QColor& crop)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(soil);
    p.drawRect(area);
    p.setPen(QPen(crop, 2));
    // Rows follow the longer side, so there are few long ones instead of many short ones. A field
    // 20 high and wider than that gets five, at 2, 6, 10, 14 and 18.
    const bool rowsAcross = area.width() > area.height();
    if (rowsAcross) {
        for (double y = area.top() + 2; y < area.bottom() - 1; y += 4)
            p.drawLine(QPointF(area.left() + 1, y), QPointF(area.right() - 1, y));
    } else {
        for (double x = area.left() + 2; x < area.right() - 1; x += 4)
            p.drawLine(QPointF(x, area.top() + 1), QPointF(x, area.bottom() - 1));
    }
    p.restore();
    sketch.occupy(Box(area));
}

void DrawSignpost(Sketch& sketch, QPointF at)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(58, 38, 20), 1));
    p.setBrush(QColor(176, 134, 82));
    p.drawRect(QRectF(at + QPointF(-5, -5), QSizeF(10, 3)));
    p.setBrush(QColor(90, 60, 30));
    p.drawRect(QRectF(at + QPointF(-1, -2), QSizeF(2, 4)));
    p.restore();
    // The disc of 5 matches the reach of the board, which is 10 wide; the post can be walked past,
    // as nothing is blocked.
    sketch.occupy(Disc(at, 5));
}

void DrawTree(Sketch& sketch, QPointF centre, double radius, const QColor& crown)
{
    RandomStream& random = sketch.random();
    Shadow(sketch, Disc(centre, radius), radius * 0.45);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(crown.darker(135));
    p.drawEllipse(centre, radius, radius);
    // Lobes of foliage, then sunlit tops towards the upper left.
    p.setBrush(crown);
    const double turn = random.real(0, 2 * kPi);
    // The lobes reach 0.38 + 0.55 = 0.93 of the radius, so a thin rim of the dark base stays
    // visible around them.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(Polar(centre, radius * 0.38, turn + i * 2 * kPi / 5), radius * 0.55, radius * 0.55);
    p.setBrush(crown.lighter(128));
    // Steps of 2.1 radians are about a third of a circle. The tops are shifted up and left as a
    // group but stay within the crown, reaching at most about 0.85 of the radius.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(Polar(centre - QPointF(radius * 0.25, radius * 0.25), radius * 0.22, turn + i * 2.1),
                      radius * 0.28, radius * 0.28);
    p.restore();
    // Blocks slightly less than the crown and occupies slightly more, which keeps a gap of 2
    // pixels in the occupied ground.
    sketch.block(Disc(centre, radius * 0.9));
    sketch.occupy(Disc(centre, radius + 2));
}

void DrawPine(Sketch& sketch, QPointF centre, double radius, bool snowy)
{
    const double turn = sketch.random().real(0, kPi);
    Shadow(sketch, Disc(centre, radius * 0.9), radius * 0.5);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 72, 44));
    // Three stars of falling size lie on top of each other. Each is turned 0.3 further and has two
    // spikes fewer, so the points of one layer do not line up with those below.
    p.drawPolygon(Star(centre, radius, radius * 0.62, 9, turn));
    p.setBrush(QColor(44, 104, 58));
    p.drawPolygon(Star(centre, radius * 0.72, radius * 0.42, 7, turn + 0.3));
    p.setBrush(snowy ? QColor(236, 242, 248) : QColor(64, 128, 72));
    p.drawPolygon(Star(centre, radius * 0.42, radius * 0.22, 5, turn + 0.6));
    if (snowy) {
        p.setBrush(QColor(214, 226, 238));
        // Four tufts of snow a quarter turn apart, set out at 0.7 of the radius, where the smaller
        // top star does not cover the branches.
        for (int i = 0; i < 4; ++i)
            p.drawEllipse(Polar(centre, radius * 0.7, turn + i * kPi / 2), radius * 0.16, radius * 0.16);
    }
    p.restore();
    sketch.block(Disc(centre, radius * 0.85));
    sketch.occupy(Disc(centre, radius + 2));
}

void DrawPalm(Sketch& sketch, QPointF centre, double radius)
{
    const double turn = sketch.random().real(0, 2 * kPi);
    Shadow(sketch, Disc(centre, radius * 0.8), radius * 0.5);
    QPainter& p = sketch.painter();
    p.save();
    // Each frond is two curves, out to the tip and back, bulging 0.35 radians to either side. The
    // shades alternate, but as seven is odd, the last and the first are alike.
    for (int i = 0; i < 7; ++i) {
        const double a = turn + i * 2 * kPi / 7;
        const QPointF tip = Polar(centre, radius, a);
        const QPointF left = Polar(centre, radius * 0.55, a - 0.35);
        const QPointF right = Polar(centre, radius * 0.55, a + 0.35);
        QPainterPath leaf;
        leaf.moveTo(centre);
        leaf.quadTo(left, tip);
        leaf.quadTo(right, centre);
        p.setPen(Qt::NoPen);
        p.setBrush(i % 2 ? QColor(46, 139, 58) : QColor(63, 161, 74));
        p.drawPath(leaf);
        p.setPen(QPen(QColor(30, 96, 40), 1));
        p.drawLine(centre, tip);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 30));
    // Drawn after the fronds, so the dots hide the point where they all meet.
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(Polar(centre, 1.8, turn + i * 2.1), 1.6, 1.6);
    p.restore();
    // Blocks the inner part only; the tips of the fronds reach further, within the occupied disc.
    sketch.block(Disc(centre, radius * 0.6));
    sketch.occupy(Disc(centre, radius + 1));
}

void DrawDeadTree(Sketch& sketch, QPointF centre, double radius)
{
    RandomStream& random = sketch.random();
    QPainter& p = sketch.painter();
    p.save();
    const QColor bark(92, 78, 62);
    const int limbs = random.between(4, 6);
    // A limb runs from the trunk to an elbow and forks there into two thinner twigs. It uses six
    // random draws, so the number of limbs shifts the stream for whatever is drawn next.
    for (int i = 0; i < limbs; ++i) {
        const double a = random.real(0, 2 * kPi);
        const QPointF elbow = Polar(centre, radius * random.real(0.45, 0.65), a);
        p.setPen(QPen(bark, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, elbow);
        p.setPen(QPen(bark.lighter(115), 1.1, Qt::SolidLine, Qt::RoundCap));
        // One draw a statement: arguments come in an order C++ leaves open.
        const double left = a - random.real(0.3, 0.7);
        p.drawLine(elbow, Polar(elbow, radius * random.real(0.35, 0.5), left));
        const double right = a + random.real(0.3, 0.7);
        p.drawLine(elbow, Polar(elbow, radius * random.real(0.35, 0.5), right));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(bark.darker(130));
    p.drawEllipse(centre, 2.5, 2.5);
    p.restore();
    // Just the trunk is blocked, half a pixel wider than painted; the bare limbs are occupied
    // ground.
    sketch.block(Disc(centre, 3));
    sketch.occupy(Disc(centre, radius));
}

void DrawReeds(Sketch& sketch, QPointF centre, double radius)
{
    RandomStream& random = sketch.random();
    QPainter& p = sketch.painter();
    p.save();
    for (int i = 0; i < 9; ++i) {
        // The patch is flattened to 0.6 of its width, as a clump seen at a slant.
        const QPointF root = centre + random.point(-radius, radius, -radius * 0.6, radius * 0.6);
        const double rise = random.real(5, 8); // drawn first, as the world was made
        const QPointF top = root + QPointF(random.real(-2, 2), -rise);
        p.setPen(QPen(QColor(104, 122, 46), 1));
        p.drawLine(root, top);
        // Stalks 0, 3 and 6 get a seed head, three of the nine.
        if (i % 3 == 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(94, 58, 30));
            p.drawEllipse(top, 1.2, 2.2);
        }
    }
    p.restore();
    sketch.occupy(Disc(centre, radius));
}

void DrawRock(Sketch& sketch, QPointF centre, double radius, const QColor& stone, bool snowCap)
{
    RandomStream& random = sketch.random();
    QPolygonF outline;
    const int corners = random.between(6, 8);
    const double turn = random.real(0, 2 * kPi);
    // Corners are evenly spaced in angle and vary in distance only, so the outline keeps going
    // round the centre and does not cross itself.
    for (int i = 0; i < corners; ++i)
        outline << Polar(centre, radius * random.real(0.72, 1.0), turn + i * 2 * kPi / corners);
    QPainterPath shape;
    shape.addPolygon(outline);
    shape.closeSubpath();
    Shadow(sketch, shape, radius * 0.3);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(stone.darker(170), 1));
    p.setBrush(stone);
    p.drawPath(shape);
    // The upper-left faces catch the light.
    QPolygonF lit;
    lit << centre;
    for (const QPointF& corner : outline) {
        // True for corners up and left of the diagonal through the centre: one 4 to the left and 1
        // below has a sum 3 smaller and is lit.
        if (corner.x() + corner.y() < centre.x() + centre.y())
            lit << corner;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(snowCap ? QColor(240, 244, 250) : stone.lighter(130));
    // The list starts with the centre, so two lit corners are needed before there is an area to
    // fill.
    if (lit.size() >= 3)
        p.drawPolygon(lit);
    p.restore();
    // The rock blocks its own jagged outline, not a disc, so the paint and the blocked ground
    // agree.
    sketch.block(shape);
    sketch.occupy(Disc(centre, radius + 2));
}

void DrawWall(Sketch& sketch, QPointF from, QPointF to, double thickness, const QColor& stone)
{
    QPainterPath line;
    line.moveTo(from);
    line.lineTo(to);
    QPainter& p = sketch.painter();
    Shadow(sketch, Widened(line, thickness), 3);
    p.save();
    // Square caps carry the wall half its thickness past both ends, so two walls that share an end
    // point at a right angle fill the corner between them.
    p.setPen(QPen(stone.darker(170), thickness + 2, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(from, to);
    p.setPen(QPen(stone, thickness, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(from, to);
    // The walk on top, and merlons along both edges.
    p.setPen(QPen(stone.darker(118), thickness * 0.4, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(from, to);
    const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
    // Unit vector along the wall. The lower bound of 1 avoids a division by zero when both ends
    // are the same point.
    const QPointF along = (to - from) / qMax(1.0, length);
    const QPointF across(-along.y(), along.x());
    p.setPen(Qt::NoPen);
    p.setBrush(stone.lighter(122));
    for (double d = 2; d < length - 2; d += 6) {
        for (const double side : {-1.0, 1.0}) {
            // Merlons are 3 pixels square and centred 1.5 inside the edge, so their outer side is
            // flush with it: a thickness of 10 puts them 3.5 from the middle. A wall 20 long has
            // three pairs, at 2, 8 and 14.
            const QPointF c = from + along * d + across * side * (thickness / 2 - 1.5);
            p.drawRect(QRectF(c - QPointF(1.5, 1.5), QSizeF(3, 3)));
        }
    }
    p.restore();
    QPainterPath square;
    // The blocked line is lengthened by half the thickness at both ends, to match what the square
    // caps painted.
    square.moveTo(from - along * thickness / 2);
    square.lineTo(to + along * thickness / 2);
    sketch.block(Widened(square, thickness + 2));
}

void DrawTower(Sketch& sketch, QPointF centre, double radius, const QColor& stone, const QColor& roof)
{
    Shadow(sketch, Disc(centre, radius), 4);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(stone.darker(170), 1.5));
    p.setBrush(stone);
    p.drawEllipse(centre, radius, radius);
    p.setPen(Qt::NoPen);
    p.setBrush(stone.lighter(122));
    for (int i = 0; i < 14; ++i)
        p.drawEllipse(Polar(centre, radius - 2, i * 2 * kPi / 14), 1.6, 1.6);
    // A cone roof seen from above: slices that turn from lit to shaded.
    const double r = radius * 0.72;
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4;
        QPolygonF slice{centre, Polar(centre, r, a), Polar(centre, r, a + kPi / 4)};
        // Tests the middle of the slice: the sum is negative when it points up or left more than
        // down or right. That lights slices 3 to 6 and shades the other four.
        const bool lit = std::sin(a + kPi / 8) + std::cos(a + kPi / 8) < 0;
        p.setBrush(lit ? roof.lighter(118) : roof.darker(125));
        p.drawPolygon(slice);
    }
    p.setBrush(roof.darker(200));
    p.drawEllipse(centre, 1.5, 1.5);
    p.restore();
    // The extra pixel takes in the outline, whose pen is centred on the tower's edge.
    sketch.block(Disc(centre, radius + 1));
}

void DrawTombstone(Sketch& sketch, QPointF at, bool cross)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(88, 76, 56));
    p.drawRoundedRect(QRectF(at + QPointF(-3.5, 1), QSizeF(7, 10)), 3, 3);
    p.restore();
    QPainterPath stone;
    if (cross) {
        stone.addRect(QRectF(at + QPointF(-1.5, -6), QSizeF(3, 9)));
        stone.addRect(QRectF(at + QPointF(-4, -4), QSizeF(8, 2.5)));
        // Merges the two bars; their overlap would otherwise be a hole under the path's odd-even
        // fill, with outlines crossing it.
        stone = stone.simplified();
    } else {
        stone.addRoundedRect(QRectF(at + QPointF(-3.5, -5), QSizeF(7, 6)), 2.5, 2.5);
    }
    // The shadow comes after the mound, so that it falls on the earth, and before the stone that
    // casts it.
    Shadow(sketch, stone, 2);
    p.save();
    p.setPen(QPen(QColor(70, 70, 74), 1));
    p.setBrush(cross ? QColor(120, 112, 104) : QColor(152, 152, 158));
    p.drawPath(stone);
    p.restore();
    // Reaches from 6 above the point to 11 below it, so the mound is blocked along with the stone.
    sketch.block(Box(QRectF(at + QPointF(-4, -6), QSizeF(8, 17))));
    sketch.occupy(Box(QRectF(at + QPointF(-6, -8), QSizeF(12, 21))));
}

// Changes the picture alone and reports no ground. PlaceHiddenObjects calls it at the very point
// it stores in the list, so the chest is centred on its object.
void DrawChest(Sketch& sketch, QPointF at)
{
    QPainter& p = sketch.painter();
    const QRectF box(at - QPointF(4.5, 3), QSizeF(9, 6));
    Shadow(sketch, Box(box), 1.5);
    p.save();
    p.setPen(QPen(QColor(58, 34, 12), 1));
    p.setBrush(QColor(122, 74, 30));
    p.drawRect(box);
    p.setPen(QPen(QColor(212, 165, 42), 1));
    p.drawLine(QPointF(box.left(), at.y() - 0.5), QPointF(box.right(), at.y() - 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 200, 70));
    p.drawRect(QRectF(at - QPointF(1, 1), QSizeF(2, 2)));
    p.restore();
}

void DrawStairs(Sketch& sketch, QPointF centre, bool down)
{
    const QRectF well(centre - QPointF(9, 9), QSizeF(18, 18));
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = 6;
    for (int i = 0; i < steps; ++i) {
        // Steps going down darken into the well; steps going up brighten.
        const int depth = down ? i : steps - 1 - i;
        // Six steps run from 168 down to 38. A seventh would reach 12, and 12 - 14 is below zero,
        // which is no valid colour; more steps need a smaller factor.
        const int grey = 168 - depth * 26;
        p.setBrush(QColor(grey, grey - 6, grey - 14));
        p.drawRect(QRectF(well.left(), well.top() + i * well.height() / steps, well.width(), well.height() / steps));
    }
    p.setPen(QPen(QColor(40, 34, 30), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(well);
    p.restore();
    sketch.open(Box(well));
}

void DrawCaveMouth(Sketch& sketch, QPointF centre, double radius, const QColor& rock)
{
    RandomStream& random = sketch.random();
    // A crown of boulders above and beside the opening.
    for (int i = 0; i < 7; ++i) {
        const double a = kPi + i * kPi / 6 + random.real(-0.15, 0.15);
        DrawRock(sketch, Polar(centre, radius * 1.35, a), radius * random.real(0.55, 0.8), rock);
    }
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(58, 48, 42));
    p.drawEllipse(centre, radius, radius * 0.75);
    p.setBrush(QColor(20, 16, 16));
    // The dark hole is moved up a little, which leaves a lip of 0.15 of the radius above it and
    // 0.35 below, like a floor leading in.
    p.drawEllipse(centre - QPointF(0, radius * 0.1), radius * 0.75, radius * 0.5);
    p.restore();
    QPainterPath mouth;
    mouth.addEllipse(centre, radius, radius * 0.75);
    // Comes after the boulders, which block ground that reaches into the mouth.
    sketch.open(mouth);
}

// Fakes a glow with three solid discs, brighter towards the middle. Nothing is blended, so it does
// not depend on a smooth sketch.
void DrawDaylight(Sketch& sketch, QPointF centre, double radius)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 140, 100));
    p.drawEllipse(centre, radius, radius);
    p.setBrush(QColor(196, 188, 140));
    p.drawEllipse(centre, radius * 0.65, radius * 0.65);
    p.setBrush(QColor(236, 232, 200));
    p.drawEllipse(centre, radius * 0.3, radius * 0.3);
    p.restore();
    QPainterPath light;
    light.addEllipse(centre, radius, radius);
    sketch.open(light);
}

void DrawBoardwalk(Sketch& sketch, const QList<QPointF>& line, double width)
{
    const QPainterPath path = SmoothCurve(line);
    QPainter& p = sketch.painter();
    p.save();
    p.setBrush(Qt::NoBrush);
    // Flat caps end the walk square at its last point, where a road's round caps would run past
    // it.
    p.setPen(QPen(QColor(66, 50, 30), width + 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(QColor(128, 100, 66), width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.drawPath(path);
    // One plank every three pixels, laid across the walk.
    p.setPen(QPen(QColor(86, 64, 40), 0));
    const double length = path.length();
    for (double d = 1.5; d < length; d += 3) {
        // Bézier curves are not even in their parameter, so the length is converted first;
        // otherwise the planks would crowd together in some places and spread out in others.
        const double t = path.percentAtLength(d);
        const QPointF at = path.pointAtPercent(t);
        const double a = -path.angleAtPercent(t) * kPi / 180 + kPi / 2;
        // From one edge to the other, as a and a + kPi point in opposite directions across the
        // walk. A walk 30 long gets ten lines, from 1.5 to 28.5.
        p.drawLine(Polar(at, width / 2, a), Polar(at, width / 2, a + kPi));
    }
    p.restore();
    sketch.open(Widened(path, width + 2));
}

} // namespace mapview
