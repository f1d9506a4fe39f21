/*
 * Answers searches over the records a WorldIndex already holds. SearchWorld runs StepsFrom when a
 * start is given, sorts the maps by distance and number, then walks each map's records in file
 * order, so the hits need no sort of their own. A hit stores only positions, and the Hit functions
 * turn it back into a record, so they need the same, unchanged index that was searched.
 */
#include "data/world_search.h"

#include "data/world_index.h"

#include <algorithm>
#include <bitset>
#include <memory>

namespace mapview {

namespace {

constexpr std::size_t kSlots = 65536;

// An unset bound is open: with low 10 and no high, 10 passes and 9 fails. A low above the high
// lets nothing through.
bool InRange(int value, const std::optional<int>& low, const std::optional<int>& high)
{
    return (!low || value >= *low) && (!high || value <= *high);
}

// A set of 16-bit codes, one bit each, so the test per record is one lookup
// however many codes a query names (a part of an item name may match
// hundreds of items).
class CodeSet {
public:
    void add(int16_t code) { bits_.set(Bit(code)); }
    bool contains(int16_t code) const { return bits_.test(Bit(code)); }

private:
    // Going through uint16_t puts negative codes in the upper half, -1 at 65535. Cast straight to
    // size_t, -1 would be a huge index and the bitset would throw.
    static std::size_t Bit(int16_t code) { return std::size_t(uint16_t(code)); }
    std::bitset<kSlots> bits_;
};

// The kinds a query lets through; nothing when it names none.
std::unique_ptr<CodeSet> KindsOf(const SearchQuery& query)
{
    if (query.Kinds.isEmpty() && !query.OtherKinds)
        return nullptr;
    auto kinds = std::make_unique<CodeSet>();
    for (int16_t kind : query.Kinds)
        kinds->add(kind);
    if (query.OtherKinds) {
        // The counter is an int because an int16_t can never exceed 32767, so the loop would not
        // end.
        for (int code = std::numeric_limits<int16_t>::min(); code <= std::numeric_limits<int16_t>::max(); ++code) {
            if (!HasKindFigure(int16_t(code)))
                kinds->add(int16_t(code));
        }
    }
    return kinds;
}

// A missing list gives null, which switches the filter off; an empty list gives an empty set,
// which no exit passes. KindsOf differs: there an empty list alone means no filter.
std::unique_ptr<CodeSet> ItemsOf(const SearchQuery& query)
{
    if (!query.Items)
        return nullptr;
    auto items = std::make_unique<CodeSet>();
    for (int16_t item : *query.Items)
        items->add(item);
    return items;
}

bool MonsterMatches(const MonsterEntry& m, const SearchQuery& query, const CodeSet* kinds)
{
    return (!kinds || kinds->contains(m.Kind)) && InRange(m.Experience, query.MinExperience, query.MaxExperience) &&
        InRange(m.HP, query.MinHP, query.MaxHP) && (!query.GuardsOnly || m.Guard == 1);
}

bool ExitMatches(const ExitEntry& exit, const SearchQuery& query, const CodeSet* items)
{
    if (query.Target && exit.TargetMap != *query.Target)
        return false;
    if (items && !items->contains(exit.RequiredItem))
        return false;
    if (query.PassableOnly && (exit.RequiredItem > 0 || exit.LevelLimit > 0))
        return false;
    // With MaxLevel 20, limits of 0, 5 and 20 pass and 21 does not.
    return !query.MaxLevel || exit.LevelLimit <= 0 || exit.LevelLimit <= *query.MaxLevel;
}

// Undoes the node numbering of SearchWorld: node 4 is Maps[4], -1 is Unlisted[0] and -3 is
// Unlisted[2].
const QList<ExitEntry>& NodeExits(const WorldIndex& index, int32_t node)
{
    return node >= 0 ? index.Maps[node].Exits : index.Unlisted[-1 - node].Exits;
}

} // namespace

bool HasKindFigure(int16_t kind)
{
    return kind >= 0 && kind < kKindsWithFigure;
}

QString MonsterKindName(int16_t kind, Wording wording)
{
    // The position is the kind code, so kind 8 keeps an empty entry; dropping it would shift every
    // later name.
    static const char* const names[kKindsWithFigure] = {
        QT_TRANSLATE_NOOP("WorldTexts", "Эльф"),
        QT_TRANSLATE_NOOP("WorldTexts", "Человек"),
        QT_TRANSLATE_NOOP("WorldTexts", "Гном"),
        QT_TRANSLATE_NOOP("WorldTexts", "Орк"),
        QT_TRANSLATE_NOOP("WorldTexts", "Зомб"),
        QT_TRANSLATE_NOOP("WorldTexts", "Скелет Лучник"),
        QT_TRANSLATE_NOOP("WorldTexts", "Мыш"),
        QT_TRANSLATE_NOOP("WorldTexts", "Троль"),
        "",
        QT_TRANSLATE_NOOP("WorldTexts", "Мечник"),
        QT_TRANSLATE_NOOP("WorldTexts", "Человек охранник"),
        QT_TRANSLATE_NOOP("WorldTexts", "Жук"),
        QT_TRANSLATE_NOOP("WorldTexts", "Биха"),
        QT_TRANSLATE_NOOP("WorldTexts", "Паладин"),
        QT_TRANSLATE_NOOP("WorldTexts", "Колобок"),
        QT_TRANSLATE_NOOP("WorldTexts", "Женщина"),
        QT_TRANSLATE_NOOP("WorldTexts", "Бог огня"),
        QT_TRANSLATE_NOOP("WorldTexts", "Немертвый"),
        QT_TRANSLATE_NOOP("WorldTexts", "Элементаль огня"),
        QT_TRANSLATE_NOOP("WorldTexts", "Элементаль земли"),
    };
    // The range test comes first because codes such as -1 or 20 would read outside the table.
    return HasKindFigure(kind) && *names[kind] ? Worded(wording, names[kind]) : QString();
}

void StepsFrom(const WorldIndex& index, const SearchStart& start, std::vector<int32_t>& stepsByMap)
{
    stepsByMap.assign(kSlots, kUnreachable);
    // A queue of every map number fits in the table's own size; the order
    // found is the order of distance.
    thread_local std::vector<MapNumber> queue;
    queue.clear();
    stepsByMap[StepsSlot(start.From)] = 0;
    queue.push_back(start.From);
    // The queue grows while it is read, so it is walked by index and the map number is copied; a
    // reference could dangle after push_back.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const MapNumber map = queue[head];
        const int32_t next = stepsByMap[StepsSlot(map)] + 1;
        for (const WorldEdge& exit : index.edgesOf(map)) {
            int32_t& steps = stepsByMap[StepsSlot(exit.Target)];
            // The first visit already gives the fewest steps, so a map with a value is left alone.
            // This also queues each map at most once, which ends the loop when exits form a
            // circle.
            if (steps != kUnreachable || !Passable(exit, start.Options))
                continue;
            steps = next;
            queue.push_back(exit.Target);
        }
    }
}

