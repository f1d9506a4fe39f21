/*
 * Condenses a world of maps into a graph of lands, with one edge for each pair of lands that exits
 * join. BuildLandGraph gathers exits by pair, whichever way they lead, then turns the pairs into
 * edges and sorts nodes and edges, which lets nodeIndex use a binary search. AsWorldGraph recasts
 * the result as a WorldGraph, with lands standing where maps would, and the text functions word
 * its labels and tooltips.
 */
#include "data/land_graph.h"

#include "data/world_graph.h"
#include "data/world_index.h"
#include "data/world_lands.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace mapview {

namespace {

// Packs two lands into one key, the lower in the upper 16 bits. Subtracting the type's minimum
// keeps a negative number from spilling into the other half; BuildLandGraph adds it back when
// unpacking. The lower land must come first, or the two directions would get different keys.
uint32_t LandPairKey(MapNumber low, MapNumber high)
{
    const auto slot = [](MapNumber n) { return uint32_t(int(n) - std::numeric_limits<MapNumber>::min()); };
    return slot(low) << 16 | slot(high);
}

bool StepAsksSomething(const RouteStep& step)
{
    // Zero or a negative value counts as no demand.
    return step.Entry.RequiredItem > 0 || step.Entry.LevelLimit > 0;
}

int64_t Area(const LandMap& map)
{
    // Widened before multiplying so that large sizes don't overflow; a map of unknown size counts
    // as 0 and loses to one with a real area.
    return map.Size ? int64_t(map.Size->width()) * map.Size->height() : 0;
}

} // namespace

int LandGraph::nodeIndex(MapNumber land) const
{
    // Relies on Nodes being in ascending order of Land; the search may stop at the next higher
    // land, hence the check for equality below.
    const auto at = std::lower_bound(Nodes.cbegin(), Nodes.cend(), land,
                                     [](const LandGraphNode& node, MapNumber n) { return node.Land < n; });
    return at != Nodes.cend() && at->Land == land ? int(at - Nodes.cbegin()) : -1;
}

LandGraph BuildLandGraph(const WorldIndex& index, const WorldLands& lands)
{
    LandGraph graph;
    graph.Nodes.reserve(lands.Lands.size());
    for (const Land& land : lands.Lands) {
        LandGraphNode node;
        node.Land = land.Number;
        node.Maps = int(land.Maps.size());
        node.Width = land.Width;
        node.Height = land.Height;
        const LandMap* largest = nullptr;
        // Maps come by number: a strictly larger area alone takes over.
        for (const LandMap& map : land.Maps) {
            // The first map is taken whatever its size, so a land whose maps all lack sizes still
            // gets a title.
            if (!largest || Area(map) > Area(*largest))
                largest = &map;
            node.HasPicture |= map.Size.has_value();
        }
        if (largest) {
            node.Largest = largest->Map;
            node.Title = OnOneLine(index.lineOf(largest->Map));
        }
        graph.Nodes.append(std::move(node));
    }
    std::sort(graph.Nodes.begin(), graph.Nodes.end(),
              [](const LandGraphNode& x, const LandGraphNode& y) { return x.Land < y.Land; });

    struct Pair {
        QList<RouteStep> LowToHigh;
        QList<RouteStep> HighToLow;
    };
    // WorldLands::landOf walks every map; a world of thousands of maps with
    // tens of thousands of exits needs a table.
    QHash<MapNumber, MapNumber> landOf;
    for (const Land& land : lands.Lands) {
        for (const LandMap& map : land.Maps)
            landOf.insert(map.Map, land.Number);
    }
    QHash<uint32_t, Pair> pairs;
    for (const Land& land : lands.Lands) {
        for (const LandMap& map : land.Maps) {
            const QList<ExitEntry>& exits = index.exitsOf(map.Map);
            for (qsizetype k = 0; k < exits.size(); ++k) {
                const auto target = landOf.constFind(exits[k].TargetMap);
                // Exits to a map in no land, or within the same land, make no edge.
                if (target == landOf.cend() || *target == land.Number)
                    continue;
                const MapNumber to = *target;
                // Both directions meet in the same entry, made empty on first use: between lands 3
                // and 7, an exit from 7 goes to HighToLow. Exits are numbered from 1 in the step.
                Pair& pair = pairs[LandPairKey(std::min(land.Number, to), std::max(land.Number, to))];
                (land.Number < to ? pair.LowToHigh : pair.HighToLow).append({map.Map, int(k + 1), exits[k]});
            }
        }
    }

    graph.Edges.reserve(pairs.size());
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        Pair& pair = it.value();
        // Lands are visited in their own order, not by number.
        const auto byMap = [](const RouteStep& x, const RouteStep& y) {
            return std::pair(x.Map, x.Exit) < std::pair(y.Map, y.Exit);
        };
        std::sort(pair.LowToHigh.begin(), pair.LowToHigh.end(), byMap);
        std::sort(pair.HighToLow.begin(), pair.HighToLow.end(), byMap);
        const MapNumber low = MapNumber(int(it.key() >> 16) + std::numeric_limits<MapNumber>::min());
        const MapNumber high = MapNumber(int(it.key() & 0xffff) + std::numeric_limits<MapNumber>::min());
        LandGraphEdge edge;
        edge.BothWays = !pair.LowToHigh.isEmpty() && !pair.HighToLow.isEmpty();
        // Forward is never empty: if exits lead only from 7 to 3, the edge becomes A = 7, B = 3
        // with Backward empty. A may therefore be the higher number.
        if (!pair.LowToHigh.isEmpty()) {
            edge.A = low;
            edge.B = high;
            edge.Forward = std::move(pair.LowToHigh);
            edge.Backward = std::move(pair.HighToLow);
        } else {
            edge.A = high;
            edge.B = low;
            edge.Forward = std::move(pair.HighToLow);
        }
        // all_of is true for an empty list, so a one-way edge is judged by Forward alone; a single
        // exit without demands leaves the edge undashed.
        edge.Dashed = std::all_of(edge.Forward.cbegin(), edge.Forward.cend(), StepAsksSomething) &&
            std::all_of(edge.Backward.cbegin(), edge.Backward.cend(), StepAsksSomething);
        graph.Edges.append(std::move(edge));
    }
    // QHash iterates in no fixed order, so this sort is what gives the edges a steady one.
    std::sort(graph.Edges.begin(), graph.Edges.end(),
              [](const LandGraphEdge& x, const LandGraphEdge& y) { return std::pair(x.A, x.B) < std::pair(y.A, y.B); });
    return graph;
}

