#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "tools/map_writer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mapview::bench {

// Gradients, stripes and noise: a decoder meets no long runs of one colour.
QImage PatternedPicture(QSize size, uint32_t seed);

// Markers scattered over the picture, none inside keepClear, so that the
// markers a hover benchmark aims at are never covered by another. Monster
// kinds run through -2..21 (every drawn kind and some without a figure);
// every second monster is a guard.
QList<MonsterEntry> ScatteredMonsters(int count, QSize area, QRect keepClear, uint32_t seed);
QList<ExitEntry> ScatteredExits(int count, QSize area, QRect keepClear, uint32_t seed);
QList<HiddenObject> ScatteredHiddenObjects(int count, QSize area, uint32_t seed);

// A folder of count maps (1..count) with tiny pictures and title files;
// returns the paths of the title files.
QStringList WriteCatalogueFolder(const QString& folder, int count);

// The canvas points the hover benchmarks use: inside keepClear, within the
// part of the canvas that shows the picture.
inline const QRect kHoverArea(60, 60, 200, 80);
inline constexpr QPoint kHoverMonsterA(100, 100);
inline constexpr QPoint kHoverMonsterB(140, 100);
inline constexpr QPoint kHoverExit(200, 100); // top-left of the 5 x 5 square

// The maps the benchmarks load, with all five files and a 24-bit bottom-up
// picture.
inline constexpr MapNumber kTypicalMap = 1;
inline constexpr MapNumber kLargestMap = 2;
inline constexpr MapNumber kHundredMarkerMap = 3;

MapContents TypicalMap();       // 1024 x 768, 60 monsters, 20 exits, 30 hidden objects
MapContents LargestMap();       // 2048 x 2048, 32767 of each, hover targets among them
MapContents HundredMarkerMap(); // 1024 x 768, 50 monsters and 50 exits, hover targets among them

} // namespace mapview::bench