void SearchWorld(const WorldIndex& index, const SearchQuery& query, std::optional<SearchStart> start,
                 std::vector<SearchHit>& hits)
{
    hits.clear();
    // Without a start this buffer may still hold an earlier search's distances; stepsTo then
    // answers kUnreachable and does not read it.
    thread_local std::vector<int32_t> steps;
    if (start)
        StepsFrom(index, *start, steps);
    const auto stepsTo = [&](MapNumber n) { return start ? steps[StepsSlot(n)] : kUnreachable; };

    // Maps are put in order first, a few thousand of them, and their records
    // then come out in order without sorting hundreds of thousands of hits.
    struct Place {
        int32_t Steps;
        MapNumber Map;
        int32_t Node;
    };
    thread_local std::vector<Place> places;
    places.clear();
    places.reserve(std::size_t(index.Maps.size() + index.Unlisted.size()));
    for (qsizetype row = 0; row < index.Maps.size(); ++row) {
        const WorldMap& map = index.Maps[row];
        // Addresses are compared, so map must stay a reference into index.Maps; a copy would never
        // match.
        if (index.listed(map.Number) != &map)
            continue; // a second line of the same number reads the same files
        places.push_back({stepsTo(map.Number), map.Number, int32_t(row)});
    }
    // Only an exit search adds negative nodes, so the other two cases below can index Maps with
    // Node directly.
    if (query.What == SearchSubject::Exits) {
        for (qsizetype i = 0; i < index.Unlisted.size(); ++i) {
            const UnlistedMap& map = index.Unlisted[i];
            places.push_back({stepsTo(map.Number), map.Number, int32_t(-1 - i)});
        }
    }
    // kUnreachable is the largest int32_t, so unreachable maps sort last; without a start all
    // steps are equal and the map number decides.
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.Steps != b.Steps ? a.Steps < b.Steps : a.Map < b.Map; });

    const std::unique_ptr<CodeSet> kinds = query.What == SearchSubject::Monsters ? KindsOf(query) : nullptr;
    const std::unique_ptr<CodeSet> items = query.What == SearchSubject::Exits ? ItemsOf(query) : nullptr;
    for (const Place& place : places) {
        const auto add = [&](qsizetype record) {
            hits.push_back({place.Node, place.Map, uint16_t(record), place.Steps});
        };
        switch (query.What) {
        case SearchSubject::Monsters: {
            const QList<MonsterEntry>& monsters = index.Maps[place.Node].Monsters;
            for (qsizetype i = 0; i < monsters.size(); ++i) {
                if (MonsterMatches(monsters[i], query, kinds.get()))
                    add(i);
            }
            break;
        }
        case SearchSubject::Exits: {
            const QList<ExitEntry>& exits = NodeExits(index, place.Node);
            for (qsizetype i = 0; i < exits.size(); ++i) {
                if (ExitMatches(exits[i], query, items.get()))
                    add(i);
            }
            break;
        }
        case SearchSubject::HiddenObjects:
            for (qsizetype i = 0; i < index.Maps[place.Node].HiddenObjects.size(); ++i)
                add(i);
            break;
        }
    }
}

