// Under the ground: the dungeon below the castle and the cave. Both are
// 256-colour pictures, so they are drawn rough, in a few solid colours.

#include "tools/worldgen/props.h"
#include "tools/worldgen/scenery.h"
#include "tools/worldgen/shapes.h"
#include "tools/worldgen/sketch.h"

namespace mapview {

namespace {

QPainterPath Rect(const QRectF& rect)
{
    QPainterPath path;
    path.addRect(rect);
    return path;
}

// Rough ground of rock: one colour with solid blotches and grit.
void Bedrock(Sketch& sketch, const QColor& rock)
{
    // The counts grow with the picture: 389 by 301 gives 39 patches of each shade and 390 dots.
    const int area = sketch.size().width() * sketch.size().height();
    sketch.fillGround(rock);
    sketch.patches(rock.lighter(112), area / 3000, 8, 26);
    sketch.patches(rock.darker(112), area / 3000, 8, 26);
    sketch.dots({rock.lighter(120), rock.darker(125)}, area / 300, 1);
    // Solid rock: nothing stands here until rooms and tunnels are cut.
    QPainterPath all;
    // This also marks the whole picture as occupied, and open() never clears that. Searches for
    // free ground therefore fail underground even on cut floor, which is why PaintCave places its
    // stalagmites with findWalkable.
    all.addRect(QRectF(QPointF(0, 0), sketch.size()));
    sketch.block(all);
}

// Leaves its own pen and brush set on the painter, so the caller has to save and restore around
// it.
void Torch(QPainter& p, QPointF at)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(224, 138, 42));
    p.drawEllipse(at, 2.5, 2.5);
    p.setBrush(QColor(255, 210, 74));
    p.drawEllipse(at, 1, 1);
}

void Bones(Sketch& sketch, const QRectF& room, int count)
{
    RandomStream& random = sketch.random();
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(216, 208, 192), 0));
    for (int i = 0; i < count; ++i) {
        // The inset of 4 matches the longest offset of a bone, so no bone sticks out of its room.
        // Bones leave the masks alone and can be walked over.
        const QPointF at = random.point(room.left() + 4, room.right() - 4, room.top() + 4, room.bottom() - 4);
        p.drawLine(at, at + random.point(-4, 4, -3, 3));
    }
    p.restore();
}

} // namespace

