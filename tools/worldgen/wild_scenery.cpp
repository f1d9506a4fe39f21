// Lands without towns: forest, swamp, lake, snowfield and the island.

#include "tools/worldgen/props.h"
#include "tools/worldgen/scenery.h"
#include "tools/worldgen/shapes.h"
#include "tools/worldgen/sketch.h"

#include <QTransform>

#include <cmath>
#include <numbers>

namespace mapview {

namespace {

const QColor kPath(150, 122, 80);
const QColor kPathEdge(104, 84, 56);
const QColor kGreyRock(120, 116, 110);
const WaterLook kStream{QColor(40, 92, 132), QColor(84, 140, 170), QColor(112, 100, 70), 2.5};

QColor ForestGreen(Sketch& sketch)
{
    // The bound passed to below() must equal the number of colours here: a smaller one leaves the
    // last colours unused, a larger one reads past the end of the table.
    static const QColor greens[] = {{44, 98, 40}, {56, 112, 44}, {38, 86, 36}, {70, 118, 48}};
    return greens[sketch.random().below(4)];
}

QPainterPath Disc(QPointF centre, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

// A patch of lighter ground that keeps trees away.
void Clearing(Sketch& sketch, QPointF centre, double rx, double ry, const QColor& grass)
{
    const QPainterPath area = Blob(centre, rx, ry, 0.2, sketch.random());
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(grass);
    p.drawPath(area);
    // The tufts below start from points in the bounding rectangle of the patch, so without this
    // clip those in the corners would be drawn outside its wavy edge. It is set after the fill and
    // dropped by restore().
    p.setClipPath(area);
    p.setPen(QPen(grass.darker(130), 1));
    RandomStream& random = sketch.random();
    // The number of tufts follows the size of the patch: 46 by 34 gives 1564 / 12, so 130 tufts,
    // each two strokes from one foot.
    for (int i = 0; i < int(rx * ry / 12); ++i) {
        const QPointF at = centre + random.point(-rx, rx, -ry, ry);
        p.drawLine(at, at + QPointF(-1, -3));
        p.drawLine(at, at + QPointF(1, -3));
    }
    p.restore();
    sketch.occupy(area);
}

QPointF Around(QPointF centre, double rx, double ry, double angle)
{
    // The angle is in radians and y grows downwards: 0 gives the point rx to the right of the
    // centre, pi / 2 the point ry below it.
    return centre + QPointF(rx * std::cos(angle), ry * std::sin(angle));
}

} // namespace

void PaintForest(const MapDesign& design, Sketch& sketch)
{
    // A reference to the sketch's own stream, which Clearing and ForestGreen draw from too. An
    // extra draw anywhere changes what comes after it in this land.
    RandomStream& random = sketch.random();
    const QColor floor(63, 107, 46);
    PaintMeadow(sketch, floor, false);
    sketch.dots({QColor(176, 58, 46), QColor(230, 226, 210)}, 50, 1.1);

    const QPointF glade(210, 150);
    Clearing(sketch, glade, 46, 34, QColor(92, 140, 60));
    Clearing(sketch, {296, 212}, 30, 22, QColor(86, 132, 56));
    Clearing(sketch, {58, 244}, 32, 24, QColor(86, 132, 56));
    Clearing(sketch, {236, 46}, 28, 20, QColor(92, 140, 60));
    Clearing(sketch, {60, 60}, 26, 22, QColor(86, 132, 56));

    // The curve runs from y = -10 to y = 311 on a picture 301 high, so its ends fall outside and
    // the stream seems to flow on past both edges.
    DrawWater(sketch, Widened(SmoothCurve({{120, -10}, {140, 80}, {112, 160}, {150, 230}, {130, 311}}), 12), kStream);
    // The names given to RoadOut are portal names from this map's row in the world plan, so
    // renaming a portal there means renaming it here.
    DrawRoad(sketch, RoadOut(design, "west", {glade, {160, 148}, {112, 156}, {70, 154}}), 7, kPath, kPathEdge);
    DrawRoad(sketch, RoadOut(design, "south", {glade, {262, 196}, {296, 240}}), 7, kPath, kPathEdge);
    DrawRoad(sketch, RoadOut(design, "cave", {glade, {262, 110}, {312, 84}}), 6, kPath, kPathEdge);
    // Comes after the stream and the west path because it lies on top of both where they cross:
    // the path passes (112, 156) and the stream (112, 160).
    DrawBridge(sketch, {113, 156}, 26, 11, 2);
    DrawPortals(design, sketch, kGreyRock);
    for (int i = 0; i < 6; ++i)
        DrawRock(sketch, QPointF(308 + i * 10, 22 + (i % 2) * 6), random.real(6, 9), kGreyRock);

    // The first two posts stand 12 pixels to either side of the cave's arrival point (334, 64),
    // the other two on either side of the bridge. They are plain numbers, so they do not follow a
    // portal moved in the plan.
    sketch.addPost({322, 64});
    sketch.addPost({346, 64});
    sketch.addPost({100, 148});
    sketch.addPost({128, 166});
    for (const QPointF nook :
         {QPointF(250, 130), QPointF(316, 222), QPointF(44, 252), QPointF(248, 38), QPointF(52, 54)})
        sketch.addNook(nook);

    // Repeats the size in the map's design, 389 by 301, instead of reading it, so both must change
    // together.
    const QRectF all(0, 0, 389, 301);
    // The choice of tree and its green come from the same stream as everything else, and a pine
    // skips the draw in ForestGreen, so changing the share of pines also changes the trees that
    // follow.
    Scatter(sketch, 260, all, 8, 13, [&](QPointF at, double r) {
        if (random.chance(30))
            DrawPine(sketch, at, r, false);
        else
            DrawTree(sketch, at, r, ForestGreen(sketch));
    });
    Scatter(sketch, 120, all, 4, 6, [&](QPointF at, double r) { DrawTree(sketch, at, r, QColor(60, 110, 44)); });
}

void PaintSwamp(const MapDesign& design, Sketch& sketch)
{
    RandomStream& random = sketch.random();
    PaintMeadow(sketch, QColor(93, 107, 58), false);
    const WaterLook bog{QColor(52, 64, 40), QColor(82, 96, 56), QColor(74, 70, 46), 3};

    // This walk begins at (338, 200), the arrival point of the east portal, and so joins both
    // exits by itself. It is laid before the pools because their places are searched for
    // afterwards.
    DrawBoardwalk(sketch, RoadOut(design, "north", {{338, 200}, {260, 172}, {200, 132}, {140, 80}}), 7);
    // Only a short branch: (300, 190) lies close to the first walk's stretch from (338, 200) to
    // (260, 172).
    DrawBoardwalk(sketch, RoadOut(design, "east", {{300, 190}}), 7);
    // A dry hump in the middle where the walk rests.
    sketch.addPost({200, 132});

    const QRectF all(0, 0, 360, 280);
    for (int i = 0; i < 16; ++i) {
        const double rx = random.real(14, 36);
        // Asks for 8 pixels more than the pool's half-width because the reeds stand at rx + 5 and
        // the nook at rx + 8. Where no place is found the pool is skipped with all that belongs to
        // it, so sixteen is an upper limit.
        if (const auto at = sketch.findFree(rx + 8, all)) {
            const QPainterPath pool = Blob(*at, rx, rx * random.real(0.6, 0.9), 0.3, random);
            DrawWater(sketch, pool, bog);
            QPainter& p = sketch.painter();
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(74, 120, 52));
            for (int k = 0; k < int(rx / 4); ++k) {
                const QPointF spread = random.point(-rx, rx, -rx, rx);
                // Squeezes the square spread towards the middle so that the pads stay on the
                // water: with rx = 20 they lie at most 12 pixels sideways and 8 up or down, while
                // the flattest pool has a half-height of 12.
                const QPointF pad = *at + QPointF(spread.x() * 0.6, spread.y() * 0.4);
                p.drawEllipse(pad, 2, 1.6);
            }
            p.restore();
            // One random angle places the whole group: reeds at a, a + 0.7 and a + 1.4, and the
            // nook at a + 3.3, at least 1.9 radians from each of them.
            const double a = random.real(0, 2 * std::numbers::pi);
            for (int k = 0; k < 3; ++k)
                DrawReeds(sketch, Around(*at, rx + 5, rx * 0.8 + 5, a + k * 0.7), 4);
            sketch.addNook(Around(*at, rx + 8, rx * 0.8 + 8, a + 3.3));
        }
    }
    Scatter(sketch, 18, all, 7, 11, [&](QPointF at, double r) { DrawDeadTree(sketch, at, r); });
    Scatter(sketch, 30, all, 4, 6, [&](QPointF at, double r) { DrawReeds(sketch, at, r); });
    Scatter(sketch, 26, all, 5, 8, [&](QPointF at, double r) { DrawTree(sketch, at, r, QColor(74, 90, 46)); });
    DrawPortals(design, sketch, kGreyRock);

