#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

namespace mapview {

class Sketch;

// The things a map is made of, seen from above. Each draws itself on the
// sketch and marks the masks: what blocks walking, what only takes room.

struct WaterLook {
    QColor Deep;
    QColor Shallow;
    QColor Shore;
    double ShoreWidth = 4;
};

void DrawRoad(Sketch& sketch, const QList<QPointF>& line, double width, const QColor& fill, const QColor& edge);
void DrawWater(Sketch& sketch, const QPainterPath& area, const WaterLook& look);
void DrawBridge(Sketch& sketch, QPointF centre, double length, double width, double angle);
void DrawPier(Sketch& sketch, const QRectF& planks);
void DrawBoat(Sketch& sketch, QPointF centre, double angle);

// A house with a hip roof; the door opens towards doorSide.
void DrawHouse(Sketch& sketch, const QRectF& body, const QColor& roof, Qt::Edge doorSide);
void DrawWell(Sketch& sketch, QPointF centre);
void DrawFence(Sketch& sketch, const QList<QPointF>& corners);
void DrawField(Sketch& sketch, const QRectF& area, const QColor& soil, const QColor& crop);
void DrawSignpost(Sketch& sketch, QPointF at);

void DrawTree(Sketch& sketch, QPointF centre, double radius, const QColor& crown);
void DrawPine(Sketch& sketch, QPointF centre, double radius, bool snowy);
void DrawPalm(Sketch& sketch, QPointF centre, double radius);
void DrawDeadTree(Sketch& sketch, QPointF centre, double radius);
void DrawReeds(Sketch& sketch, QPointF centre, double radius);
void DrawRock(Sketch& sketch, QPointF centre, double radius, const QColor& stone, bool snowCap = false);

void DrawWall(Sketch& sketch, QPointF from, QPointF to, double thickness, const QColor& stone);
void DrawTower(Sketch& sketch, QPointF centre, double radius, const QColor& stone, const QColor& roof);
void DrawTombstone(Sketch& sketch, QPointF at, bool cross);
void DrawChest(Sketch& sketch, QPointF at);

// Ways out of a map: a stair well and a dark hole in a rock face.
void DrawStairs(Sketch& sketch, QPointF centre, bool down);
void DrawCaveMouth(Sketch& sketch, QPointF centre, double radius, const QColor& rock);
void DrawDaylight(Sketch& sketch, QPointF centre, double radius);
// A walk of planks over wet ground.
void DrawBoardwalk(Sketch& sketch, const QList<QPointF>& line, double width);

} // namespace mapview
