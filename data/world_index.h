#pragma once

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "data/regular_file.h"

#include <QList>
#include <QSize>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace mapview {

// One line of the map catalogue with the figures of the map it names.
struct WorldMap {
    MapNumber Number = 0;
    QString PictureFileName; // as listed, e.g. 05.map.full
    QString Title;           // the catalogue's title, cut at its first NUL
    QString CatalogueLine;   // "Деревня(05)"
    std::optional<QSize> PictureSize;
    int16_t StoredHiddenObjects = 0;
    int16_t StoredMonsters = 0;
    int16_t StoredExits = 0;
    int ReadHiddenObjects = 0;
    int ReadMonsters = 0;
    int32_t Experience = 0; // the same 32-bit sum as the map line
    int Guards = 0;         // monsters whose guard flag is exactly 1
    QList<ExitEntry> Exits; // those read, in table order
    // The records read, in file order, for searching the world without
    // reading the files again: plain 16-bit fields side by side, shared
    // between copies of the map.
    QList<MonsterEntry> Monsters;
    QList<HiddenObject> HiddenObjects;
    int Entrances = 0; // exits of other maps that lead here; set once the index is complete
    // Picture, title, hidden objects, monsters, exits.
    std::array<FileStamp, 5> Stamps{};
};

// A map that exits lead to but the catalogue does not list (it has no
// picture file). The viewer still enters it through those exits and shows its
// exit markers, so its exits are part of the world's routes.
struct UnlistedMap {
    MapNumber Number = 0;
    QList<ExitEntry> Exits;
    FileStamp ExitStamp;
};

// An exit as a route search sees it.
struct WorldEdge {
    MapNumber Target = 0;
    bool NeedsItem = false;     // RequiredItem above 0
    bool HasLevelLimit = false; // LevelLimit above 0
};

// The parts of a build, in order.
enum class WorldIndexPhase { Listing, CatalogueMaps, UnlistedMaps };

struct WorldIndexHooks {
    // Maps done so far against the catalogue's numbered lines.
    std::function<void(int done, int total)> Progress;
    // Maps in catalogue order as they are read, in batches.
    std::function<void(QList<WorldMap> maps)> Delivered;
    // Looked at before every step of every phase: each entry of the folder,
    // each catalogue map, each unlisted map.
    const std::atomic<bool>* Cancelled = nullptr;
    // Called before each of those steps unless cancelled, on the thread that
    // builds; tests hold a build inside a phase with it.
    std::function<void(WorldIndexPhase phase)> BeforeStep;
    // The folder's stamps as a listing just before found them: the maps of a
    // previous index are checked against these instead of being looked at
    // one file at a time. A name missing from them is a missing file.
    const FolderStamps* Stamps = nullptr;
};

class WorldIndex {
public:
    QList<WorldMap> Maps;        // catalogue order
    QList<UnlistedMap> Unlisted; // in the order they were found
    int MapsRead = 0;            // catalogue maps read by the last build rather than kept

    // Number lookup and entrances; the builder calls it once every map is in.
    void finish();
    // Reads the exits of unlisted maps reached from the given maps, and of
    // those maps themselves when unlisted, so a route can start anywhere.
    // Unlisted maps of previous whose exit file is unchanged are kept. False
    // when cancelled through hooks, with the index left incomplete.
    bool addUnlistedMaps(const QString& dataFolder, const QList<MapNumber>& from, const WorldIndex* previous = nullptr,
                         const WorldIndexHooks& hooks = {});

    // The first catalogue line of map n, or nothing.
    const WorldMap* listed(MapNumber n) const;
    // Exits of map n whether listed or not; empty for a map without files.
    const QList<ExitEntry>& exitsOf(MapNumber n) const;
    // The same exits in the same order, all maps' side by side in memory: a
    // search through every map then reads memory in order.
    std::span<const WorldEdge> edgesOf(MapNumber n) const;
    // "Деревня(1)", "(99)" for an untitled map, "(7)" for a map the catalogue
    // does not list.
    QString lineOf(MapNumber n) const;

private:
    // Per map number: row in Maps (>= 0), -1 unknown, -2 - i for Unlisted[i].
    std::vector<int32_t> node_;
    std::vector<WorldEdge> edges_;
    std::vector<int32_t> firstEdge_; // per map number, and one past the last
};

// Reads every map of the catalogue, keeping from previous the maps whose five
// files are unchanged. Picture files whose name gives no map number are left
// out: no map can be loaded for them, so they have no files and no figures.
// Returns nothing when cancelled.
std::optional<WorldIndex> BuildWorldIndex(const QString& dataFolder, const WorldIndex* previous = nullptr,
                                          const WorldIndexHooks& hooks = {});

} // namespace mapview
