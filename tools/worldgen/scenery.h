#pragma once

#include "tools/worldgen/world_plan.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace mapview {

class Sketch;

// Paints the land of a map, its exits included, onto an empty sketch.
void PaintScenery(const MapDesign& design, Sketch& sketch);

// One painter per kind of land: settlement_scenery.cpp, wild_scenery.cpp and
// underground_scenery.cpp.
void PaintVillage(const MapDesign& design, Sketch& sketch);
void PaintCastle(const MapDesign& design, Sketch& sketch);
void PaintGraveyard(const MapDesign& design, Sketch& sketch);
void PaintForest(const MapDesign& design, Sketch& sketch);
void PaintSwamp(const MapDesign& design, Sketch& sketch);
void PaintLake(const MapDesign& design, Sketch& sketch);
void PaintSnowfield(const MapDesign& design, Sketch& sketch);
void PaintIsland(const MapDesign& design, Sketch& sketch);
void PaintDungeon(const MapDesign& design, Sketch& sketch);
void PaintCave(const MapDesign& design, Sketch& sketch);

// Helpers the lands share.

const Portal& PortalNamed(const MapDesign& design, const QString& name);
// The way along a road leaving the map through a portal: from a point inside,
// over the arrival point and the exit, to just beyond the edge of the map;
// a way into a cave or down stairs ends at the arrival point.
QList<QPointF> RoadOut(const MapDesign& design, const QString& portal, QList<QPointF> from);
// Draws what stands at each exit of the map; rock is the colour of cave mouths.
void DrawPortals(const MapDesign& design, Sketch& sketch, const QColor& rock);
// Grass with soft patches, tufts and, when asked, flowers.
void PaintMeadow(Sketch& sketch, const QColor& grass, bool flowers);
// Up to count things of random radius put on free spots of the area.
void Scatter(Sketch& sketch, int count, const QRectF& area, double minRadius, double maxRadius,
             const std::function<void(QPointF, double)>& draw);

} // namespace mapview