// Cuts one floor out of the bedrock, opens it, and only then blocks pillars, bars, altar and
// coffins. In the other order, opening the floor would make them walkable again.
void PaintDungeon(const MapDesign& design, Sketch& sketch)
{
    Bedrock(sketch, QColor(34, 30, 28));
    const QRectF entry(20, 22, 70, 60);
    const QRectF hall(130, 26, 120, 84);
    const QRectF vault(290, 20, 80, 70);
    const QRectF cells(20, 130, 90, 70);
    const QRectF shrine(150, 150, 130, 110);
    const QRectF catacomb(306, 196, 68, 90);
    const QRectF rooms[] = {entry, hall, vault, cells, shrine, catacomb};
    // Corridors meet the rooms edge to edge: the first runs from 90, where the entry ends, to 130,
    // where the hall begins. Resizing a room means adjusting its corridors.
    const QRectF corridors[] = {{90, 44, 40, 12},   {250, 52, 40, 12},  {44, 82, 12, 48},  {184, 110, 12, 40},
                                {110, 164, 40, 12}, {280, 224, 26, 12}, {324, 90, 12, 106}};

    QPainterPath floor;
    // Rooms and corridors become one shape, so that the wall is drawn round the whole and not
    // across the doorways.
    for (const QRectF& room : rooms)
        floor = floor.united(Rect(room));
    for (const QRectF& corridor : corridors)
        floor = floor.united(Rect(corridor));
    const QColor stone(112, 102, 90);
    QPainter& p = sketch.painter();
    p.save();
    // The pen is centred on the outline, so 3 of its 6 fall inside the floor. The second fill,
    // without a pen, covers that half and leaves a wall 3 wide outside the area that is opened
    // below.
    p.setPen(QPen(QColor(82, 74, 66), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(stone);
    p.drawPath(floor);
    p.setPen(Qt::NoPen);
    p.drawPath(floor);
    // The clip keeps the slab lines off the rock. It lasts until restore(), without which
    // everything drawn later would be cut to the floor as well.
    p.setClipPath(floor);
    p.setPen(QPen(QColor(98, 89, 78), 0));
    for (int x = 0; x < 389; x += 10)
        p.drawLine(x, 0, x, 301);
    for (int y = 0; y < 301; y += 10)
        p.drawLine(0, y, 389, y);
    p.restore();
    sketch.open(floor);

    // Pillars hold up the hall.
    p.save();
    p.setPen(QPen(QColor(50, 44, 40), 0));
    p.setBrush(QColor(140, 132, 122));
    // Places pillars at x 152, 178, 204 and 230 in two rows. The blocked radius is 1 larger than
    // the drawn one.
    for (int x = 152; x < 240; x += 26) {
        for (const int y : {46, 90}) {
            p.drawEllipse(QPointF(x, y), 4, 4);
            QPainterPath pillar;
            pillar.addEllipse(QPointF(x, y), 5, 5);
            sketch.block(pillar);
        }
    }
    // Cells behind bars.
    p.setPen(QPen(QColor(82, 74, 66), 3));
    // The partitions split the room, 20 to 110, into three cells 30 wide. Their middles, 35, 65
    // and 95, are used for nooks further down.
    p.drawLine(QPointF(50, 130), QPointF(50, 172));
    p.drawLine(QPointF(80, 130), QPointF(80, 172));
    p.setPen(QPen(QColor(70, 70, 78), 0));
    for (double x = 21; x < 110; x += 3)
        p.drawLine(QPointF(x, 172), QPointF(x, 176));
    p.drawLine(QPointF(20, 174), QPointF(110, 174));
    p.restore();
    // The blocked strip covers the bars from top to bottom over the full width of the room.
    sketch.block(Rect({20, 171, 90, 5}));

    // The shrine of the fire god: altar, carpet and a pit of lava.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(118, 30, 30));
    // The carpet runs from just below the altar to the shrine's lower edge, 150 + 110 = 260. It is
    // paint only and stays walkable, and the post at (194, 186) stands on it.
    p.drawRect(QRectF(184, 178, 20, 82));
    p.setPen(QPen(QColor(40, 20, 18), 0));
    p.setBrush(QColor(90, 26, 26));
    p.drawRect(QRectF(180, 160, 28, 14));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 110));
    for (const int x : {184, 194, 204})
        p.drawEllipse(QPointF(x, 164), 1.5, 1.5);
    p.restore();
    sketch.block(Rect({180, 160, 28, 14}));
    // Lava is drawn by the water routine with fiery colours. The blob's shape comes from the
    // sketch's stream, ahead of the bones.
    DrawWater(sketch, Blob({248, 222}, 18, 14, 0.25, sketch.random()),
              {QColor(200, 64, 26), QColor(240, 138, 32), QColor(58, 42, 34), 2});
    sketch.addPost({194, 186});

    // Coffins line the catacomb.
    p.save();
    p.setPen(QPen(QColor(48, 30, 18), 0));
    for (const int x : {314, 330, 346, 362}) {
        p.setBrush(QColor(96, 62, 36));
        p.drawRect(QRectF(x - 4, 204, 8, 18));
        p.drawLine(QPointF(x - 4, 209), QPointF(x + 4, 209));
        // Blocks 1 more than the drawn coffin on all sides. The cast is there because braces do
        // not allow an int variable to narrow to double.
        sketch.block(Rect({double(x) - 5, 203, 10, 20}));
    }
    p.restore();

    p.save();
    for (const QRectF& room : rooms) {
        // Torches hang 34 apart along the top wall, starting 12 in from the left. The entry, 20 to
        // 90, gets two, at 32 and 66.
        for (double x = room.left() + 12; x < room.right() - 6; x += 34)
            Torch(p, QPointF(x, room.top() + 1));
    }
    p.restore();
    Bones(sketch, cells, 14);
    Bones(sketch, shrine, 10);
    Bones(sketch, catacomb, 8);
    DrawPortals(design, sketch, QColor(90, 84, 78));

    for (const QPointF post : {QPointF(338, 248), QPointF(362, 248), QPointF(56, 62), QPointF(212, 186)})
        sketch.addPost(post);
    for (const QPointF nook :
         {QPointF(244, 104), QPointF(296, 84), QPointF(364, 26), QPointF(35, 150), QPointF(65, 150), QPointF(95, 150),
          QPointF(156, 254), QPointF(274, 156), QPointF(312, 280)})
        sketch.addNook(nook);
}

