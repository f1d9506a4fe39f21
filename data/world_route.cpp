#include "data/world_route.h"

#include "data/item_database.h"
#include "data/world_index.h"

#include <QScopeGuard>

#include <limits>
#include <vector>

namespace mapview {

bool Passable(const WorldEdge& exit, RouteOptions options)
{
    return !(options.NoItems && exit.NeedsItem) && !(options.NoLevelLimits && exit.HasLevelLimit);
}

std::optional<QList<RouteStep>> FindRoute(const WorldIndex& index, MapNumber from, MapNumber to, RouteOptions options)
{
    if (from == to)
        return QList<RouteStep>{};
    // Breadth first, maps in the order they are found and exits in table
    // order: the first time a map is reached is by the fewest exits, and by
    // the route whose exit numbers, read from the start, are smallest. Maps of
    // one distance are queued in the order of their own best routes, so the
    // earliest of them that reaches a map holds the best prefix.
    //
    // The tables cover every map number and are kept from query to query:
    // fresh memory of that size costs more than the search. Only the slots a
    // query touched are cleared after it.
    constexpr int kSlots = 65536;
    thread_local std::vector<int32_t> cameFromTable(kSlots, -1); // slot of the map before, -2 for the start
    thread_local std::vector<int32_t> byExitTable(kSlots, 0);    // index of the exit taken there
    thread_local std::vector<MapNumber> queueTable;
    int32_t* const cameFrom = cameFromTable.data();
    int32_t* const byExit = byExitTable.data();
    std::vector<MapNumber>& queue = queueTable;
    queue.clear();
    const auto clear = qScopeGuard([&] {
        for (MapNumber map : queue)
            cameFrom[MapNumberSlot(map)] = -1;
    });
    cameFrom[MapNumberSlot(from)] = -2;
    queue.push_back(from);
    for (size_t head = 0; head < queue.size(); ++head) {
        const MapNumber map = queue[head];
        const std::span<const WorldEdge> exits = index.edgesOf(map);
        for (size_t k = 0; k < exits.size(); ++k) {
            const WorldEdge& exit = exits[k];
            const int target = MapNumberSlot(exit.Target);
            if (cameFrom[target] != -1 || !Passable(exit, options))
                continue;
            cameFrom[target] = MapNumberSlot(map);
            byExit[target] = int32_t(k);
            queue.push_back(exit.Target);
            if (exit.Target != to)
                continue;
            QList<RouteStep> steps;
            for (int at = target; cameFrom[at] != -2; at = cameFrom[at]) {
                const auto before = static_cast<MapNumber>(cameFrom[at] + std::numeric_limits<MapNumber>::min());
                const int exitIndex = byExit[at];
                steps.prepend({before, exitIndex + 1, index.exitsOf(before)[exitIndex]});
            }
            return steps;
        }
    }
    return std::nullopt;
}

ItemNames::ItemNames(const QString& dataFolder)
{
    if (const std::optional<QString> root = ItemRoot(dataFolder))
        databasePath_ = ItemDatabasePath(*root);
}

QString ItemNames::name(int16_t item)
{
    if (databasePath_.isEmpty() || item <= 0)
        return {};
    const auto known = names_.constFind(item);
    if (known != names_.cend())
        return *known;
    // The name field is padded with NUL; the main window shows it without
    // them, and so does every route.
    QString name = ReadItemRecord(databasePath_, item).Name.remove(QChar(0));
    names_.insert(item, name);
    return name;
}

QString OnOneLine(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

QString RouteStepText(const WorldIndex& index, const RouteStep& step, const QString& itemName, Wording wording)
{
    const ExitEntry& exit = step.Entry;
    QString text = OnOneLine(index.lineOf(step.Map)) + QStringLiteral(" → ") + OnOneLine(index.lineOf(exit.TargetMap)) +
        Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", ": выход у (%1, %2)")).arg(exit.X).arg(exit.Y);
    if (exit.RequiredItem > 0) {
        const QString name = itemName.isEmpty()
            ? Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "№ ")) + QString::number(exit.RequiredItem)
            : OnOneLine(itemName);
        text += QStringLiteral(", «") + name + QStringLiteral("»");
    }
    if (exit.LevelLimit > 0)
        text += QStringLiteral(", <") + QString::number(exit.LevelLimit) + QStringLiteral("lvl");
    return text;
}

} // namespace mapview
