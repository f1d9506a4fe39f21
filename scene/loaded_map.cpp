/*
 * Turns a loaded map's monster and exit records into lists of markers, taking each corner from the
 * areas marker_index computes, so the marker geometry has one source. An exit's marker also
 * carries its target map.
 */
#include "scene/loaded_map.h"

#include "scene/marker_index.h"

namespace mapview {

QList<MonsterMarker> MonsterMarkers(const LoadedMap& map)
{
    QList<MonsterMarker> markers;
    markers.reserve(map.Monsters.Entries.size());
    for (const MonsterEntry& monster : map.Monsters.Entries)
        markers.append({MonsterMarkerArea(monster).topLeft()});
    return markers;
}

QList<ExitMarker> ExitMarkers(const LoadedMap& map)
{
    QList<ExitMarker> markers;
    markers.reserve(map.Exits.Entries.size());
    for (const ExitEntry& exit : map.Exits.Entries)
        markers.append({ExitMarkerArea(exit).topLeft(), exit.TargetMap});
    return markers;
}

} // namespace mapview
