/*
 * Paints an item's inventory picture from vector shapes on a 64 by 64 image. PaintItem prepares
 * the image, lays the slot down and calls one figure function for the look. The figures share its
 * painter and leave pen, brush and sometimes the transform changed, so each sets what it needs and
 * only one is drawn per picture. Within a figure, later shapes cover earlier ones, which makes the
 * order of the calls part of the drawing.
 */
#include "tools/worldgen/item_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace mapview {

namespace {

const QColor kIron(138, 143, 150);
const QColor kGold(214, 170, 52);
const QColor kWood(122, 80, 42);
const QColor kOutline(30, 24, 20);

// Meant for two passes over the same line: a wide dark one, then a narrower coloured one. Widths 8
// and 5 leave a rim of 1.5 pixels on both sides.
QPen Outlined(const QColor& colour, double width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Slot(QPainter& p)
{
    QLinearGradient g(0, 0, 0, kItemPictureSize);
    g.setColorAt(0, QColor(70, 62, 54));
    g.setColorAt(1, QColor(36, 32, 28));
    p.setPen(QPen(QColor(120, 104, 80), 2));
    p.setBrush(g);
    // The 2-pixel border is centred on the edge of the rectangle, so an inset of 1 puts its outer
    // side exactly on the picture's edge, 0 and 64.
    p.drawRoundedRect(QRectF(1, 1, 62, 62), 8, 8);
}

// Drawn lying flat around the origin, then turned 40 degrees anticlockwise about the picture's
// centre, which lifts the right end with the teeth.
void Key(QPainter& p)
{
    p.translate(32, 32);
    p.rotate(-40);
    p.setBrush(Qt::NoBrush);
    // Ring and shaft both get their dark pass before the iron one; otherwise the shaft's outline
    // would cut across the finished ring.
    p.setPen(Outlined(kOutline, 8));
    p.drawEllipse(QPointF(-15, 0), 9, 9);
    p.drawLine(QPointF(-6, 0), QPointF(22, 0));
    p.setPen(Outlined(kIron, 5));
    p.drawEllipse(QPointF(-15, 0), 9, 9);
    p.drawLine(QPointF(-6, 0), QPointF(22, 0));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kIron);
    // The teeth start at y = 1, inside the iron shaft that reaches down to 2.5, so they join it
    // without a gap.
    p.drawRect(QRectF(16, 1, 6, 9));
    p.drawRect(QRectF(8, 1, 4, 7));
}

void Torch(QPainter& p)
{
    p.setPen(Outlined(kOutline, 8));
    p.drawLine(QPointF(26, 58), QPointF(36, 28));
    p.setPen(Outlined(kWood, 6));
    p.drawLine(QPointF(26, 58), QPointF(36, 28));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(70, 50, 34));
    // The collar covers the top of the handle, and the flame, drawn last, starts within the collar
    // at (36, 28).
    p.drawRect(QRectF(31, 26, 10, 8));
    QPainterPath flame;
    flame.moveTo(36, 28);
    flame.cubicTo(20, 22, 30, 12, 38, 4);
    flame.cubicTo(40, 12, 52, 18, 36, 28);
    // Past the radius of 16 the last colour goes on. The flame's tip at (38, 4) is about 18 from
    // the centre, so it takes the full dark red.
    QRadialGradient fire(QPointF(36, 22), 16);
    fire.setColorAt(0, QColor(255, 244, 160));
    fire.setColorAt(0.5, QColor(250, 160, 40));
    fire.setColorAt(1, QColor(200, 50, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(fire);
    p.drawPath(flame);
}

void Amulet(QPainter& p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 194, 200), 1.5, Qt::DotLine));
    QPainterPath chain;
    chain.moveTo(14, 6);
    // The curve's lowest point is y = 28, halfway between the ends at 6 and the control point at
    // 50. The pendant's top edge is at 29, so the chain seems to carry it.
    chain.quadTo(32, 50, 50, 6);
    p.drawPath(chain);
    p.setPen(QPen(kOutline, 1.5));
    // The gradient's centre lies up and left of the disc's centre (32, 42), which makes the metal
    // look lit from there. The stone below, the shield's boss and the ring's stone are shaded the
    // same way.
    QRadialGradient silver(QPointF(28, 38), 16);
    silver.setColorAt(0, QColor(240, 242, 246));
    silver.setColorAt(1, QColor(140, 146, 156));
    p.setBrush(silver);
    p.drawEllipse(QPointF(32, 42), 13, 13);
    QRadialGradient stone(QPointF(30, 40), 8);
    stone.setColorAt(0, QColor(200, 230, 255));
    stone.setColorAt(1, QColor(60, 100, 190));
    p.setBrush(stone);
    p.drawEllipse(QPointF(32, 42), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(29, 39), 1.8, 1.8);
}