QString MapCountText(int maps, Wording wording)
{
    // A window without a translation for it (none installed) gets the
    // Russian below, whose forms it would otherwise lose.
    static const char* const count = QT_TRANSLATE_N_NOOP("WorldTexts", "%n карт");
    if (wording == Wording::Window) {
        QString translated = Worded(wording, count, maps);
        // Text equal to the Output wording is taken to mean that no translation was found.
        if (translated != Worded(Wording::Output, count, maps))
            return translated;
    }
    // Russian takes the singular after 1, the paucal after 2 to 4, except in
    // the teens, and the plural otherwise.
    const int lastTwo = std::abs(maps) % 100;
    const int last = lastTwo % 10;
    const char* word = "карт";
    // So 21 takes this form and 22 to 24 the next, while 11, 12 and 25 keep the plural.
    if (last == 1 && lastTwo != 11)
        word = "карта";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "карты";
    return QString::number(maps) + QLatin1Char(' ') + QString::fromUtf8(word);
}

WorldGraph AsWorldGraph(const LandGraph& graph, Wording wording)
{
    WorldGraph world;
    world.Nodes.reserve(graph.Nodes.size());
    for (const LandGraphNode& node : graph.Nodes) {
        world.Nodes.append({
            .Map = node.Land,
            .Label = node.Title + QLatin1Char('\n') + MapCountText(node.Maps, wording),
            .Listed = true,
            .HasPicture = node.HasPicture,
        });
    }
    world.Edges.reserve(graph.Edges.size());
    for (const LandGraphEdge& edge : graph.Edges) {
        world.Edges.append({.A = edge.A,
                            .B = edge.B,
                            .BothWays = edge.BothWays,
                            .Dashed = edge.Dashed,
                            .Forward = edge.Forward,
                            .Backward = edge.Backward});
    }
    world.finish();
    return world;
}

QString LandTooltip(const LandGraphNode& node, Wording wording)
{
    // BuildLandGraph sets HasPicture once a map of the land has a known size; without one there
    // are no measurements to show, only a dash.
    const QString size = node.HasPicture
        ? Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Размер: %1 × %2")).arg(node.Width).arg(node.Height)
        : Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Размер: —"));
    return QStringList{node.Title, Worded(wording, QT_TRANSLATE_N_NOOP("WorldTexts", "Карт: %n"), node.Maps), size}
        .join(QLatin1Char('\n'));
}

} // namespace mapview
