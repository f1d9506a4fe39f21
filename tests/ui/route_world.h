#pragma once

#include "tests/support/test_world.h"

namespace mapview {

// 1 Деревня: exit 1 -> 2 (arriving at 5, 5), exit 2 -> 4 (item 7), exit 3 -> 6
// 2 Поле:    exit 1 -> 3 (level 20),        exit 2 -> 5
// 3 Замок:   exit 1 -> 1
// 4 Башня:   exit 1 -> 3
// 5 Болото, 6 Яма: no exits
// From 1 to 3 the fewest exits are two, through 2 (the first exit first) or,
// without level limits, through 4; without items as well there is none.
inline void WriteRouteWorld(const TestWorld& world)
{
    world.addMap(1,
                 {.Picture = GradientPicture(60, 40),
                  .Title = QStringLiteral("Деревня"),
                  .Monsters = QList<MonsterEntry>{Monster(0, 30, 30)},
                  .Exits = QList<ExitEntry>{Exit(10, 10, 2, 5, 5), Exit(20, 10, 4, 3, 3, 7, 0), Exit(30, 10, 6)}});
    world.addMap(2,
                 {.Picture = GradientPicture(60, 40),
                  .Title = QStringLiteral("Поле"),
                  .Exits = QList<ExitEntry>{Exit(10, 10, 3, 8, 8, 0, 20), Exit(20, 10, 5)}});
    world.addMap(3,
                 {.Picture = GradientPicture(60, 40),
                  .Title = QStringLiteral("Замок"),
                  .Exits = QList<ExitEntry>{Exit(10, 10, 1)}});
    world.addMap(4,
                 {.Picture = GradientPicture(60, 40),
                  .Title = QStringLiteral("Башня"),
                  .Exits = QList<ExitEntry>{Exit(10, 10, 3)}});
    world.addMap(5, {.Picture = GradientPicture(60, 40), .Title = QStringLiteral("Болото")});
    world.addMap(6, {.Picture = GradientPicture(60, 40), .Title = QStringLiteral("Яма")});
    QList<ItemSpec> items(7);
    items[6] = {QStringLiteral("Ключ от башни"), {}, 1}; // item 7
    world.writeItems(items);
}

} // namespace mapview