void Sword(QPainter& p)
{
    p.translate(32, 32);
    p.rotate(-45);
    // Gradients turn with the painter, so the shading runs across the blade's width although the
    // sword lies at 45 degrees.
    QLinearGradient steel(0, -4, 0, 4);
    steel.setColorAt(0, QColor(236, 240, 246));
    steel.setColorAt(1, QColor(130, 138, 150));
    QPainterPath blade;
    blade.moveTo(-8, -3.5);
    blade.lineTo(20, -3.5);
    blade.lineTo(27, 0);
    blade.lineTo(20, 3.5);
    blade.lineTo(-8, 3.5);
    blade.closeSubpath();
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(steel);
    p.drawPath(blade);
    p.setBrush(kGold);
    // The guard spans -11 to -7 and hides the blunt end of the blade at -8; the pommel later hides
    // the end of the grip in the same way.
    p.drawRoundedRect(QRectF(-11, -11, 4, 22), 1.5, 1.5);
    p.setBrush(QColor(90, 50, 30));
    p.drawRect(QRectF(-22, -2.5, 11, 5));
    p.setBrush(kGold);
    p.drawEllipse(QPointF(-24, 0), 3.5, 3.5);
}

void Shield(QPainter& p)
{
    p.setPen(QPen(kOutline, 2));
    p.setBrush(kWood);
    p.drawEllipse(QPointF(32, 32), 25, 25);
    p.setPen(QPen(QColor(92, 58, 30), 1));
    for (int x = 17; x < 48; x += 7)
        p.drawLine(QPointF(x, 10), QPointF(x, 54));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kIron, 4));
    // The rim comes after the plank lines and covers them between radius 21 and 25.
    p.drawEllipse(QPointF(32, 32), 23, 23);
    QRadialGradient boss(QPointF(29, 29), 9);
    boss.setColorAt(0, QColor(230, 232, 236));
    boss.setColorAt(1, QColor(100, 104, 110));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(boss);
    p.drawEllipse(QPointF(32, 32), 7, 7);
}

void Potion(QPainter& p, const QColor& liquid)
{
    QPainterPath flask;
    flask.addEllipse(QPointF(32, 42), 15, 15);
    flask.addRect(QRectF(27, 14, 10, 16));
    // Neck and bulb overlap between y = 27 and 30. Without the union the path's odd-even fill
    // would leave a hole there, and the outline would cross the glass.
    flask = flask.simplified();
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(QColor(200, 220, 230, 90));
    p.drawPath(flask);
    p.save();
    // Clipping to the flask gives the plain rectangle of liquid the bulb's shape and a level
    // surface at y = 36. The restore lifts the clip before the cork is drawn outside the flask.
    p.setClipPath(flask);
    QLinearGradient g(0, 34, 0, 58);
    g.setColorAt(0, liquid.lighter(130));
    g.setColorAt(1, liquid.darker(140));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(10, 36, 44, 24));
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 180), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, anticlockwise from the right: the highlight runs from
    // 100 to 160 degrees, the upper left of the bulb.
    p.drawArc(QRectF(22, 32, 20, 20), 100 * 16, 60 * 16);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(150, 110, 70));
    p.drawRect(QRectF(26, 8, 12, 7));
}

void Scroll(QPainter& p)
{
    p.setPen(QPen(kOutline, 1.2));
    p.setBrush(QColor(236, 220, 178));
    // The sheet reaches 2 pixels under both rolls, which are drawn after it and hide its side
    // edges.
    p.drawRect(QRectF(14, 16, 36, 32));
    p.setBrush(QColor(206, 186, 140));
    p.drawRoundedRect(QRectF(8, 14, 8, 36), 4, 4);
    p.drawRoundedRect(QRectF(48, 14, 8, 36), 4, 4);
    p.setPen(QPen(QColor(120, 104, 80), 1));
    // Gives lines at 22, 27, 32 and 37, which end above the seal's top edge at 39.
    for (int y = 22; y < 42; y += 5)
        p.drawLine(QPointF(20, y), QPointF(44, y));
    p.setPen(QPen(QColor(110, 20, 20), 1));
    p.setBrush(QColor(180, 30, 30));
    p.drawEllipse(QPointF(38, 44), 5, 5);
}

