#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "tools/bitmap_writer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

namespace mapview {

// What one map's files hold. A file is made only when its part is set, so a
// map can lack any of them, as maps in the game do.
struct MapContents {
    std::optional<QImage> Picture{};
    BitmapVariant Variant = BitmapVariant::Rgb24BottomUp;
    std::optional<QString> Title{}; // written as a 30-byte field, NUL padded
    std::optional<QList<HiddenObject>> HiddenObjects{};
    std::optional<QList<MonsterEntry>> Monsters{};
    std::optional<QList<ExitEntry>> Exits{};
};

struct EncodedMapFile {
    MapFile File;
    QByteArray Bytes;
};

// The map's files in the game's layouts, in the order of MapContents.
QList<EncodedMapFile> EncodeMap(const MapContents& map);

// Writes the files of map n into folder; false when one could not be written.
bool WriteMap(const QString& folder, MapNumber n, const MapContents& map);

} // namespace mapview
