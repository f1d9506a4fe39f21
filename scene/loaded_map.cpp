#include "scene/loaded_map.h"

namespace mapview {

QList<MonsterMarker> MonsterMarkers(const LoadedMap& map)
{
    QList<MonsterMarker> markers;
    markers.reserve(map.Monsters.Entries.size());
    for (const MonsterEntry& monster : map.Monsters.Entries)
        markers.append({QPoint(monster.X - 3, monster.Y - 3)});
    return markers;
}

QList<ExitMarker> ExitMarkers(const LoadedMap& map)
{
    QList<ExitMarker> markers;
    markers.reserve(map.Exits.Entries.size());
    for (const ExitEntry& exit : map.Exits.Entries)
        markers.append({QPoint(exit.X, exit.Y), exit.TargetMap});
    return markers;
}

} // namespace mapview
