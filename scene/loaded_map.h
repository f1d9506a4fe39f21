#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

namespace mapview {

// The texts a map brings to the window, ready to show as they are: filler
// removed, numbers written out. Nothing downstream converts them again.
struct MapTexts {
    QString Title;             // the title field cut at its first NUL; empty when unreadable
    QString Statistics;        // ", Мобов 3, Обший опыт 25"
    QString HiddenObjectCount; // the stored count
    QString MonsterCount;      // the stored record count
    QString CatalogueLine;     // "Деревня(1)", as the map list names the map

    // The title line: the statistics follow the title.
    QString mapLine() const { return Title + Statistics; }
};

// One map as read from its files. No view owns it: the window, the whole-map
// view and picture export each draw from it what they need.
struct LoadedMap {
    MapNumber Number = 0;
    // Null when the picture file is missing or unusable.
    QImage Picture;
    // The 30 characters of the title field as stored, NULs included; none
    // when the title file is missing or too short.
    std::optional<QString> TitleField;
    HiddenObjectFile HiddenObjects;
    // Every record, also beyond the 101 the game keeps, so every monster has
    // a record to show.
    MonsterFile Monsters;
    ExitFile Exits;
    // Where the traveller appears when the map was entered through an exit.
    std::optional<QPoint> Arrival;
    MapTexts Texts;
};

// A monster's hover target: 7 x 7, invisible, centred on the monster.
struct MonsterMarker {
    static constexpr int kSize = 7;
    QPoint TopLeft;
    friend bool operator==(const MonsterMarker&, const MonsterMarker&) = default;
};

// An exit's visible mark and click target: a 5 x 5 magenta square whose
// top-left pixel is the exit's position. Its tooltip names the target map;
// the text is made when it is shown, not for every exit of every load.
struct ExitMarker {
    static constexpr int kSize = 5;
    QPoint TopLeft;
    int16_t TargetMap = 0;
    friend bool operator==(const ExitMarker&, const ExitMarker&) = default;
};

// One marker per record and per exit read, in file order. Views report
// marker k of either list to the window's handlers as index k + 1.
QList<MonsterMarker> MonsterMarkers(const LoadedMap& map);
QList<ExitMarker> ExitMarkers(const LoadedMap& map);

} // namespace mapview
