/*
 * Picks the painter for a map's kind of land and holds the steps those painters can share: finding
 * an exit, leading a road to it, drawing what marks it, laying grass and strewing things about.
 * Everything goes onto the one Sketch passed along, whose random stream is shared too, so the
 * order of calls affects the result.
 */
#include "tools/worldgen/scenery.h"

#include "tools/worldgen/props.h"
#include "tools/worldgen/sketch.h"

namespace mapview {

void PaintScenery(const MapDesign& design, Sketch& sketch)
{
    switch (design.Land) {
    case Scenery::Village:
        PaintVillage(design, sketch);
        break;
    case Scenery::Forest:
        PaintForest(design, sketch);
        break;
    case Scenery::Castle:
        PaintCastle(design, sketch);
        break;
    case Scenery::Dungeon:
        PaintDungeon(design, sketch);
        break;
    case Scenery::Swamp:
        PaintSwamp(design, sketch);
        break;
    case Scenery::Lake:
        PaintLake(design, sketch);
        break;
    case Scenery::Snowfield:
        PaintSnowfield(design, sketch);
        break;
    case Scenery::Cave:
        PaintCave(design, sketch);
        break;
    case Scenery::Island:
        PaintIsland(design, sketch);
        break;
    case Scenery::Graveyard:
        PaintGraveyard(design, sketch);
        break;
    }
}

// The first match wins. The result refers into the design, so it must not outlive it.
const Portal& PortalNamed(const MapDesign& design, const QString& name)
{
    for (const Portal& portal : design.Portals) {
        if (portal.Name == name)
            return portal;
    }
    // An unknown name yields a default Portal rather than a failure, and callers get no other sign
    // of the miss.
    static const Portal nowhere;
    return nowhere;
}

// The points are added to a copy of from, so the caller's list stays as it was. With arrival (30,
// 100) and exit (10, 100), a road goes on to (-30, 100), twice the last step past the exit.
QList<QPointF> RoadOut(const MapDesign& design, const QString& name, QList<QPointF> from)
{
    const Portal& portal = PortalNamed(design, name);
    const QPointF at = portal.At;
    const QPointF arrival = portal.Arrival;
    from << arrival;
    // Only a road runs on past the exit, off the edge of the map.
    if (portal.Look == PortalLook::RoadEnd)
        from << at << at + (at - arrival) * 2;
    return from;
}

void DrawPortals(const MapDesign& design, Sketch& sketch, const QColor& rock)
{
    for (const Portal& portal : design.Portals) {
        switch (portal.Look) {
        case PortalLook::RoadEnd: {
            // The signpost stands beside the road, not on it.
            const bool sideways = portal.At.x() < 20 || portal.At.x() > design.Size.width() - 20;
            // Near the left or right edge the road is taken to run across, so the post moves 12
            // up; otherwise it moves 12 to the right.
            DrawSignpost(sketch, QPointF(portal.Arrival) + (sideways ? QPointF(2, -12) : QPointF(12, 2)));
            break;
        }
        case PortalLook::CaveMouth:
            DrawCaveMouth(sketch, portal.At, 10, rock);
            break;
        case PortalLook::StairsDown:
            DrawStairs(sketch, portal.At, true);
            break;
        case PortalLook::StairsUp:
            DrawStairs(sketch, portal.At, false);
            break;
        case PortalLook::Daylight:
            DrawDaylight(sketch, portal.At, 12);
            break;
        }
    }
}

void PaintMeadow(Sketch& sketch, const QColor& grass, bool flowers)
{
    // Counts grow with the area to keep the density even: 1000 by 800 gives 160 light patches and
    // 133 dark ones, as the division drops the remainder.
    const int area = sketch.size().width() * sketch.size().height();
    sketch.fillGround(grass);
    QColor light = grass.lighter(112);
    QColor dark = grass.darker(112);
    light.setAlpha(110);
    dark.setAlpha(110);
    sketch.patches(light, area / 5000, 18, 50);
    sketch.patches(dark, area / 6000, 16, 44);
    sketch.tufts(grass.darker(135), area / 140, 3);
    sketch.tufts(grass.lighter(122), area / 420, 2.5);
    if (flowers)
        sketch.dots({QColor(245, 245, 235), QColor(240, 214, 80), QColor(214, 120, 170)}, area / 900, 0.9);
}

void Scatter(Sketch& sketch, int count, const QRectF& area, double minRadius, double maxRadius,
             const std::function<void(QPointF, double)>& draw)
{
    for (int i = 0; i < count; ++i) {
        // The radius is drawn first because the search for a spot needs it. A failed search still
        // uses up its turn, so a crowded area gets fewer things.
        const double radius = sketch.random().real(minRadius, maxRadius);
        if (const auto at = sketch.findFree(radius, area))
            draw(*at, radius);
    }
}

} // namespace mapview
