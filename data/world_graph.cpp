/*
 * Turns the exits of an index's maps into a graph with at most one edge between two maps, each
 * edge keeping the steps of both directions. BuildWorldGraph groups the exits by pair of maps,
 * sorts nodes and edges, then calls finish(), which builds the tables that edgesAt() and around()
 * work from. Those tables hold positions in Nodes and Edges, so finish() must run again after
 * either list changes. around() cuts a neighbourhood out as a graph of its own, and the tooltip
 * functions put nodes and edges into words.
 */
#include "data/world_graph.h"

#include "data/world_index.h"

#include <algorithm>
#include <limits>

namespace mapview {

namespace {

uint32_t PairKey(MapNumber low, MapNumber high)
{
    // Shifts the type's smallest number to 0, since a negative number's sign bits would spill into
    // the other half of the key. A 16-bit -1 becomes 32767. The key holds only numbers of up to 16
    // bits.
    const auto slot = [](MapNumber n) { return uint32_t(int(n) - std::numeric_limits<MapNumber>::min()); };
    return slot(low) << 16 | slot(high);
}

bool AsksSomething(const RouteStep& step)
{
    // Zero or less in either field means that the exit does not ask for it.
    return step.Entry.RequiredItem > 0 || step.Entry.LevelLimit > 0;
}

} // namespace

std::span<const int32_t> WorldGraph::edgesAt(int node) const
{
    // The table has one entry more than there are nodes: with 3 nodes it has 4, so node 2 passes
    // and node 3 does not. While it is empty, no node passes.
    if (node < 0 || size_t(node) + 1 >= firstEdge_.size())
        return {};
    // A view into adjacency_, valid only until finish() rebuilds it.
    return std::span<const int32_t>(adjacency_).subspan(firstEdge_[node], firstEdge_[node + 1] - firstEdge_[node]);
}

void WorldGraph::finish()
{
    row_.clear();
    row_.reserve(Nodes.size());
    for (qsizetype i = 0; i < Nodes.size(); ++i)
        row_.insert(Nodes[i].Map, int(i));
    // An edge is only as good as its ends: one naming a map that is not a
    // node (a graph put together by hand, or read back from a drawing) would
    // index the tables with -1.
    Edges.removeIf([this](const WorldGraphEdge& edge) { return !contains(edge.A) || !contains(edge.B); });
    std::vector<int32_t> degree(Nodes.size() + 1, 0);
    for (const WorldGraphEdge& edge : std::as_const(Edges)) {
        ++degree[nodeIndex(edge.A)];
        ++degree[nodeIndex(edge.B)];
    }
    // Running sums of the degrees: 2, 1, 1 give 0, 2, 3, 4, so node 0 owns places 0 and 1 of
    // adjacency_, node 1 place 2 and node 2 place 3.
    firstEdge_.assign(Nodes.size() + 1, 0);
    for (qsizetype i = 0; i < Nodes.size(); ++i)
        firstEdge_[i + 1] = firstEdge_[i] + degree[i];
    adjacency_.assign(size_t(firstEdge_.back()), 0);
    // The next free place of each node, starting at its first. Edges are placed in index order, so
    // each node's list comes out ascending.
    std::vector<int32_t> filled(firstEdge_.begin(), firstEdge_.end() - 1);
    for (qsizetype e = 0; e < Edges.size(); ++e) {
        adjacency_[filled[nodeIndex(Edges[e].A)]++] = int32_t(e);
        adjacency_[filled[nodeIndex(Edges[e].B)]++] = int32_t(e);
    }
}

WorldGraph WorldGraph::around(MapNumber centre, int radius) const
{
    WorldGraph part;
    const int start = nodeIndex(centre);
    if (start < 0)
        return part;
    std::vector<int> distance(Nodes.size(), -1);
    // Nothing is taken out of the queue, only head moves on, so in the end it holds every node
    // reached.
    std::vector<int> queue{start};
    distance[start] = 0;
    for (size_t head = 0; head < queue.size(); ++head) {
        const int node = queue[head];
        // Nodes at the radius are kept but not searched from: 0 gives the centre alone. A negative
        // radius never matches, so everything connected to the centre is taken.
        if (distance[node] == radius)
            continue;
        for (int32_t e : edgesAt(node)) {
            const WorldGraphEdge& edge = Edges[e];
            const int other = nodeIndex(edge.A == Nodes[node].Map ? edge.B : edge.A);
            if (distance[other] < 0) {
                distance[other] = distance[node] + 1;
                queue.push_back(other);
            }
        }
    }
    // Rows kept in their order keep both lists sorted.
    std::sort(queue.begin(), queue.end());
    std::vector<int32_t> edges;
    for (int node : queue) {
        // Copied as it is: its counts of exits and entrances still speak of the whole graph.
        part.Nodes.append(Nodes[node]);
        for (int32_t e : edgesAt(node)) {
            const WorldGraphEdge& edge = Edges[e];
            // Each edge once, from its end A.
            if (edge.A == Nodes[node].Map && distance[nodeIndex(edge.B)] >= 0)
                edges.push_back(e);
        }
    }
    std::sort(edges.begin(), edges.end());
    part.Edges.reserve(qsizetype(edges.size()));
    for (int32_t e : edges)
        part.Edges.append(Edges[e]);
    // Rows and edge positions differ from the whole graph's, so the part needs tables of its own.
    part.finish();
    return part;
}

WorldGraph BuildWorldGraph(const WorldIndex& index)
{
    // Every map whose exits were read: the first catalogue line of each
    // number, and the unlisted maps.
    QList<MapNumber> sources;
    for (const WorldMap& map : index.Maps) {
        if (index.listed(map.Number) == &map)
            sources.append(map.Number);
    }
    for (const UnlistedMap& map : index.Unlisted)
        sources.append(map.Number);

    struct Pair {
        QList<RouteStep> LowToHigh;
        QList<RouteStep> HighToLow;
    };
    QHash<uint32_t, Pair> pairs;
    QHash<MapNumber, int> entrances;
    // Entered with 0 so that a map nothing leads to still becomes a node; the keys of this hash
    // are the graph's nodes.
    for (MapNumber n : std::as_const(sources))
        entrances.insert(n, 0);
    for (MapNumber from : std::as_const(sources)) {
        const QList<ExitEntry>& exits = index.exitsOf(from);
        for (qsizetype k = 0; k < exits.size(); ++k) {
            const MapNumber to = exits[k].TargetMap;
            int& in = entrances[to]; // a map an exit leads to is a node
            // An exit back into its own map makes no edge and no entrance, though the node's Exits
            // still counts it.
            if (to == from)
                continue;
            ++in;
            // Both directions share one key: 3 to 7 and 7 to 3 both land in the pair of 3 and 7,
            // the first in LowToHigh, the second in HighToLow.
            Pair& pair = pairs[PairKey(std::min(from, to), std::max(from, to))];
            (from < to ? pair.LowToHigh : pair.HighToLow).append({from, int(k + 1), exits[k]});
        }
    }

    WorldGraph graph;
    QList<MapNumber> numbers = entrances.keys();
    std::sort(numbers.begin(), numbers.end());
    graph.Nodes.reserve(numbers.size());
    for (MapNumber n : std::as_const(numbers)) {
        const WorldMap* listed = index.listed(n);
        graph.Nodes.append({
            .Map = n,
            .Label = OnOneLine(index.lineOf(n)),
            .Listed = listed != nullptr,
            .HasPicture = listed && listed->Stamps[0].isFile(),
            .Exits = int(index.exitsOf(n).size()),
            .Entrances = entrances.value(n),
        });
    }

    graph.Edges.reserve(pairs.size());
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        Pair& pair = it.value();
        WorldGraphEdge edge;
        edge.BothWays = !pair.LowToHigh.isEmpty() && !pair.HighToLow.isEmpty();
        // A is the map that the Forward steps leave from: the lower one if it has an exit to the
        // other, else the higher. With only 7 to 3, A is 7 and B is 3. Forward is thus never
        // empty.
        if (!pair.LowToHigh.isEmpty()) {
            edge.A = pair.LowToHigh.first().Map;
            edge.B = pair.LowToHigh.first().Entry.TargetMap;
            edge.Forward = std::move(pair.LowToHigh);
            edge.Backward = std::move(pair.HighToLow);
        } else {
            edge.A = pair.HighToLow.first().Map;
            edge.B = pair.HighToLow.first().Entry.TargetMap;
            edge.Forward = std::move(pair.HighToLow);
        }
        // all_of is true for an empty list, so a one-way edge is judged by Forward alone. A single
        // exit that asks for nothing, in either direction, leaves the edge undashed.
        edge.Dashed = std::all_of(edge.Forward.cbegin(), edge.Forward.cend(), AsksSomething) &&
            std::all_of(edge.Backward.cbegin(), edge.Backward.cend(), AsksSomething);
        graph.Edges.append(std::move(edge));
    }
    // The hash gives the pairs in no fixed order. Each pair made one edge, so no two compare equal
    // and the order is the same on every run.
    std::sort(graph.Edges.begin(), graph.Edges.end(), [](const WorldGraphEdge& x, const WorldGraphEdge& y) {
        return std::pair(x.A, x.B) < std::pair(y.A, y.B);
    });
    graph.finish();
    return graph;
}

