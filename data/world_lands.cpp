#include "data/world_lands.h"

#include "data/world_index.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace mapview {

namespace {

struct Distance {
    MapEdge Edge;
    int Pixels;
};

// Nearest first; a tie goes west, east, north, south, the order written.
Distance NearestEdge(QSize size, int x, int y)
{
    const Distance all[] = {
        {MapEdge::West, x},
        {MapEdge::East, size.width() - 1 - x},
        {MapEdge::North, y},
        {MapEdge::South, size.height() - 1 - y},
    };
    Distance nearest = all[0];
    for (const Distance& d : all) {
        if (d.Pixels < nearest.Pixels)
            nearest = d;
    }
    return nearest;
}

int DistanceTo(MapEdge edge, QSize size, int x, int y)
{
    switch (edge) {
    case MapEdge::West:
        return x;
    case MapEdge::East:
        return size.width() - 1 - x;
    case MapEdge::North:
        return y;
    case MapEdge::South:
        return size.height() - 1 - y;
    }
    return std::numeric_limits<int>::max();
}

MapEdge Opposite(MapEdge edge)
{
    switch (edge) {
    case MapEdge::West:
        return MapEdge::East;
    case MapEdge::East:
        return MapEdge::West;
    case MapEdge::North:
        return MapEdge::South;
    case MapEdge::South:
        return MapEdge::North;
    }
    return edge;
}

// A point off the picture is near no edge: a record that places its exit
// outside the map draws nothing a traveller could take.
bool Inside(QSize size, int x, int y)
{
    return x >= 0 && y >= 0 && x < size.width() && y < size.height();
}

// An edge exit as found, its source and target as rows of the sources.
struct Join {
    int32_t From;
    int32_t To;
    int32_t Index; // in the source's file, from 0
    int64_t Dx;
    int64_t Dy;
};

struct Rect {
    int64_t X, Y, W, H;
};

bool Overlapping(const Rect& a, const Rect& b)
{
    const int64_t across = std::min(a.X + a.W, b.X + b.W) - std::max(a.X, b.X);
    const int64_t down = std::min(a.Y + a.H, b.Y + b.H) - std::max(a.Y, b.Y);
    return across > kLandTolerance && down > kLandTolerance;
}

// Pairs of pictures that overlap, as positions in rects, the earlier first.
// Pictures are sorted into square cells; a pair is found in every cell both
// reach, and reported from the one that holds the top-left corner of their
// common part alone. Cells grow until the pictures fill a few each, so a
// single huge picture cannot make the grid huge.
std::vector<std::pair<int, int>> OverlappingPairs(const std::vector<Rect>& rects)
{
    std::vector<std::pair<int, int>> pairs;
    if (rects.size() < 2)
        return pairs;
    int64_t sum = 0;
    for (const Rect& r : rects)
        sum += std::max(r.W, r.H);
    int64_t cell = std::max<int64_t>(64, sum / int64_t(rects.size()));
    const auto cells = [&](const Rect& r) { return ((r.W + cell - 1) / cell + 1) * ((r.H + cell - 1) / cell + 1); };
    const int64_t budget = 8 * int64_t(rects.size()) + 64;
    for (;;) {
        int64_t total = 0;
        for (const Rect& r : rects)
            total += cells(r);
        if (total <= budget)
            break;
        cell *= 2;
    }
    const auto key = [](int64_t cx, int64_t cy) { return uint64_t(cx) << 32 | uint64_t(cy); };
    std::vector<std::pair<uint64_t, int>> entries;
    for (int i = 0; i < int(rects.size()); ++i) {
        const Rect& r = rects[size_t(i)];
        if (r.W <= kLandTolerance || r.H <= kLandTolerance)
            continue;
        for (int64_t cx = r.X / cell; cx <= (r.X + r.W - 1) / cell; ++cx) {
            for (int64_t cy = r.Y / cell; cy <= (r.Y + r.H - 1) / cell; ++cy)
                entries.emplace_back(key(cx, cy), i);
        }
    }
    std::sort(entries.begin(), entries.end());
    for (size_t first = 0; first < entries.size();) {
        size_t end = first;
        while (end < entries.size() && entries[end].first == entries[first].first)
            ++end;
        for (size_t i = first; i < end; ++i) {
            for (size_t j = i + 1; j < end; ++j) {
                const Rect& a = rects[size_t(entries[i].second)];
                const Rect& b = rects[size_t(entries[j].second)];
                if (!Overlapping(a, b))
                    continue;
                if (key(std::max(a.X, b.X) / cell, std::max(a.Y, b.Y) / cell) == entries[first].first)
                    pairs.emplace_back(entries[i].second, entries[j].second);
            }
        }
        first = end;
    }
    // Cells far apart may share a key on a land billions of pixels wide;
    // a pair met twice so is told once.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

} // namespace

std::optional<EdgeJoin> EdgeExit(QSize from, const ExitEntry& exit, MapNumber fromNumber, std::optional<QSize> target)
{
    if (!target || exit.TargetMap == fromNumber || !Inside(from, exit.X, exit.Y))
        return std::nullopt;
    const Distance near = NearestEdge(from, exit.X, exit.Y);
    if (near.Pixels > kEdgeExitReach)
        return std::nullopt;
    if (!Inside(*target, exit.ArrivalX, exit.ArrivalY) ||
        DistanceTo(Opposite(near.Edge), *target, exit.ArrivalX, exit.ArrivalY) > kEdgeExitReach)
        return std::nullopt;
    const int64_t alongX = int64_t(exit.X) - exit.ArrivalX;
    const int64_t alongY = int64_t(exit.Y) - exit.ArrivalY;
    switch (near.Edge) {
    case MapEdge::East:
        return EdgeJoin{near.Edge, from.width(), alongY};
    case MapEdge::West:
        return EdgeJoin{near.Edge, -int64_t(target->width()), alongY};
    case MapEdge::North:
        return EdgeJoin{near.Edge, alongX, -int64_t(target->height())};
    case MapEdge::South:
        return EdgeJoin{near.Edge, alongX, from.height()};
    }
    return std::nullopt;
}

int WorldLands::landOf(MapNumber n) const
{
    for (int i = 0; i < int(Lands.size()); ++i) {
        for (const LandMap& map : Lands[i].Maps) {
            if (map.Map == n)
                return i;
        }
    }
    return -1;
}

WorldLands LayOutLands(const QList<LandSource>& maps)
{
    // Rows of maps by number, the first entry of a number alone; walking the
    // slots in order visits the maps by number without sorting.
    std::vector<int32_t> row(kMapNumberSlots, -1);
    for (qsizetype i = 0; i < maps.size(); ++i) {
        int32_t& at = row[size_t(MapNumberSlot(maps[i].Number))];
        if (at < 0)
            at = int32_t(i);
    }

    // Every edge exit once, by source number then file order, and the same
    // joins listed by target in that order for the exits that lead in.
    std::vector<Join> joins;
    std::vector<int32_t> firstJoin(maps.size() + 1, 0);
    std::vector<int32_t> incomingCount(maps.size() + 1, 0);
    {
        for (int slot = 0; slot < kMapNumberSlots; ++slot) {
            const int32_t from = row[size_t(slot)];
            if (from < 0 || !maps[from].PictureSize)
                continue;
            const LandSource& source = maps[from];
            for (qsizetype j = 0; j < source.Exits.size(); ++j) {
                const ExitEntry& exit = source.Exits[j];
                const int32_t to = row[size_t(MapNumberSlot(exit.TargetMap))];
                if (to < 0)
                    continue;
                if (const std::optional<EdgeJoin> join =
                        EdgeExit(*source.PictureSize, exit, source.Number, maps[to].PictureSize)) {
                    joins.push_back({from, to, int32_t(j), join->Dx, join->Dy});
                    ++incomingCount[size_t(to)];
                }
            }
        }
        // Each source's joins, found in number order, are put in the order
        // of the rows, so that a row's start at firstJoin[row].
        std::vector<int32_t> count(maps.size(), 0);
        for (const Join& join : joins)
            ++count[size_t(join.From)];
        for (size_t i = 0; i < size_t(maps.size()); ++i)
            firstJoin[i + 1] = firstJoin[i] + count[i];
        std::vector<Join> grouped(joins.size());
        std::vector<int32_t> next(firstJoin.begin(), firstJoin.end() - 1);
        for (const Join& join : joins)
            grouped[size_t(next[size_t(join.From)]++)] = join;
        joins = std::move(grouped);
    }
    // Positions in joins of the joins leading to each map, by source number
    // then file order: a stable counting sort of joins walked in that order.
    std::vector<int32_t> firstIncoming(maps.size() + 1, 0);
    for (size_t i = 0; i < size_t(maps.size()); ++i)
        firstIncoming[i + 1] = firstIncoming[i] + incomingCount[i];
    std::vector<int32_t> incoming(joins.size());
    {
        std::vector<int32_t> next(firstIncoming.begin(), firstIncoming.end() - 1);
        for (int slot = 0; slot < kMapNumberSlots; ++slot) {
            const int32_t from = row[size_t(slot)];
            if (from < 0)
                continue;
            for (int32_t k = firstJoin[size_t(from)]; k < firstJoin[size_t(from) + 1]; ++k)
                incoming[size_t(next[size_t(joins[size_t(k)].To)]++)] = k;
        }
    }

    struct Place {
        int64_t X = 0;
        int64_t Y = 0;
        bool Placed = false;
        int Order = 0;
    };
    std::vector<Place> place(maps.size());
    std::vector<char> placedSomething(joins.size(), 0);

    struct Found {
        Land Value;
        QList<LandConflict> Conflicts;
        QList<LandOverlap> Overlaps;
    };
    std::vector<Found> found;
    std::vector<int32_t> queue;
    for (int slot = 0; slot < kMapNumberSlots; ++slot) {
        const int32_t start = row[size_t(slot)];
        if (start < 0 || place[size_t(start)].Placed)
            continue;
        queue.clear();
        place[size_t(start)] = {0, 0, true, 0};
        queue.push_back(start);
        const auto put = [&](int32_t map, int64_t x, int64_t y) {
            place[size_t(map)] = {x, y, true, 0};
            queue.push_back(map);
        };
        for (size_t head = 0; head < queue.size(); ++head) {
            const int32_t here = queue[head];
            const Place at = place[size_t(here)];
            for (int32_t k = firstJoin[size_t(here)]; k < firstJoin[size_t(here) + 1]; ++k) {
                const Join& join = joins[size_t(k)];
                if (!place[size_t(join.To)].Placed) {
                    put(join.To, at.X + join.Dx, at.Y + join.Dy);
                    placedSomething[size_t(k)] = 1;
                }
            }
            for (int32_t i = firstIncoming[size_t(here)]; i < firstIncoming[size_t(here) + 1]; ++i) {
                const int32_t k = incoming[size_t(i)];
                const Join& join = joins[size_t(k)];
                if (!place[size_t(join.From)].Placed) {
                    put(join.From, at.X - join.Dx, at.Y - join.Dy);
                    placedSomething[size_t(k)] = 1;
                }
            }
        }

        Found land;
        land.Value.Number = maps[start].Number;
        // Conflicts by map and index: the queue sorted by number.
        std::vector<int32_t> byNumber = queue;
        std::sort(byNumber.begin(), byNumber.end(),
                  [&](int32_t a, int32_t b) { return maps[a].Number < maps[b].Number; });
        for (int32_t map : byNumber) {
            for (int32_t k = firstJoin[size_t(map)]; k < firstJoin[size_t(map) + 1]; ++k) {
                if (placedSomething[size_t(k)])
                    continue;
                const Join& join = joins[size_t(k)];
                const int64_t dx = place[size_t(map)].X + join.Dx - place[size_t(join.To)].X;
                const int64_t dy = place[size_t(map)].Y + join.Dy - place[size_t(join.To)].Y;
                if (dx > kLandTolerance || dx < -kLandTolerance || dy > kLandTolerance || dy < -kLandTolerance)
                    land.Conflicts.append({maps[map].Number, join.Index + 1, maps[join.To].Number, dx, dy});
            }
        }

        int64_t left = std::numeric_limits<int64_t>::max();
        int64_t top = std::numeric_limits<int64_t>::max();
        int64_t right = std::numeric_limits<int64_t>::min();
        int64_t bottom = std::numeric_limits<int64_t>::min();
        for (int32_t map : queue) {
            const Place& p = place[size_t(map)];
            const QSize size = maps[map].PictureSize.value_or(QSize(0, 0));
            left = std::min(left, p.X);
            top = std::min(top, p.Y);
            right = std::max(right, p.X + size.width());
            bottom = std::max(bottom, p.Y + size.height());
        }
        land.Value.Width = right - left;
        land.Value.Height = bottom - top;
        std::vector<Rect> rects;
        rects.reserve(queue.size());
        for (int32_t map : queue) {
            Place& p = place[size_t(map)];
            p.X -= left;
            p.Y -= top;
            const QSize size = maps[map].PictureSize.value_or(QSize(0, 0));
            rects.push_back({p.X, p.Y, size.width(), size.height()});
        }
        for (const auto& [a, b] : OverlappingPairs(rects))
            land.Overlaps.append({maps[queue[size_t(a)]].Number, maps[queue[size_t(b)]].Number});
        std::sort(land.Overlaps.begin(), land.Overlaps.end(),
                  [](const LandOverlap& x, const LandOverlap& y) { return std::pair(x.A, x.B) < std::pair(y.A, y.B); });

        for (size_t i = 0; i < queue.size(); ++i)
            place[size_t(queue[i])].Order = int(i);
        land.Value.Maps.reserve(qsizetype(queue.size()));
        for (int32_t map : byNumber) {
            const Place& p = place[size_t(map)];
            land.Value.Maps.append({maps[map].Number, p.X, p.Y, maps[map].PictureSize, p.Order});
        }
        found.push_back(std::move(land));
    }

    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.Value.Maps.size() > b.Value.Maps.size(); // found by number already
    });
    WorldLands lands;
    lands.Lands.reserve(qsizetype(found.size()));
    for (Found& land : found) {
        lands.Lands.append(std::move(land.Value));
        lands.Conflicts += land.Conflicts;
        lands.Overlaps += land.Overlaps;
    }
    return lands;
}

WorldLands LayOutLands(const WorldIndex& index)
{
    QList<LandSource> maps;
    maps.reserve(index.Maps.size());
    for (const WorldMap& map : index.Maps)
        maps.append({map.Number, map.PictureSize, map.Exits});
    return LayOutLands(maps);
}

} // namespace mapview
