/*
 * Looks a monster's kind up in a constant table of small boxes and rings, then draws them into an
 * image centred on the monster's position. Drawing goes through the same lookup that callers can
 * use directly, so both see the same figures. The guard ring depends on the monster record alone,
 * not on the table.
 */
#include "scene/monster_figures.h"

#include "scene/raster_figures.h"

#include <array>

namespace mapview {

namespace {

using Shape = Figure::Shape;

constexpr QRgb Rgb(int r, int g, int b)
{
    // Alpha is full. Components must stay within 0 to 255, since a larger one would spill into its
    // neighbour: Rgb(0, 128, 255) gives 0xff0080ff.
    return 0xff000000u | (QRgb(r) << 16) | (QRgb(g) << 8) | QRgb(b);
}

// Every kind draws at most three figures; unused slots have size 0.
struct KindShape {
    std::array<Figure, 3> Figures;
    int Count;
};

constexpr KindShape Square(QRgb c)
{
    return {{{{Shape::Box, 2, c}}}, 1};
}

constexpr KindShape Rings(QRgb c)
{
    return {{{{Shape::Ring, 3, c}, {Shape::Ring, 2, c}, {Shape::Ring, 1, c}}}, 3};
}

// The position in the array is the kind, so inserting or reordering entries changes how existing
// monsters look.
constexpr std::array<KindShape, 20> kKinds = {
    Square(Rgb(255, 0, 255)),                                                               // 0 Эльф
    Square(Rgb(0, 255, 255)),                                                               // 1 Человек
    Square(Rgb(255, 0, 0)),                                                                 // 2 Гном
    Square(Rgb(0, 255, 0)),                                                                 // 3 Орк
    KindShape{{{{Shape::Box, 1, Rgb(255, 255, 0)}, {Shape::Box, 2, Rgb(255, 255, 0)}}}, 2}, // 4 Зомб
    Rings(Rgb(255, 255, 0)), // 5 Скелет Лучник
    Rings(Rgb(128, 64, 0)),  // 6 Мыш
    Rings(Rgb(0, 255, 0)),   // 7 Троль
    KindShape{{{{Shape::Ring, 1, Rgb(0, 255, 0)}, {Shape::Ring, 2, Rgb(0, 255, 0)}, {Shape::Ring, 3, Rgb(0, 0, 255)}}},
              3},               // 8
    Rings(Rgb(0, 0, 255)),      // 9 Мечник
    Rings(Rgb(0, 128, 255)),    // 10 Человек охранник
    Square(Rgb(255, 255, 0)),   // 11 Жук
    Square(Rgb(0, 0, 255)),     // 12 Биха
    Rings(Rgb(255, 0, 0)),      // 13 Паладин
    Rings(Rgb(0, 255, 255)),    // 14 Колобок
    Rings(Rgb(255, 0, 255)),    // 15 Женщина
    Square(Rgb(0, 128, 255)),   // 16 Бог огня
    Square(Rgb(103, 103, 103)), // 17 Немертвый
    Rings(Rgb(128, 128, 0)),    // 18 Элементаль огня
    Square(Rgb(128, 128, 0)),   // 19 Элементаль земли
};

} // namespace

// The span points into the constant table, so it stays valid after the call.
std::span<const Figure> KindFigures(int16_t kind)
{
    // An unknown kind, negative or from 20 up, yields no figures.
    if (kind < 0 || kind >= static_cast<int>(kKinds.size()))
        return {};
    const KindShape& shape = kKinds[kind];
    return std::span<const Figure>(shape.Figures.data(), shape.Count);
}

void DrawMonsterFigures(QImage& image, QPoint origin, const MonsterEntry& monster)
{
    // With origin (256, 128), a monster at (300, 200) is centred on image pixel (44, 72).
    const QPoint centre = QPoint(monster.X, monster.Y) - origin;
    for (const Figure& figure : KindFigures(monster.Kind)) {
        const QPoint half(figure.Size, figure.Size);
        if (figure.Kind == Shape::Box)
            RasterBox(image, centre - half, centre + half, figure.Colour);
        else
            RasterRing(image, centre, figure.Size, figure.Colour);
    }
    // Outside the loop, so a guard of unknown kind still gets its ring.
    if (monster.Guard == 1)
        RasterRing(image, centre, kGuardRingRadius, kMarkRed);
}

} // namespace mapview