    // Mist lies over the bog.
    if (sketch.smooth())
        sketch.patches(QColor(220, 226, 210, 40), 10, 30, 60);
}

void PaintLake(const MapDesign& design, Sketch& sketch)
{
    RandomStream& random = sketch.random();
    PaintMeadow(sketch, QColor(116, 160, 70), true);
    const QPointF middle(222, 190);
    const WaterLook lake{QColor(45, 110, 163), QColor(95, 163, 207), QColor(217, 197, 143), 6};
    const QPainterPath water = Blob(middle, 132, 82, 0.16, random, 18);
    DrawWater(sketch, water, lake);

    // An island of sand and grass with one tree.
    const QPointF isle(262, 196);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(lake.Shore);
    p.drawPath(Blob(isle, 22, 15, 0.15, random));
    p.setBrush(QColor(116, 160, 70));
    p.drawEllipse(isle, 14, 9);
    p.restore();
    // The isle lies within the lake, so its ground has to be opened again after DrawWater. The
    // disc is a little smaller than the sand, 20 by 13 against 22 by 15.
    sketch.open(Disc(isle, 20, 13));
    DrawTree(sketch, isle + QPointF(4, -2), 7, QColor(70, 130, 50));
    sketch.addNook(isle + QPointF(-10, 4));

    // Starts at the right wall of the hut (12 + 28 = 40), the side named in DrawHouse below.
    DrawRoad(sketch, RoadOut(design, "north", {{40, 196}, {58, 150}, {54, 80}}), 7, kPath, kPathEdge);
    DrawRoad(sketch, RoadOut(design, "east", {{60, 60}, {150, 52}, {260, 58}, {330, 64}}), 6, kPath, kPathEdge);

    // The fisherman's hut, his pier and his boats.
    DrawHouse(sketch, {12, 188, 28, 22}, QColor(122, 90, 60), Qt::RightEdge);
    // Runs from x = 70 to 118, while the lake's outline begins at about 222 - 132 = 90, so the
    // pier stands on the shore and reaches over the water.
    const QRectF pier(70, 204, 48, 8);
    DrawPier(sketch, pier);
    DrawBoat(sketch, {126, 222}, 20);
    DrawBoat(sketch, {104, 234}, -10);
    sketch.addNook(pier.topRight() + QPointF(-3, 4));
    sketch.addNook({20, 220});

    for (int i = 0; i < 18; ++i) {
        const double a = random.real(0, 2 * std::numbers::pi);
        // The ring is 10 pixels outside the lake's half-axes, 132 by 82. These spots are not
        // searched for, so each is tested and dropped if it is taken.
        const QPointF at = Around(middle, 142, 92, a);
        if (sketch.free(at, 3))
            DrawReeds(sketch, at, 4);
    }
    DrawPortals(design, sketch, kGreyRock);
    const QRectF all(0, 0, 389, 301);
    Scatter(sketch, 12, {320, 0, 69, 120}, 5, 9, [&](QPointF at, double r) { DrawRock(sketch, at, r, kGreyRock); });
    Scatter(sketch, 60, all, 6, 10, [&](QPointF at, double r) { DrawTree(sketch, at, r, ForestGreen(sketch)); });
    Scatter(sketch, 20, all, 3, 4.5, [&](QPointF at, double r) { DrawTree(sketch, at, r, QColor(82, 132, 56)); });
}

void PaintSnowfield(const MapDesign& design, Sketch& sketch)
{
    RandomStream& random = sketch.random();
    // The counts below are whole-number divisions of this area: 128000 gives 32 darker patches, 25
    // lighter ones and 256 dots.
    const int area = 400 * 320;
    sketch.fillGround(QColor(232, 238, 244));
    sketch.patches(QColor(214, 224, 236, 150), area / 4000, 20, 50);
    sketch.patches(QColor(246, 249, 252, 150), area / 5000, 16, 40);
    sketch.dots({QColor(200, 212, 226), QColor(250, 252, 255)}, area / 500, 0.8);

    // Mountains close the land to the north and east.
    const QColor mountain(118, 126, 138);
    for (int x = -10; x < 420; x += 16) {
        // The radius has its own statement because C++ does not fix the order in which call
        // arguments are evaluated. With both draws inside the call, another compiler could swap
        // them and paint different mountains from the same seed.
        const double rock = random.real(13, 20); // drawn first, as the world was made
        DrawRock(sketch, QPointF(x, random.real(2, 26)), rock, mountain, true);
    }
    for (int y = 40; y < 330; y += 16) {
        const double rock = random.real(12, 18);
        DrawRock(sketch, QPointF(random.real(376, 396), y), rock, mountain, true);
    }

    const WaterLook ice{QColor(169, 203, 224), QColor(207, 228, 240), QColor(250, 252, 255), 4};
    const QPointF pond(262, 206);
    DrawWater(sketch, Blob(pond, 58, 38, 0.2, random), ice);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(130, 168, 196), 1));
    for (int i = 0; i < 6; ++i) {
        QPointF at = pond + random.point(-30, 30, -18, 18);
        // Each stroke starts where the last one ended, which makes one jagged crack of three
        // pieces.
        for (int k = 0; k < 3; ++k) {
            const QPointF next = at + random.point(-10, 10, -8, 8);
            p.drawLine(at, next);
            at = next;
        }
    }
    p.restore();

    const QColor trodden(200, 210, 222);
    // Begins at the south portal's arrival point (120, 276) and passes (130, 230) and (104, 160),
    // the points where the paths below branch off.
    DrawRoad(sketch, RoadOut(design, "cave", {{120, 276}, {130, 230}, {104, 160}, {66, 116}}), 7, trodden,
             QColor(184, 196, 210));
    DrawRoad(sketch, RoadOut(design, "south", {{130, 230}, {124, 256}}), 7, trodden, QColor(184, 196, 210));
    // The pass down to the castle's lands leaves at the west edge.
    DrawRoad(sketch, RoadOut(design, "west", {{130, 230}, {84, 196}, {50, 182}}), 7, trodden, QColor(184, 196, 210));
    // Leads to no portal, hence no RoadOut: it ends just below the house, whose bottom wall is at
    // 118 + 24 = 142.
    DrawRoad(sketch, {{104, 160}, {150, 150}, {180, 146}}, 5, trodden, QColor(184, 196, 210));
    DrawHouse(sketch, {170, 118, 32, 24}, QColor(214, 222, 232), Qt::BottomEdge);
    DrawPortals(design, sketch, QColor(104, 110, 120));
    sketch.addPost({34, 96});
    sketch.addPost({62, 96});
    for (const QPointF nook : {QPointF(210, 130), QPointF(320, 250), QPointF(24, 300)})
        sketch.addNook(nook);

    const QRectF all(0, 0, 400, 320);
    Scatter(sketch, 110, all, 7, 11, [&](QPointF at, double r) { DrawPine(sketch, at, r, true); });
    Scatter(sketch, 18, all, 5, 9, [&](QPointF at, double r) { DrawRock(sketch, at, r, mountain, true); });
}

