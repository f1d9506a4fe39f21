#pragma once

#include "data/world_index.h"

#include <QString>
#include <QVariant>

namespace mapview {

// The atlas's columns, in the order the window shows them.
enum class AtlasColumn { Number, Title, Size, Monsters, Experience, Guards, Hidden, Exits, Entrances, Count };
inline constexpr int kAtlasColumnCount = int(AtlasColumn::Count);

// The column's header text as the window shows it.
QString AtlasColumnName(int column);
// The value a cell shows: numbers as numbers, texts as texts; nothing for the
// entrances until the index is complete.
QVariant AtlasValue(const WorldMap& map, int column, bool complete);

} // namespace mapview