void PaintCave(const MapDesign& design, Sketch& sketch)
{
    RandomStream& random = sketch.random();
    Bedrock(sketch, QColor(75, 59, 44));
    struct Chamber {
        QPointF Centre;
        double Rx;
        double Ry;
    };
    const Chamber chambers[] = {{{30, 108}, 24, 18},  {{80, 96}, 34, 26},  {{140, 110}, 32, 26},
                                {{196, 74}, 30, 22},  {{248, 56}, 26, 18}, {{282, 50}, 16, 14},
                                {{150, 156}, 34, 24}, {{90, 160}, 22, 16}, {{218, 130}, 22, 16}};
    // The tunnels run through the chambers' centres, or close to the centre for the one at (282,
    // 50), and are 20 wide. The cave therefore stays connected however the random outlines turn
    // out.
    const QList<QList<QPointF>> tunnels = {{{30, 108}, {80, 96}, {140, 110}, {196, 74}, {248, 56}, {290, 50}},
                                           {{140, 110}, {150, 156}, {90, 160}},
                                           {{140, 110}, {218, 130}}};
    QPainterPath floor;
    for (const Chamber& c : chambers)
        floor = floor.united(Blob(c.Centre, c.Rx, c.Ry, 0.25, random));
    for (const QList<QPointF>& tunnel : tunnels)
        floor = floor.united(Widened(SmoothCurve(tunnel), 20));

    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(52, 40, 30), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(122, 102, 80));
    p.drawPath(floor);
    p.setPen(Qt::NoPen);
    p.drawPath(floor);
    p.setClipPath(floor);
    p.setBrush(QColor(108, 90, 70));
    // Specks are thrown over a plain rectangle, and the clip drops those that land on rock.
    for (int i = 0; i < 260; ++i)
        p.drawEllipse(random.point(0, 300, 0, 200), 1, 1);
    p.restore();
    sketch.open(floor);

    DrawWater(sketch, Blob({160, 166}, 16, 9, 0.2, random),
              {QColor(30, 61, 90), QColor(46, 95, 134), QColor(98, 84, 66), 2});
    DrawPortals(design, sketch, QColor(90, 72, 54));

    // Crystals grow in the far chambers; stalagmites everywhere.
    p.save();
    for (const QPointF at : {QPointF(200, 62), QPointF(230, 138), QPointF(96, 168)}) {
        for (int i = 0; i < 3; ++i) {
            // Sets three crystals side by side at -4, 0 and 4, the middle one 3 lower. One
            // rectangle blocks the whole cluster.
            const QPointF c = at + QPointF(i * 4 - 4, (i % 2) * 3);
            QPolygonF crystal{c + QPointF(0, -6), c + QPointF(2.5, 0), c + QPointF(0, 3), c + QPointF(-2.5, 0)};
            p.setPen(QPen(QColor(40, 120, 140), 0));
            p.setBrush(QColor(95, 214, 224));
            p.drawPolygon(crystal);
            p.setPen(QPen(QColor(230, 250, 255), 0));
            p.drawLine(c + QPointF(0, -5), c + QPointF(-1, -1));
        }
        sketch.block(Rect({at.x() - 8, at.y() - 7, 16, 12}));
    }
    p.restore();
    for (int i = 0; i < 26; ++i) {
        const double r = random.real(2, 3.5);
        // Asks for 5 more than the stalagmite's own radius, so walkable ground remains around it.
        // A spike is blocked once drawn, which keeps later ones at a distance. When no spot turns
        // up the turn is simply lost, so 26 is an upper limit.
        if (const auto at = sketch.findWalkable(r + 5, floor.boundingRect())) {
            // Keeps the ground within 14 of the first two portals' arrival points clear. A
            // rejected spot also uses up its turn. value() gives a default entry for an index that
            // does not exist, so a design with fewer portals does not fail here.
            if (QLineF(*at, QPointF(design.Portals.value(0).Arrival)).length() < 14 ||
                QLineF(*at, QPointF(design.Portals.value(1).Arrival)).length() < 14)
                continue;
            p.save();
            p.setPen(QPen(QColor(60, 48, 36), 0));
            p.setBrush(QColor(154, 138, 116));
            p.drawEllipse(*at, r, r);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(186, 172, 150));
            p.drawEllipse(*at - QPointF(r / 3, r / 3), r / 3, r / 3);
            p.restore();
            QPainterPath spike;
            spike.addEllipse(*at, r + 1, r + 1);
            sketch.block(spike);
        }
    }
    for (const QPointF post : {QPointF(200, 84), QPointF(150, 144)})
        sketch.addPost(post);
    for (const QPointF nook :
         {QPointF(60, 86), QPointF(226, 124), QPointF(86, 164), QPointF(176, 150), QPointF(262, 48)})
        sketch.addNook(nook);
}

} // namespace mapview
