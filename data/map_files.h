#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <optional>

namespace mapview {

using MapNumber = int16_t;

// Tables indexed by map number hold every number, the smallest at 0.
inline constexpr int kMapNumberSlots = 65536;
inline constexpr int MapNumberSlot(MapNumber n)
{
    return int(n) - std::numeric_limits<MapNumber>::min();
}

// The files a map owns in the data folder, all named from the map's stem.
enum class MapFile { Picture, Title, HiddenObjects, Monsters, Exits };

// "12.map", "-3.map": the canonical decimal text, whatever name the map was
// chosen by (05.map.full is map 5 and its files are 5.map...).
QString MapStem(MapNumber n);
QString MapFileName(MapNumber n, MapFile file);
QString MapFilePath(const QString& dataFolder, MapNumber n, MapFile file);

// "12.map.full" -> 12. Names that do not end in ".map.full" or whose number is
// not a whole decimal within 16 bits give nothing, so no map is loaded for them.
std::optional<MapNumber> MapNumberFromFileName(QStringView fileName);
// "-3" -> -3: an optional minus and decimal digits only, within 16 bits; the
// way map numbers are written in file names and on the command line.
std::optional<MapNumber> MapNumberFromText(QStringView text);
// The same for any whole number that fits an int.
std::optional<int> WholeNumberFromText(QStringView text);

} // namespace mapview
