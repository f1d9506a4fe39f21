#pragma once

#include "data/exit_file.h"
#include "data/map_files.h"
#include "data/wording.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace mapview {

class WorldIndex;
struct WorldEdge;

struct RouteOptions {
    bool NoItems = false;       // only exits whose RequiredItem is 0 or less
    bool NoLevelLimits = false; // only exits whose LevelLimit is 0 or less
};

// Whether the options let a route go through the exit.
bool Passable(const WorldEdge& exit, RouteOptions options);

struct RouteStep {
    MapNumber Map = 0;
    int Exit = 0;    // counted from 1 in the map's exit table, as on the canvas
    ExitEntry Entry; // where it is, where it leads, what it asks
};

// The fewest exits from one map to another; among routes of that length the
// one whose exits come first in their maps' exit tables, the first map's
// first. Empty when from is to, nothing when no route exists.
std::optional<QList<RouteStep>> FindRoute(const WorldIndex& index, MapNumber from, MapNumber to,
                                          RouteOptions options = {});

// Item names from the game's item database, each read once.
class ItemNames {
public:
    explicit ItemNames(const QString& dataFolder);
    // The name without its NUL filler; empty when the database has none.
    QString name(int16_t item);

private:
    QString databasePath_; // empty without an item root
    QHash<int16_t, QString> names_;
};

// Tabs and line breaks from game texts would break a one-line layout.
QString OnOneLine(QString text);

// "Деревня(1) → Замок(3): выход у (200, 200), «Ключ от ворот», <20lvl"; the
// item and level parts only where the exit asks for them, the item's number
// when its name is empty.
QString RouteStepText(const WorldIndex& index, const RouteStep& step, const QString& itemName,
                      Wording wording = Wording::Output);

} // namespace mapview