std::vector<SearchHit> SearchWorld(const WorldIndex& index, const SearchQuery& query, std::optional<SearchStart> start)
{
    std::vector<SearchHit> hits;
    SearchWorld(index, query, start, hits);
    return hits;
}

const MonsterEntry& HitMonster(const WorldIndex& index, const SearchHit& hit)
{
    return index.Maps[hit.Node].Monsters[hit.Record];
}

const ExitEntry& HitExit(const WorldIndex& index, const SearchHit& hit)
{
    return NodeExits(index, hit.Node)[hit.Record];
}

const HiddenObject& HitHiddenObject(const WorldIndex& index, const SearchHit& hit)
{
    return index.Maps[hit.Node].HiddenObjects[hit.Record];
}

// A hit does not record its subject, so what must be the one searched for; another would look up
// the same position in a different list, possibly past its end.
std::pair<int16_t, int16_t> HitPosition(const WorldIndex& index, SearchSubject what, const SearchHit& hit)
{
    switch (what) {
    case SearchSubject::Monsters: {
        const MonsterEntry& m = HitMonster(index, hit);
        return {m.X, m.Y};
    }
    case SearchSubject::Exits: {
        const ExitEntry& e = HitExit(index, hit);
        return {e.X, e.Y};
    }
    case SearchSubject::HiddenObjects: {
        const HiddenObject& h = HitHiddenObject(index, hit);
        return {h.X, h.Y};
    }
    }
    return {0, 0};
}

} // namespace mapview
