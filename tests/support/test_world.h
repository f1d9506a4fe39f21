#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/monster_file.h"
#include "tools/bitmap_writer.h"
#include "tools/game_file_writer.h"
#include "tools/map_writer.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace mapview {

// What a test map consists of; a file is written only when its part is set.
using TestMap = MapContents;

// A game folder in a temporary directory: <root>/maps for the maps and
// <root>/tga/items for the item database, as the game lays them out. A file
// that cannot be written ends the test run with its path: a test must not go
// on to check a world that is not there.
class TestWorld {
public:
    TestWorld();

    QString maps() const { return root_.path() + QStringLiteral("/maps"); }
    QString itemFolder() const { return root_.path() + QStringLiteral("/tga/items"); }
    QString root() const { return root_.path(); }

    void addMap(MapNumber n, const TestMap& map) const;
    void writeItems(const QList<ItemSpec>& items) const;
    void writeItemPicture(uint8_t pictureNumber, const QImage& picture) const;

private:
    QTemporaryDir root_;
};

// A picture whose pixels differ from their neighbours, so a shift or a flip
// shows: pixel (x, y) has red x, green y, blue 100.
QImage GradientPicture(int width, int height);
MonsterEntry Monster(int16_t kind, int16_t x, int16_t y, int16_t experience = 0, int16_t guard = 0);
ExitEntry Exit(int16_t x, int16_t y, int16_t targetMap, int16_t arrivalX = 0, int16_t arrivalY = 0,
               int16_t requiredItem = 0, int16_t levelLimit = 0);

} // namespace mapview