void PaintIsland(const MapDesign& design, Sketch& sketch)
{
    // The island's design has no portals, so there are no roads or exits to draw from it.
    Q_UNUSED(design);
    RandomStream& random = sketch.random();
    const QRectF all(0, 0, 389, 301);
    sketch.fillGround(QColor(38, 106, 152));
    sketch.patches(QColor(30, 88, 134, 120), 14, 30, 60);
    sketch.patches(QColor(60, 130, 170, 100), 10, 20, 40);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(120, 176, 206), 1));
    for (int i = 0; i < 160; ++i) {
        const QPointF at = random.point(0, 389, 0, 301);
        // Qt counts arc angles in sixteenths of a degree: the arc starts at 30 degrees and spans
        // 120, the top of a flat ellipse, which reads as a wave crest.
        p.drawArc(QRectF(at, QSizeF(8, 4)), 30 * 16, 120 * 16);
    }
    p.restore();

    // Beach and inland: the same outline, the green part drawn smaller.
    const QPointF middle(196, 150);
    const QPainterPath island = Blob(middle, 150, 108, 0.22, random, 16);
    QTransform inland;
    // The calls apply to a point in reverse order: move the middle to the origin, scale, move
    // back. Scaling alone would pull the green towards the top left corner. A shore point at (346,
    // 150) lands on (319, 150), leaving 27 pixels of beach.
    inland.translate(middle.x(), middle.y());
    inland.scale(0.82, 0.78);
    inland.translate(-middle.x(), -middle.y());
    QPainterPath sea;
    sea.addRect(all);
    sketch.block(sea.subtracted(island));
    p.save();
    // The pen is centred on the outline, so 4 of its 8 pixels lie over the sea and 4 over the
    // sand.
    p.setPen(QPen(QColor(120, 190, 214), 8));
    p.setBrush(QColor(226, 206, 150));
    p.drawPath(island);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(88, 150, 62));
    p.drawPath(inland.map(island));
    p.restore();
    sketch.occupy(sea.subtracted(island));

    // A lagoon, a hut with a fire, and the wreck that brought the orcs here.
    DrawWater(sketch, Blob({230, 120}, 24, 16, 0.2, random),
              {QColor(40, 130, 160), QColor(90, 180, 200), QColor(226, 206, 150), 3});
    DrawHouse(sketch, {140, 130, 30, 22}, QColor(190, 160, 90), Qt::BottomEdge);
    p.save();
    p.setPen(QPen(QColor(110, 100, 90), 1.5));
    p.setBrush(QColor(40, 30, 24));
    // Three discs on one centre, painted from the largest to the smallest so that each leaves a
    // ring of the one before in view.
    p.drawEllipse(QPointF(156, 172), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 140, 40));
    p.drawEllipse(QPointF(156, 172), 2.5, 2.5);
    p.setBrush(QColor(255, 220, 90));
    p.drawEllipse(QPointF(156, 172), 1.2, 1.2);
    p.restore();
    sketch.block(Disc({156, 172}, 5, 5));
    sketch.addPost({146, 160});
    sketch.addPost({168, 180});

    const QPointF wreck(300, 228);
    QTransform t;
    // The hull is built around (0, 0), then turned and moved to the wreck's place; its right tip
    // (30, 0) ends near (326, 214).
    t.translate(wreck.x(), wreck.y());
    t.rotate(-28);
    QPainterPath hull;
    hull.moveTo(-30, 0);
    hull.cubicTo(-20, -13, 20, -13, 30, 0);
    hull.cubicTo(20, 13, -20, 13, -30, 0);
    p.save();
    p.setTransform(t);
    p.setPen(QPen(QColor(60, 36, 18), 1.5));
    p.setBrush(QColor(110, 72, 38));
    p.drawPath(hull);
    p.setPen(QPen(QColor(80, 52, 26), 1));
    for (int x = -22; x <= 22; x += 5)
        p.drawLine(QPointF(x, -8), QPointF(x, 8));
    p.setPen(QPen(QColor(70, 44, 22), 3));
    p.drawLine(QPointF(-6, 0), QPointF(26, -16));
    p.restore();
    // The painter's transform does not change the path itself, so the hull is mapped here to block
    // the ground where it was drawn.
    sketch.block(t.map(hull));
    sketch.addNook(wreck + QPointF(-24, 22));

    // Where the treasure lies.
    const QPointF mark(100, 200);
    p.save();
    p.setPen(QPen(QColor(190, 30, 30), 2));
    p.drawLine(mark + QPointF(-4, -4), mark + QPointF(4, 4));
    p.drawLine(mark + QPointF(-4, 4), mark + QPointF(4, -4));
    p.restore();
    // Occupied but not blocked, unlike the fire and the wreck, since a nook is placed on this very
    // spot.
    sketch.occupy(Disc(mark, 6, 6));
    sketch.addNook(mark);
    sketch.addNook({232, 140});

    Scatter(sketch, 120, all, 7, 10, [&](QPointF at, double r) {
        // Tests only the tree's centre. A spot on the green gets no palm, so fewer than 120 may
        // appear; the next call makes the opposite test.
        if (!inland.map(island).contains(at))
            DrawPalm(sketch, at, r);
    });
    Scatter(sketch, 90, all, 6, 11, [&](QPointF at, double r) {
        if (inland.map(island).contains(at))
            DrawTree(sketch, at, r, ForestGreen(sketch));
    });
    Scatter(sketch, 12, all, 4, 7, [&](QPointF at, double r) { DrawRock(sketch, at, r, kGreyRock); });
}

} // namespace mapview
