#pragma once

#include "data/monster_file.h"
#include <QImage>
#include <QPoint>
#include <QRgb>

#include <span>

namespace mapview {

// One outline of a monster's mark: a box of half-size Size or a ring of
// radius Size, centred on the monster.
struct Figure {
    enum class Shape { Box, Ring };
    Shape Kind;
    int Size;
    QRgb Colour;
};

// The figures of a monster kind in drawing order; none for kinds without a
// shape (anything outside 0..19).
std::span<const Figure> KindFigures(int16_t kind);

inline constexpr int kGuardRingRadius = 4;
inline constexpr QRgb kMarkRed = 0xffff0000;

// The kind figures of one monster and, for a guard (Guard exactly 1), the red
// ring around them, drawn into a 32-bit image whose top-left pixel is the map
// pixel origin, cut at its edges.
void DrawMonsterFigures(QImage& image, QPoint origin, const MonsterEntry& monster);

} // namespace mapview
