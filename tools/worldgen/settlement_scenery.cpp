// Places people built: the village, the castle and the graveyard.

#include "tools/worldgen/props.h"
#include "tools/worldgen/scenery.h"
#include "tools/worldgen/shapes.h"
#include "tools/worldgen/sketch.h"

#include <cmath>

namespace mapview {

namespace {

const QColor kDirt(183, 154, 106);
const QColor kDirtEdge(143, 116, 80);
const QColor kGreyRock(128, 124, 118);
const QColor kStone(150, 146, 138);
const WaterLook kPond{QColor(46, 104, 150), QColor(92, 150, 184), QColor(150, 134, 92), 3};

struct House {
    QRectF Body;
    QColor Roof;
    Qt::Edge Door;
};

// The four numbers are left, top, width and height, so the first house covers 226 to 254 across
// and 158 to 176 down. PaintVillage draws the table in order with no free() test, so a new entry
// has to be placed by hand clear of the roads, the pond and its neighbours.
const House kVillageHouses[] = {
    {{226, 158, 28, 18}, {160, 64, 44}, Qt::TopEdge},   {{138, 108, 24, 20}, {122, 74, 44}, Qt::BottomEdge},
    {{146, 178, 20, 26}, {150, 90, 50}, Qt::TopEdge},   {{232, 62, 22, 28}, {139, 90, 43}, Qt::LeftEdge},
    {{258, 188, 30, 20}, {170, 70, 50}, Qt::TopEdge},   {{98, 196, 26, 20}, {128, 52, 40}, Qt::RightEdge},
    {{288, 72, 24, 18}, {120, 80, 50}, Qt::BottomEdge}, {{56, 122, 22, 18}, {150, 96, 60}, Qt::BottomEdge},
    {{300, 150, 22, 26}, {140, 58, 40}, Qt::TopEdge},
};

// Repeats the top left corner at the end, because a fence follows a line of points and four
// corners alone would leave the left side open.
QList<QPointF> Ring(const QRectF& rect)
{
    return {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft(), rect.topLeft()};
}

// Takes a number from the sketch's random stream, so adding or dropping a call shifts the random
// choices that follow in the same picture. The 4 is the length of the list and has to change with
// it.
QColor Leaves(Sketch& sketch)
{
    static const QColor greens[] = {{63, 122, 46}, {74, 138, 52}, {53, 110, 42}, {86, 128, 50}};
    return greens[sketch.random().below(4)];
}

// Fills the area, draws the joints, then opens the area in the masks. Opening makes the whole
// rectangle walkable again, whatever was blocked in it before, so pave first and place walls,
// houses and wells afterwards.
void PavedArea(Sketch& sketch, const QRectF& area, const QColor& stone, double tile)
{
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(stone);
    p.drawRect(area);
    p.setPen(QPen(stone.darker(112), 0));
    // Starts one tile in, since the top edge needs no joint. For the castle yard (top 60, bottom
    // 460, tile 8) the lines run from 68 to 452.
    for (double y = area.top() + tile; y < area.bottom(); y += tile)
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    // Every other row shifted by half a tile, as stones are laid.
    for (double y = area.top(), row = 0; y < area.bottom(); y += tile, ++row) {
        // The counter shares the declaration of y and is therefore a double, hence the cast before
        // the remainder. With a left edge of 120 and tiles of 8, even rows have their first joint
        // at 128 and odd rows at 124; qMin keeps a last, partial row from running past the bottom
        // edge.
        for (double x = area.left() + (int(row) % 2 ? tile / 2 : tile); x < area.right(); x += tile)
            p.drawLine(QPointF(x, y), QPointF(x, qMin(y + tile, area.bottom())));
    }
    p.restore();
    QPainterPath path;
    path.addRect(area);
    sketch.open(path);
}

} // namespace

// Paints from the ground up: meadow, pond, fields, roads, square, houses, then trees. Later
// strokes cover earlier ones, so the order of the calls is also the order of the layers.
void PaintVillage(const MapDesign& design, Sketch& sketch)
{
    RandomStream& random = sketch.random();
    PaintMeadow(sketch, QColor(107, 154, 60), true);

    const QPointF pond(70, 66);
    DrawWater(sketch, Blob(pond, 40, 26, 0.25, random), kPond);
    // Seven clumps 0.9 radians apart reach 5.4 of the 6.28 in a full turn, so they go almost round
    // the pond. Their ellipse of 44 by 30 lies 4 outside the pond's nominal 40 by 26; the first
    // clump stands at (114, 66).
    for (int i = 0; i < 7; ++i)
        DrawReeds(sketch, pond + QPointF(44 * std::cos(i * 0.9), 30 * std::sin(i * 0.9)), 4);

    DrawField(sketch, {40, 228, 60, 40}, QColor(120, 88, 52), QColor(86, 134, 58));
    DrawField(sketch, {276, 228, 84, 46}, QColor(150, 120, 60), QColor(214, 190, 96));
    // The fence rectangles are the field rectangles grown by 3 on all sides: {40, 228, 60, 40}
    // becomes {37, 225, 66, 46}. Move a field and its fence together, and the nook that sits 3
    // beyond the fence as well.
    DrawFence(sketch, Ring({37, 225, 66, 46}));
    DrawFence(sketch, Ring({273, 225, 90, 52}));
    sketch.addNook({106, 226});
    sketch.addNook({366, 278});

    const QPointF square(195, 150);
    // All four roads begin at the centre of the square, and the cobbled disc painted afterwards
    // hides where they meet.
    DrawRoad(sketch, RoadOut(design, "west", {square, {150, 158}, {80, 170}}), 8, kDirt, kDirtEdge);
    DrawRoad(sketch, RoadOut(design, "east", {square, {260, 138}, {330, 122}}), 8, kDirt, kDirtEdge);
    DrawRoad(sketch, RoadOut(design, "north", {square, {205, 100}, {212, 50}}), 8, kDirt, kDirtEdge);
    DrawRoad(sketch, RoadOut(design, "south", {square, {180, 210}, {165, 255}}), 8, kDirt, kDirtEdge);

    // The square: cobbles laid in rings around the well.
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(130, 122, 104), 2));
    p.setBrush(QColor(168, 159, 140));
    p.drawEllipse(square, 28, 28);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(148, 138, 118), 1));
    // Gives rings at 10, 16 and 22; 28 is left out because the rim is already drawn there.
    for (int r = 10; r < 28; r += 6)
        p.drawEllipse(square, r, r);
    p.restore();
    // The radius is 29 because the rim's pen is 2 wide and reaches 1 beyond the drawn 28. The
    // plaza is opened before the well is drawn, since opening it later would wipe out anything
    // blocked inside.
    QPainterPath plaza;
    plaza.addEllipse(square, 29, 29);
    sketch.open(plaza);
    DrawWell(sketch, square);
    sketch.addNook(square + QPointF(12, 12));

    for (const House& house : kVillageHouses)
        DrawHouse(sketch, house.Body, house.Roof, house.Door);
    DrawPortals(design, sketch, kGreyRock);

    // Guards watch the road to the castle and the square.
    sketch.addPost({204, 72});
    sketch.addPost({224, 40});
    sketch.addPost({172, 132});

    // Leaves is called inside the callback, so the colour is picked anew for each tree and not
    // once for the whole pass.
    Scatter(sketch, 70, {0, 0, 389, 301}, 6, 10,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, Leaves(sketch)); });
    Scatter(sketch, 30, {0, 0, 389, 301}, 3, 4.5,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, QColor(72, 120, 50)); });
}

