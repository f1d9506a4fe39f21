#pragma once

#include "data/hidden_object_file.h"
#include "data/monster_file.h"
#include "tools/worldgen/world_plan.h"

#include <QList>

namespace mapview {

class RandomStream;
class Sketch;

// Chests and hiding places, put in the nooks the scenery left; some are
// drawn as chests, the others stay hidden.
QList<HiddenObject> PlaceHiddenObjects(const MapDesign& design, Sketch& sketch);

// The monsters of a map on open ground, apart from each other and from the
// exits: guards at the scenery's posts and by the exits first, then the rest
// of the map's kinds, every kind at least once. Stats grow with the map's level.
QList<MonsterEntry> PlaceMonsters(const MapDesign& design, const Sketch& sketch, RandomStream& random, int itemCount);

} // namespace mapview
