#pragma once

#include "data/exit_file.h"
#include "data/monster_file.h"

#include <QByteArray>
#include <QList>

namespace mapview {

// What the window keeps of the shown map between loads. MapLoader writes all
// of it; the hover handlers read it and write HoveredExit.
struct MapViewState {
    // Every record of the map, so each marker, however many, has its own.
    QList<MonsterEntry> MonsterTable;
    int16_t MonsterMarkerCount = 0;
    // The stored count; Exits holds entry 0 (never an exit) and then one
    // entry per exit read, so entry k belongs to exit marker k.
    int16_t ExitCount = 0;
    QList<ExitEntry> Exits{ExitEntry{}};
    int16_t HoveredExit = 0;
    QByteArray MapFileBytes;
};

} // namespace mapview
