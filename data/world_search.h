#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "data/world_route.h"
#include "data/wording.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace mapview {

class WorldIndex;

enum class SearchSubject { Monsters, Exits, HiddenObjects };

// Kind codes 0 to 19 have a figure on the canvas; every other code is drawn
// as nothing and counts as "other" in a search.
inline constexpr int16_t kKindsWithFigure = 20;
bool HasKindFigure(int16_t kind);
// The monster a kind stands for, "Эльф" to "Элементаль земли"; empty for
// kind 8, which has a figure but no name, and for codes without a figure.
QString MonsterKindName(int16_t kind, Wording wording = Wording::Output);

// What to look for. Every filter left unset lets every record through; the
// ranges are inclusive and compare the values as stored.
struct SearchQuery {
    SearchSubject What = SearchSubject::Monsters;

    // Monsters. With no kind and without OtherKinds, every kind.
    QList<int16_t> Kinds;
    bool OtherKinds = false; // also every code without a figure
    std::optional<int> MinExperience;
    std::optional<int> MaxExperience;
    std::optional<int> MinHP;
    std::optional<int> MaxHP;
    bool GuardsOnly = false; // Guard exactly 1

    // Exits.
    std::optional<MapNumber> Target;
    // Exits whose RequiredItem is one of these; an empty list (a name that
    // matches no item) lets nothing through.
    std::optional<QList<int16_t>> Items;
    bool PassableOnly = false;   // RequiredItem and LevelLimit 0 or less
    std::optional<int> MaxLevel; // LevelLimit up to this; exits without a limit (0 or less) too
};

// Where the distances are counted from, and which exits count.
struct SearchStart {
    MapNumber From = 0;
    RouteOptions Options;
};

inline constexpr int32_t kUnreachable = std::numeric_limits<int32_t>::max();

// One record that matched. Twelve bytes, so that all 200,000 monsters of a
// large world sort and re-sort quickly.
struct SearchHit {
    int32_t Node = 0;             // a row of WorldIndex::Maps, or -1 - i for WorldIndex::Unlisted[i]
    MapNumber Map = 0;            // that map's number
    uint16_t Record = 0;          // position in its file, from 0
    int32_t Steps = kUnreachable; // fewest exits from the start; kUnreachable without a start

    int index() const { return Record + 1; } // as the command line and the table count
    bool reachable() const { return Steps != kUnreachable; }
};

// The records of the world that match, nearest first, then by map number,
// then in file order, unreachable ones (all of them without a start) last.
// Each map number is searched once, however many catalogue lines name it.
// Monsters and hidden objects come from the catalogue's maps; exits also
// from the maps only exits lead to. Nothing is read from the files: the
// index holds the records.
std::vector<SearchHit> SearchWorld(const WorldIndex& index, const SearchQuery& query,
                                   std::optional<SearchStart> start = std::nullopt);
// The same into hits, whose memory is reused: a window that searches on
// every keystroke keeps one vector rather than touching fresh pages each time.
void SearchWorld(const WorldIndex& index, const SearchQuery& query, std::optional<SearchStart> start,
                 std::vector<SearchHit>& hits);

// Fewest exits from start to every map, by map number; kUnreachable for the
// maps it cannot reach. One breadth-first pass over the index's exits.
void StepsFrom(const WorldIndex& index, const SearchStart& start, std::vector<int32_t>& stepsByMap);
inline std::size_t StepsSlot(MapNumber n)
{
    return std::size_t(int(n) - std::numeric_limits<MapNumber>::min());
}

// The record a hit stands for; the subject must be the one searched.
const MonsterEntry& HitMonster(const WorldIndex& index, const SearchHit& hit);
const ExitEntry& HitExit(const WorldIndex& index, const SearchHit& hit);
const HiddenObject& HitHiddenObject(const WorldIndex& index, const SearchHit& hit);
// X and Y of the hit's record.
std::pair<int16_t, int16_t> HitPosition(const WorldIndex& index, SearchSubject what, const SearchHit& hit);

} // namespace mapview
