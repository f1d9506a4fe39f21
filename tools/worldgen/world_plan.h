#pragma once

#include "data/exit_file.h"
#include "data/map_files.h"
#include "tools/bitmap_writer.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

namespace mapview {

enum class Scenery { Village, Forest, Castle, Dungeon, Swamp, Lake, Snowfield, Cave, Island, Graveyard };

// What stands at an exit on the picture, so that it makes sense there;
// Daylight is a cave's way out, seen from inside.
enum class PortalLook { RoadEnd, CaveMouth, StairsDown, StairsUp, Daylight };

// A way in and out of a map: At is where the exit is drawn (the marker is
// centred on it), Arrival where a traveller coming in through it appears.
struct Portal {
    QString Name;
    QPoint At;
    QPoint Arrival;
    PortalLook Look = PortalLook::RoadEnd;
};

struct MapDesign {
    MapNumber Number = 0;
    QString Title;
    QSize Size;
    BitmapVariant Variant = BitmapVariant::Rgb24BottomUp;
    Scenery Land = Scenery::Village;
    int Level = 1;               // how tough its monsters are
    std::optional<int> Monsters; // none: the map has no monster file
    QList<int16_t> Kinds;        // what roams here, the first ones most often
    QList<int16_t> GuardKinds;
    int Guards = 0;
    std::optional<int> HiddenObjects; // none: no hidden-object file
    bool HasExitFile = true;
    QList<Portal> Portals;
};

// What an exit asks of a traveller; 0 means nothing.
struct Requirement {
    int16_t Item = 0;
    int16_t Level = 0;
};

// Two portals joined both ways; each direction has its own requirement.
struct Link {
    MapNumber From = 0;
    QString FromPortal;
    MapNumber To = 0;
    QString ToPortal;
    Requirement There;
    Requirement Back;
};

enum class ItemLook { Key, Torch, Amulet, Sword, Shield, HealingPotion, ManaPotion, Scroll, Cloak, Pickaxe, Ring, Bow };

struct ItemDesign {
    QString Name;
    QString InfoText;
    uint8_t Picture = 0;
    ItemLook Look = ItemLook::Key;
};

// The whole sample world as designed: maps, the links between them and the
// item database. Item n is items()[n - 1].
class WorldPlan {
public:
    WorldPlan();

    const QList<MapDesign>& maps() const { return maps_; }
    const QList<ItemDesign>& items() const { return items_; }

    const MapDesign* map(MapNumber n) const;
    // The exits of a map in file order: one per link end on that map.
    QList<ExitEntry> exitsOf(MapNumber n) const;

private:
    const Portal* portal(MapNumber n, const QString& name) const;

    QList<MapDesign> maps_;
    QList<Link> links_;
    QList<ItemDesign> items_;
};

} // namespace mapview