// The order matters here: the moat goes in before the road that crosses it, the yard is paved
// before the buildings that stand on it, and the walls and towers come after both so that they
// cover the edge of the paving.
void PaintCastle(const MapDesign& design, Sketch& sketch)
{
    RandomStream& random = sketch.random();
    PaintMeadow(sketch, QColor(104, 150, 62), true);
    const QColor slate(64, 82, 124);
    const QColor tiles(128, 62, 50);
    const QColor paving(196, 188, 170);
    const QColor pavingEdge(150, 142, 128);

    // Fields and an orchard on the lands east of the castle.
    DrawField(sketch, {600, 80, 90, 110}, QColor(150, 120, 60), QColor(214, 190, 96));
    DrawField(sketch, {600, 230, 86, 50}, QColor(120, 88, 52), QColor(96, 70, 42));
    DrawFence(sketch, Ring({597, 77, 96, 116}));
    // Ten rows of seven trees, 26 apart, shifted by up to 2 in each direction so the grid does not
    // look ruled. The grid takes no account of the lane, which is painted afterwards and runs over
    // the trees in its way.
    for (int y = 340; y < 590; y += 26) {
        for (int x = 604; x < 780; x += 26) {
            const QPointF at = QPointF(x, y) + random.point(-2, 2, -2, 2);
            DrawTree(sketch, at, 8, QColor(88, 140, 52));
            QPainter& p = sketch.painter();
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(196, 40, 36));
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(at + random.point(-5, 5, -5, 5), 1.2, 1.2);
            p.restore();
        }
    }
    // The lane from the village comes in at the south gate, through the
    // orchard, and goes on east to the mountains.
    DrawRoad(sketch, RoadOut(design, "south", {{560, 296}, {604, 318}, {622, 420}, {618, 520}}), 8, kDirt, kDirtEdge);
    // Starts at (604, 318), a point the south lane also passes through, so the two form a fork.
    // Move both points together.
    DrawRoad(sketch, RoadOut(design, "east", {{604, 318}, {700, 324}, {750, 330}}), 8, kDirt, kDirtEdge);
    sketch.addNook({592, 580});

    // Moat, then the road over the drawbridge into the courtyard. The gate
    // faces west, so that the way in lies in the part of the map the viewer
    // shows.
    QPainterPath outer;
    // Subtracting the inner rectangle leaves a band 24 wide, from 82 to 106 on the west side. The
    // yard begins at 120, which leaves a strip of bank between the water and the wall.
    outer.addRoundedRect(QRectF(82, 22, 476, 476), 40, 40);
    QPainterPath inner;
    inner.addRect(QRectF(106, 46, 428, 428));
    DrawWater(sketch, outer.subtracted(inner), {QColor(44, 88, 112), QColor(76, 124, 140), QColor(120, 112, 78), 3});
    // Drawn after the moat so that it lies over the water; the bridge that follows is placed at x
    // 92, within the western band.
    DrawRoad(sketch, RoadOut(design, "west", {{116, 260}, {70, 260}, {44, 236}, {30, 200}}), 10, kDirt, kDirtEdge);
    DrawBridge(sketch, {92, 260}, 42, 22, 0);

    const QRectF yard(120, 60, 400, 400);
    PavedArea(sketch, yard, QColor(163, 154, 136), 8);
    DrawRoad(sketch, {{124, 260}, {220, 262}, {300, 256}, {360, 244}}, 9, paving, pavingEdge);
    DrawRoad(sketch, {{196, 261}, {226, 238}, {232, 216}}, 7, paving, pavingEdge);

    DrawHouse(sketch, {280, 136, 160, 104}, slate, Qt::BottomEdge);
    // These are the corners of the keep above: 280 + 160 = 440 and 136 + 104 = 240. They do not
    // follow the house if it is moved.
    for (const QPointF corner : {QPointF(280, 136), QPointF(440, 136), QPointF(280, 240), QPointF(440, 240)})
        DrawTower(sketch, corner, 12, kStone, slate);
    DrawHouse(sketch, {146, 86, 80, 30}, tiles, Qt::BottomEdge);
    DrawHouse(sketch, {150, 396, 90, 34}, QColor(120, 84, 50), Qt::TopEdge);
    DrawHouse(sketch, {466, 84, 40, 60}, QColor(70, 70, 90), Qt::LeftEdge);
    DrawHouse(sketch, {440, 380, 50, 40}, QColor(90, 60, 40), Qt::LeftEdge);
    DrawWell(sketch, {250, 340});

    // The training yard: trodden sand and straw dummies.
    const QRectF training(290, 384, 110, 54);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(150, 126, 86), 1));
    p.setBrush(QColor(196, 170, 120));
    p.drawRoundedRect(training, 8, 8);
    for (const QPointF dummy : {QPointF(312, 402), QPointF(342, 402), QPointF(372, 402)}) {
        // Pen and brush are set again on each pass, because the head drawn last leaves its own pen
        // behind.
        p.setPen(QPen(QColor(110, 80, 40), 2));
        p.drawLine(dummy - QPointF(5, 0), dummy + QPointF(5, 0));
        p.setPen(QPen(QColor(90, 70, 40), 1));
        p.setBrush(QColor(222, 196, 110));
        p.drawEllipse(dummy, 3, 3);
    }
    p.restore();
    QPainterPath trainingArea;
    trainingArea.addRect(training);
    // Only occupied, neither opened nor blocked: the paving already made the ground walkable, and
    // figures may go on crossing the sand.
    sketch.occupy(trainingArea);
    for (const QPointF at : {QPointF(476, 250), QPointF(490, 290), QPointF(472, 330)})
        DrawTree(sketch, at, 9, Leaves(sketch));

    const double wall = 14;
    DrawWall(sketch, {120, 60}, {520, 60}, wall, kStone);
    DrawWall(sketch, {120, 460}, {520, 460}, wall, kStone);
    DrawWall(sketch, {520, 60}, {520, 460}, wall, kStone);
    // The west wall comes in two pieces, leaving a gate from 236 to 284. Its middle, 260, is the
    // line of the road, the bridge and the paved path, so they have to move as one. The two small
    // towers below stand over the wall ends.
    DrawWall(sketch, {120, 60}, {120, 236}, wall, kStone);
    DrawWall(sketch, {120, 284}, {120, 460}, wall, kStone);
    for (const QPointF corner : {QPointF(120, 60), QPointF(520, 60), QPointF(120, 460), QPointF(520, 460)})
        DrawTower(sketch, corner, 26, kStone, slate);
    DrawTower(sketch, {120, 232}, 14, kStone, tiles);
    DrawTower(sketch, {120, 288}, 14, kStone, tiles);

    DrawPortals(design, sketch, kGreyRock);
    // The first two posts stand just inside the gate, 14 to either side of its middle line at 260;
    // the third is outside the moat.
    for (const QPointF post : {QPointF(138, 246), QPointF(138, 274), QPointF(66, 246), QPointF(214, 214),
                               QPointF(250, 214), QPointF(360, 256), QPointF(150, 440), QPointF(500, 80)})
        sketch.addPost(post);
    sketch.addNook({496, 436});
    sketch.addNook({146, 446});

    // Two passes for the strip south of the castle and the eastern edge come before the passes
    // over the whole 800 by 600 map, so those two areas end up more thickly wooded.
    Scatter(sketch, 100, {0, 500, 600, 100}, 8, 13,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, Leaves(sketch)); });
    Scatter(sketch, 80, {700, 0, 100, 330}, 7, 12,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, Leaves(sketch)); });
    Scatter(sketch, 90, {0, 0, 800, 600}, 6, 11,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, Leaves(sketch)); });
    Scatter(sketch, 30, {0, 0, 800, 600}, 4, 7, [&](QPointF at, double r) { DrawRock(sketch, at, r, kGreyRock); });
}

