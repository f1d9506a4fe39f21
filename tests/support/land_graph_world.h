#pragma once

#include "tests/support/test_world.h"

namespace mapview {

// Four lands, joined by exits that are not edge exits:
//   land 1: 1 and 2, both 100 x 80, joined at their edges both ways
//   land 3: 3 (40 x 40) and 4 (50 x 60, its title given), joined one way
//   land 5: 5 alone; land 6: 6 alone, reached from 5 only
// Stairs 1 -> 3 and 2 <-> 4; a portal 3 -> 5 that needs an item; 5 -> 1 with
// no condition, 5 -> 6; 5 -> 99, a map with no files, and 5 -> 5.
inline void WriteLandWorld(const TestWorld& world, const QString& hostileTitle)
{
    world.addMap(1,
                 {.Picture = GradientPicture(100, 80),
                  .Title = QStringLiteral("Деревня"),
                  .Exits = QList<ExitEntry>{Exit(99, 40, 2, 0, 40), Exit(50, 40, 3, 20, 20)}});
    world.addMap(2,
                 {.Picture = GradientPicture(100, 80),
                  .Title = QStringLiteral("Поле"),
                  .Exits = QList<ExitEntry>{Exit(0, 40, 1, 99, 40), Exit(50, 40, 4, 25, 30)}});
    world.addMap(3,
                 {.Picture = GradientPicture(40, 40),
                  .Title = QStringLiteral("Пещера"),
                  .Exits = QList<ExitEntry>{Exit(39, 20, 4, 0, 20), Exit(20, 20, 5, 50, 50, 7)}});
    world.addMap(4,
                 {.Picture = GradientPicture(50, 60),
                  .Title = hostileTitle,
                  .Exits = QList<ExitEntry>{Exit(25, 30, 2, 50, 40)}});
    world.addMap(5,
                 {.Picture = GradientPicture(100, 100),
                  .Title = QStringLiteral("Остров"),
                  .Exits = QList<ExitEntry>{Exit(10, 10, 1, 50, 40), Exit(11, 11, 99), Exit(12, 12, 5),
                                            Exit(60, 60, 6, 50, 50)}});
    world.addMap(6, {.Picture = GradientPicture(100, 100), .Title = QStringLiteral("Башня")});
}

} // namespace mapview
