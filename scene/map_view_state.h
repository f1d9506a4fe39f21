#pragma once

#include "data/exit_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"

#include <QList>

#include <optional>

namespace mapview {

// What the window's handlers read of the shown map between loads. Each load
// replaces it; the exit hover handler writes HoveredExit.
struct MapViewState {
    // Every record of the map, so each marker, however many, has its own.
    QList<MonsterEntry> MonsterTable;
    // The stored count; Exits holds entry 0 (never an exit) and then one
    // entry per exit read, so entry k belongs to exit marker k.
    int16_t ExitCount = 0;
    QList<ExitEntry> Exits{ExitEntry{}};
    int16_t HoveredExit = 0;
    // None before the first load.
    std::optional<MapNumber> ShownMap;
};

} // namespace mapview