// Paths, mausoleum, chapel, walls and portals all come before the graves, because the grave loop
// asks the occupied mask where there is room left.
void PaintGraveyard(const MapDesign& design, Sketch& sketch)
{
    PaintMeadow(sketch, QColor(86, 104, 64), false);
    const QColor gravel(154, 148, 136);
    const QColor gravelEdge(111, 106, 96);
    const QColor wallStone(126, 122, 114);

    DrawRoad(sketch, RoadOut(design, "east", {{110, 150}, {220, 150}, {330, 150}}), 7, gravel, gravelEdge);
    DrawRoad(sketch, RoadOut(design, "south", {{200, 150}, {200, 250}}), 7, gravel, gravelEdge);
    // Ends at (92, 90), centred below the mausoleum, whose lower edge is at 86.
    DrawRoad(sketch, {{110, 150}, {96, 120}, {92, 90}}, 6, gravel, gravelEdge);

    // The mausoleum over the stairs to the catacombs.
    const QRectF crypt(72, 46, 40, 40);
    QPainter& p = sketch.painter();
    p.save();
    p.setPen(QPen(QColor(80, 78, 74), 1));
    p.setBrush(QColor(140, 136, 128));
    p.drawRect(crypt);
    p.setBrush(QColor(170, 166, 158));
    // Moves each pillar 12 percent of the way from its corner to the centre: the one at (72, 46)
    // is drawn at (74.4, 48.4).
    for (const QPointF c : {crypt.topLeft(), crypt.topRight(), crypt.bottomLeft(), crypt.bottomRight()})
        p.drawEllipse(c + (crypt.center() - c) * 0.12, 3, 3);
    p.restore();
    // Although drawn as a building, the floor is opened, so that the stairs can be reached.
    QPainterPath floor;
    floor.addRect(crypt);
    sketch.open(floor);

    DrawHouse(sketch, {236, 62, 40, 56}, QColor(62, 62, 80), Qt::BottomEdge);
    p.save();
    p.setPen(QPen(QColor(214, 180, 80), 2));
    // x 256 is the middle of the chapel, 236 + 40 / 2.
    p.drawLine(QPointF(256, 66), QPointF(256, 80));
    p.drawLine(QPointF(251, 71), QPointF(261, 71));
    p.restore();

    const double wall = 7;
    DrawWall(sketch, {60, 40}, {330, 40}, wall, wallStone);
    DrawWall(sketch, {60, 40}, {60, 250}, wall, wallStone);
    // The gaps in the south wall (188 to 212) and the east wall (138 to 162) are 24 wide and
    // centred on the gravel paths at x 200 and y 150.
    DrawWall(sketch, {60, 250}, {188, 250}, wall, wallStone);
    DrawWall(sketch, {212, 250}, {330, 250}, wall, wallStone);
    DrawWall(sketch, {330, 40}, {330, 138}, wall, wallStone);
    DrawWall(sketch, {330, 162}, {330, 250}, wall, wallStone);
    DrawPortals(design, sketch, kGreyRock);

    // Rows of graves between the paths, with a gap here and there.
    RandomStream& random = sketch.random();
    for (const int y : {84, 106, 128, 178, 200, 222}) {
        for (int x = 120; x < 320; x += 15) {
            const QPointF at(x + random.real(-1, 1), y);
            // Tests the stone and also the ground 8 below it. For the row at 84 the two tests
            // cover 78 to 97, clear of the next row, whose test starts at 100. The chance is drawn
            // only where both spots are free, so moving a path or a wall also changes the random
            // picks after it.
            if (sketch.free(at, 6) && sketch.free(at + QPointF(0, 8), 5) && random.chance(82))
                DrawTombstone(sketch, at, random.chance(35));
        }
    }
    for (const QPointF post : {QPointF(80, 92), QPointF(104, 92), QPointF(318, 150)})
        sketch.addPost(post);
    for (const QPointF nook : {QPointF(70, 240), QPointF(320, 50), QPointF(112, 140)})
        sketch.addNook(nook);

    Scatter(sketch, 14, {0, 0, 389, 301}, 7, 11, [&](QPointF at, double r) { DrawDeadTree(sketch, at, r); });
    Scatter(sketch, 60, {0, 0, 389, 301}, 6, 9,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, QColor(52, 74, 46)); });
    Scatter(sketch, 20, {0, 0, 389, 301}, 3, 4,
            [&](QPointF at, double r) { DrawTree(sketch, at, r, QColor(64, 84, 50)); });
}

} // namespace mapview