void Cloak(QPainter& p)
{
    QPainterPath cloak;
    cloak.moveTo(22, 14);
    cloak.lineTo(42, 14);
    cloak.cubicTo(48, 30, 54, 46, 56, 58);
    cloak.lineTo(8, 58);
    cloak.cubicTo(10, 46, 16, 30, 22, 14);
    QLinearGradient wool(8, 0, 56, 0);
    wool.setColorAt(0, QColor(60, 90, 60));
    wool.setColorAt(0.5, QColor(86, 122, 80));
    wool.setColorAt(1, QColor(48, 74, 48));
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(wool);
    p.drawPath(cloak);
    p.setPen(QPen(QColor(40, 60, 40), 1));
    p.drawLine(QPointF(26, 20), QPointF(20, 56));
    p.drawLine(QPointF(38, 20), QPointF(44, 56));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 206, 190));
    // Six tufts from 18 to 43. They are 10 pixels less 2 wide but only 5 apart, so they merge into
    // one collar over the neckline at y = 14.
    for (int x = 18; x <= 46; x += 5)
        p.drawEllipse(QPointF(x, 15), 4, 4);
    p.setBrush(kGold);
    p.drawEllipse(QPointF(32, 20), 3, 3);
}

void Pickaxe(QPainter& p)
{
    p.setPen(Outlined(kOutline, 7));
    p.drawLine(QPointF(16, 56), QPointF(40, 18));
    p.setPen(Outlined(kWood, 5));
    p.drawLine(QPointF(16, 56), QPointF(40, 18));
    QPainterPath head;
    // Two curves between the same end points. In the middle they pass y = 11 and y = 16, so the
    // head is 5 pixels thick there and runs to a point at both ends, over the top of the handle.
    head.moveTo(14, 18);
    head.quadTo(36, 2, 58, 22);
    head.quadTo(38, 12, 14, 18);
    p.setPen(QPen(kOutline, 1.5));
    p.setBrush(kIron);
    p.drawPath(head);
}

void Ring(QPainter& p)
{
    QLinearGradient gold(0, 20, 0, 56);
    gold.setColorAt(0, QColor(255, 230, 130));
    gold.setColorAt(1, QColor(170, 120, 30));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kOutline, 8));
    p.drawEllipse(QPointF(32, 40), 16, 12);
    // The pen carries the gradient as its brush, so the band itself is shaded from top to bottom
    // while the inside stays open.
    p.setPen(QPen(QBrush(gold), 5));
    p.drawEllipse(QPointF(32, 40), 16, 12);
    QRadialGradient ruby(QPointF(30, 24), 7);
    ruby.setColorAt(0, QColor(255, 150, 150));
    ruby.setColorAt(1, QColor(160, 10, 30));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(ruby);
    p.drawEllipse(QPointF(32, 27), 7, 6);
}

void Bow(QPainter& p)
{
    QPainterPath limb;
    limb.moveTo(20, 6);
    // The control point at x = 56 bends the limb out to x = 38, half of the way from the string at
    // x = 20.
    limb.quadTo(56, 32, 20, 58);
    p.setBrush(Qt::NoBrush);
    p.setPen(Outlined(kOutline, 7));
    p.drawPath(limb);
    p.setPen(Outlined(QColor(150, 96, 48), 5));
    p.drawPath(limb);
    p.setPen(QPen(QColor(230, 226, 210), 1));
    p.drawLine(QPointF(20, 6), QPointF(20, 58));
    p.setPen(QPen(QColor(160, 120, 80), 2));
    p.drawLine(QPointF(12, 32), QPointF(52, 32));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(kIron);
    p.drawPolygon(QPolygonF{QPointF(52, 28), QPointF(60, 32), QPointF(52, 36)});
}

} // namespace

// Fills the image before painting, since a new QImage has undefined pixels; the corners outside
// the rounded slot stay transparent. The slot is drawn before the figure both to lie behind it and
// because some figures turn the painter. A look without a case would give an empty slot.
QImage PaintItem(ItemLook look)
{
    QImage picture(kItemPictureSize, kItemPictureSize, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    // The resolution goes into the PNG; left alone it is the process's default,
    // which is not the same in every program that draws the items.
    picture.setDotsPerMeterX(2835);
    picture.setDotsPerMeterY(2835);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    Slot(p);
    switch (look) {
    case ItemLook::Key:
        Key(p);
        break;
    case ItemLook::Torch:
        Torch(p);
        break;
    case ItemLook::Amulet:
        Amulet(p);
        break;
    case ItemLook::Sword:
        Sword(p);
        break;
    case ItemLook::Shield:
        Shield(p);
        break;
    case ItemLook::HealingPotion:
        Potion(p, QColor(200, 30, 40));
        break;
    case ItemLook::ManaPotion:
        Potion(p, QColor(40, 80, 210));
        break;
    case ItemLook::Scroll:
        Scroll(p);
        break;
    case ItemLook::Cloak:
        Cloak(p);
        break;
    case ItemLook::Pickaxe:
        Pickaxe(p);
        break;
    case ItemLook::Ring:
        Ring(p);
        break;
    case ItemLook::Bow:
        Bow(p);
        break;
    }
    return picture;
}

} // namespace mapview
