#include "tools/worldgen/world_plan.h"

namespace mapview {

namespace {

// Item numbers the exits ask for; they index the item table below.
constexpr int16_t kCastleKey = 1;
constexpr int16_t kTorch = 2;
constexpr int16_t kAmulet = 3;
constexpr int16_t kWarmCloak = 9;
constexpr int16_t kPickaxe = 10;

using B = BitmapVariant;
using L = PortalLook;

// A portal row is its name, where it is drawn, where a traveller coming in
// through it arrives, and what stands there. Each map's fields are grouped by
// hand: what it is, what lives there, its ways in and out.
// clang-format off
QList<MapDesign> MapTable()
{
    return {
        {.Number = 1, .Title = QStringLiteral("Деревня"), .Size = {389, 301}, .Variant = B::Rgb24BottomUp,
         .Land = Scenery::Village, .Level = 1,
         .Monsters = 14, .Kinds = {1, 15, 14, 6}, .GuardKinds = {10}, .Guards = 3, .HiddenObjects = 6,
         .Portals = {{"west", {6, 176}, {22, 176}, L::RoadEnd},
                     {"east", {372, 118}, {356, 120}, L::RoadEnd},
                     {"north", {214, 6}, {214, 22}, L::RoadEnd},
                     {"south", {160, 294}, {160, 278}, L::RoadEnd}}},
        {.Number = 2, .Title = QStringLiteral("Тёмный лес"), .Size = {389, 301}, .Variant = B::Rgb24TopDown,
         .Land = Scenery::Forest, .Level = 3,
         .Monsters = 150, .Kinds = {11, 12, 3, 0, 6, 7, 14, 8}, .GuardKinds = {7, 8}, .Guards = 4, .HiddenObjects = 8,
         .Portals = {{"west", {6, 150}, {22, 150}, L::RoadEnd},
                     {"south", {300, 294}, {300, 278}, L::RoadEnd},
                     {"cave", {334, 44}, {334, 64}, L::CaveMouth}}},
        {.Number = 3, .Title = QStringLiteral("Замок"), .Size = {800, 600}, .Variant = B::Rgb32,
         .Land = Scenery::Castle, .Level = 6,
         .Monsters = 48, .Kinds = {1, 15, 9, 13}, .GuardKinds = {10, 9, 13}, .Guards = 12, .HiddenObjects = 7,
         .Portals = {{"west", {6, 170}, {22, 170}, L::RoadEnd},
                     {"stairs", {232, 196}, {232, 216}, L::StairsDown},
                     {"east", {792, 330}, {776, 330}, L::RoadEnd},
                     {"south", {620, 592}, {620, 576}, L::RoadEnd}}},
        {.Number = -3, .Title = QStringLiteral("Подземелье"), .Size = {389, 301}, .Variant = B::Paletted8,
         .Land = Scenery::Dungeon, .Level = 10,
         .Monsters = 36, .Kinds = {4, 5, 17, 25}, .GuardKinds = {17, 16}, .Guards = 4, .HiddenObjects = 9,
         .Portals = {{"stairs", {40, 42}, {40, 62}, L::StairsUp},
                     {"catacomb", {350, 262}, {350, 242}, L::StairsUp}}},
        {.Number = 4, .Title = QStringLiteral("Болото"), .Size = {360, 280}, .Variant = B::Rgb24BottomUp,
         .Land = Scenery::Swamp, .Level = 4,
         .Monsters = 30, .Kinds = {4, 11, 12, 8}, .GuardKinds = {8}, .Guards = 1, .HiddenObjects = std::nullopt,
         .Portals = {{"north", {120, 6}, {120, 22}, L::RoadEnd},
                     {"east", {354, 200}, {338, 200}, L::RoadEnd}}},
        {.Number = 5, .Title = QStringLiteral("Озеро"), .Size = {389, 301}, .Variant = B::Rgb32,
         .Land = Scenery::Lake, .Level = 2,
         .Monsters = std::nullopt, .Kinds = {}, .GuardKinds = {}, .Guards = 0, .HiddenObjects = 3,
         .Portals = {{"north", {60, 6}, {60, 22}, L::RoadEnd},
                     {"east", {372, 70}, {356, 72}, L::RoadEnd},
                     {"south", {250, 294}, {250, 278}, L::RoadEnd}}},
        {.Number = 6, .Title = QStringLiteral("Снежные горы"), .Size = {400, 320}, .Variant = B::Rgb24TopDown,
         .Land = Scenery::Snowfield, .Level = 12,
         .Monsters = 28, .Kinds = {2, 7, 19, 0}, .GuardKinds = {19}, .Guards = 2, .HiddenObjects = 4,
         .Portals = {{"south", {120, 292}, {120, 276}, L::RoadEnd},
                     {"cave", {48, 74}, {48, 94}, L::CaveMouth},
                     {"west", {6, 180}, {22, 180}, L::RoadEnd}}},
        {.Number = 7, .Title = QStringLiteral("Пещера"), .Size = {300, 200}, .Variant = B::Paletted8,
         .Land = Scenery::Cave, .Level = 8,
         .Monsters = 18, .Kinds = {6, 2, 19, 18, 25}, .GuardKinds = {18}, .Guards = 2, .HiddenObjects = 3,
         .Portals = {{"west", {8, 110}, {24, 110}, L::Daylight},
                     {"east", {290, 50}, {274, 52}, L::Daylight}}},
        {.Number = 9, .Title = QStringLiteral("Остров"), .Size = {389, 301}, .Variant = B::Rgb24BottomUp,
         .Land = Scenery::Island, .Level = 5,
         .Monsters = 24, .Kinds = {3, 11, 1, 14}, .GuardKinds = {3}, .Guards = 2, .HiddenObjects = 5,
         .HasExitFile = false, .Portals = {}},
        {.Number = 10, .Title = QStringLiteral("Кладбище"), .Size = {389, 301}, .Variant = B::Rgb24TopDown,
         .Land = Scenery::Graveyard, .Level = 7,
         .Monsters = 32, .Kinds = {17, 4, 5, 15}, .GuardKinds = {17}, .Guards = 3, .HiddenObjects = 6,
         .Portals = {{"east", {372, 150}, {356, 150}, L::RoadEnd},
                     {"south", {200, 294}, {200, 278}, L::RoadEnd},
                     {"crypt", {92, 66}, {92, 86}, L::StairsDown}}},
    };
}
// clang-format on

// Roads that leave a map at one edge and arrive at the opposite edge of the
// next one join the two side by side: the overworld is one land of maps that
// meet at their edges, the village in its middle. Caves, stairs and the roads
// that lead from an edge to far off (5 east to 6 south, 4 to 10, 3 west to 5
// south) arrive inside their target or at an edge that does not face them,
// and join nothing: the dungeon and the cave are lands of their own.
QList<Link> LinkTable()
{
    return {
        {1, "east", 2, "west", {}, {}},
        {1, "north", 3, "south", {0, 5}, {}},
        {1, "south", 5, "north", {}, {}},
        {1, "west", 10, "east", {0, 3}, {}},
        {2, "south", 4, "north", {}, {0, 4}},
        {2, "cave", 7, "west", {kTorch, 0}, {}},
        {3, "stairs", -3, "stairs", {kCastleKey, 10}, {}},
        {5, "east", 6, "south", {kWarmCloak, 12}, {}},
        {6, "cave", 7, "east", {0, 15}, {kPickaxe, 0}},
        {4, "east", 10, "south", {kAmulet, 0}, {kAmulet, 6}},
        {10, "crypt", -3, "catacomb", {kTorch, 8}, {}},
        // The castle's far side, beyond what the classic canvas shows.
        {3, "east", 6, "west", {0, 12}, {}},
        {3, "west", 5, "south", {}, {}},
    };
}

QList<ItemDesign> ItemTable()
{
    return {
        {QStringLiteral("Ключ от замка"),
         QStringLiteral("Тяжёлый железный ключ. Отпирает дверь в подземелье под замком."), 11, ItemLook::Key},
        {QStringLiteral("Факел"), QStringLiteral("Смоляной факел. Без него в пещерах и склепах не видно ни зги."), 12,
         ItemLook::Torch},
        {QStringLiteral("Амулет"),
         QStringLiteral("Серебряный амулет с лунным камнем. Оберегает от нежити на болотах и кладбищах."), 17,
         ItemLook::Amulet},
        {QStringLiteral("Меч стражника"), QStringLiteral("Прямой стальной меч с гардой. Урон +12."), 21,
         ItemLook::Sword},
        {QStringLiteral("Дубовый щит"), QStringLiteral("Круглый щит, окованный железом. Защита +8."), 22,
         ItemLook::Shield},
        {QStringLiteral("Зелье здоровья"),
         QStringLiteral("Красное зелье в склянке. Восстанавливает 50 единиц здоровья."), 30, ItemLook::HealingPotion},
        {QStringLiteral("Зелье маны"), QStringLiteral("Синее зелье в склянке. Восстанавливает 40 единиц маны."), 31,
         ItemLook::ManaPotion},
        {QStringLiteral("Свиток телепорта"),
         QStringLiteral("Старый пергамент с печатью. Переносит владельца в деревню."), 40, ItemLook::Scroll},
        {QStringLiteral("Тёплый плащ"),
         QStringLiteral("Шерстяной плащ с меховым воротом. Без него в горах замёрзнешь."), 45, ItemLook::Cloak},
        {QStringLiteral("Кирка"), QStringLiteral("Кирка рудокопа. Ею можно расчистить завал в пещере."), 50,
         ItemLook::Pickaxe},
        {QStringLiteral("Кольцо силы"), QStringLiteral("Золотое кольцо с рубином. Сила +3."), 60, ItemLook::Ring},
        {QStringLiteral("Охотничий лук"), QStringLiteral("Тисовый лук с тетивой из жил. Дальность стрельбы 8."), 200,
         ItemLook::Bow},
    };
}

} // namespace

WorldPlan::WorldPlan() : maps_(MapTable()), links_(LinkTable()), items_(ItemTable()) { }

const MapDesign* WorldPlan::map(MapNumber n) const
{
    for (const MapDesign& design : maps_) {
        if (design.Number == n)
            return &design;
    }
    return nullptr;
}

const Portal* WorldPlan::portal(MapNumber n, const QString& name) const
{
    if (const MapDesign* design = map(n)) {
        for (const Portal& portal : design->Portals) {
            if (portal.Name == name)
                return &portal;
        }
    }
    return nullptr;
}

QList<ExitEntry> WorldPlan::exitsOf(MapNumber n) const
{
    QList<ExitEntry> exits;
    const auto add = [&](const Portal* from, MapNumber to, const Portal* arrival, const Requirement& needs) {
        if (!from || !arrival)
            return;
        // The marker is 5 pixels square with its corner at (X, Y): centre it.
        exits.append({int16_t(from->At.x() - 2), int16_t(from->At.y() - 2), int16_t(arrival->Arrival.x()),
                      int16_t(arrival->Arrival.y()), to, needs.Item, needs.Level});
    };
    for (const Link& link : links_) {
        if (link.From == n)
            add(portal(n, link.FromPortal), link.To, portal(link.To, link.ToPortal), link.There);
        if (link.To == n)
            add(portal(n, link.ToPortal), link.From, portal(link.From, link.FromPortal), link.Back);
    }
    return exits;
}

} // namespace mapview
