#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/monster_file.h"
#include "tools/worldgen/world_plan.h"

#include <QImage>
#include <QList>

namespace mapview {

// One map made from its design: the picture as painted, where monsters may
// stand, and the records of its files.
struct BuiltMap {
    MapDesign Design;
    QImage Picture;
    QImage WalkMask; // white where a monster may stand
    QList<MonsterEntry> Monsters;
    QList<HiddenObject> HiddenObjects;
    QList<ExitEntry> Exits;
};

struct BuiltWorld {
    WorldPlan Plan;
    QList<BuiltMap> Maps;
};

// Every map of the plan; each map draws from its own seeded stream, so
// changing one map leaves the others as they were.
BuiltWorld BuildWorld();

} // namespace mapview