QString NodeTooltip(const WorldIndex& index, const WorldGraphNode& node, Wording wording)
{
    QStringList lines{node.Label};
    // A map outside the catalogue has no stored figures to show, so its exits come from the node's
    // own count.
    if (const WorldMap* map = index.listed(node.Map)) {
        lines.append(map->PictureSize ? Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Размер: %1 × %2"))
                                            .arg(map->PictureSize->width())
                                            .arg(map->PictureSize->height())
                                      : Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Размер: —")));
        lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Монстры: %1, гварды: %2"))
                         .arg(map->StoredMonsters)
                         .arg(map->Guards));
        lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Опыт: %1")).arg(map->Experience));
        lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Сундуки: %1")).arg(map->StoredHiddenObjects));
        lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Выходы: %1")).arg(map->StoredExits));
    } else {
        lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Нет в каталоге")));
        lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Выходы: %1")).arg(node.Exits));
    }
    lines.append(Worded(wording, QT_TRANSLATE_NOOP("WorldTexts", "Входы: %1")).arg(node.Entrances));
    return lines.join(QLatin1Char('\n'));
}

QString EdgeTooltip(const WorldIndex& index, const WorldGraphEdge& edge, ItemNames& items, Wording wording)
{
    QStringList lines;
    // One line for each exit, those leaving A first.
    for (const QList<RouteStep>* steps : {&edge.Forward, &edge.Backward}) {
        for (const RouteStep& step : *steps)
            lines.append(RouteStepText(index, step, items.name(step.Entry.RequiredItem), wording));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace mapview
