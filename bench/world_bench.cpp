// The atlas's costs on a world of 10,000 maps: building the world index
// against the least any index must do (open, read and close the same files),
// and a route query and a filter keystroke, which are set against a frame.
// The world search: one search with distances, a filter change in the
// results table, and the memory of the records the index keeps for them.

#include "bench/bench_world.h"
#include "data/map_title.h"
#include "data/world_index.h"
#include "data/world_route.h"
#include "data/world_search.h"
#include "ui/atlas_model.h"
#include "ui/search_model.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr int kMaps = 10000;
constexpr int kMonstersPerMap = 20;
constexpr int kExitsPerMap = 10;
constexpr int kHiddenObjectsPerMap = 5;
constexpr double kFrameSeconds = 1.0 / 60;

// Every map's exit 1 leads to the next map, the others anywhere; one exit in
// ten asks for an item and one in ten has a level limit.
QList<ExitEntry> WorldExits(int map, std::mt19937& random)
{
    QList<ExitEntry> exits = ScatteredExits(kExitsPerMap, QSize(800, 600), QRect(), uint32_t(map));
    std::uniform_int_distribution<int> anyMap(1, kMaps);
    for (int k = 0; k < exits.size(); ++k) {
        ExitEntry& exit = exits[k];
        exit.TargetMap = int16_t(k == 0 ? map % kMaps + 1 : anyMap(random));
        exit.RequiredItem = int16_t(random() % 10 == 0 ? 1 + random() % 400 : 0);
        exit.LevelLimit = int16_t(random() % 10 == 0 ? 1 + random() % 80 : 0);
    }
    return exits;
}

struct AtlasWorld {
    QTemporaryDir dir;
    std::vector<std::string> paths[5]; // picture, title, hidden objects, monsters, exits
    MapNumber routeFrom = 1;
    MapNumber routeTo = 1;

    AtlasWorld()
    {
        const QImage picture = PatternedPicture(QSize(4, 4), 3);
        std::mt19937 random(11);
        for (int i = 1; i <= kMaps; ++i) {
            const auto n = MapNumber(i);
            MapContents map;
            map.Picture = picture;
            map.Title = QStringLiteral("Деревня %1").arg(i);
            map.Monsters = ScatteredMonsters(kMonstersPerMap, QSize(800, 600), QRect(), uint32_t(i));
            map.Exits = WorldExits(i, random);
            map.HiddenObjects = ScatteredHiddenObjects(kHiddenObjectsPerMap, QSize(800, 600), uint32_t(i));
            WriteMap(dir.path(), n, map);
            const MapFile files[] = {MapFile::Picture, MapFile::Title, MapFile::HiddenObjects, MapFile::Monsters,
                                     MapFile::Exits};
            for (int f = 0; f < 5; ++f)
                paths[f].push_back(QFile::encodeName(MapFilePath(dir.path(), n, files[f])).toStdString());
        }
    }
};

AtlasWorld& World()
{
    static AtlasWorld world;
    return world;
}

// Built once for the query benchmarks.
const WorldIndex& Index()
{
    static const WorldIndex index = [] {
        WorldIndex built = BuildWorldIndex(World().dir.path()).value_or(WorldIndex());
        // The query that walks furthest: to the map a search from map 1
        // reaches last.
        std::vector<bool> seen(kMaps + 1, false);
        std::vector<MapNumber> queue{1};
        seen[1] = true;
        for (size_t head = 0; head < queue.size(); ++head) {
            for (const ExitEntry& exit : built.exitsOf(queue[head])) {
                if (exit.TargetMap >= 1 && exit.TargetMap <= kMaps && !seen[exit.TargetMap]) {
                    seen[exit.TargetMap] = true;
                    queue.push_back(exit.TargetMap);
                }
            }
        }
        World().routeTo = queue.back();
        return built;
    }();
    return index;
}

// ---- Index -------------------------------------------------------------------

bool ReadAt(int fd, char* buffer, size_t length, off_t offset)
{
    return ::pread(fd, buffer, length, offset) >= 0;
}

// What any index must do: open each of a map's five files, read what it
// needs (the header of the picture, the title field, the whole record files)
// and close it.
void IndexFloor(benchmark::State& state)
{
    const AtlasWorld& world = World();
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        for (int i = 0; i < kMaps; ++i) {
            for (int f = 0; f < 5; ++f) {
                const int fd = ::open(world.paths[f][i].c_str(), O_RDONLY | O_CLOEXEC);
                struct stat info { };
                bool read = fd >= 0 && ::fstat(fd, &info) == 0;
                if (f == 0)
                    read = read && ReadAt(fd, buffer.data(), 48, 0);
                else if (f == 1)
                    read =
                        read && ReadAt(fd, buffer.data(), kTitleFieldLength, info.st_size - kTitleFieldDistanceFromEnd);
                else
                    read = read && ReadAt(fd, buffer.data(), size_t(info.st_size), 0);
                if (!read)
                    state.SkipWithError("a map file cannot be read");
                benchmark::DoNotOptimize(buffer.data());
                ::close(fd);
            }
        }
    }
    state.counters["maps"] = kMaps;
}

void IndexBuild(benchmark::State& state)
{
    const QString folder = World().dir.path();
    for (auto _ : state) {
        const std::optional<WorldIndex> index = BuildWorldIndex(folder);
        if (!index || index->Maps.size() != kMaps)
            state.SkipWithError("the index is incomplete");
        benchmark::DoNotOptimize(index);
    }
}

// Opening the atlas again with nothing changed: a status call per file.
void IndexRebuildUnchanged(benchmark::State& state)
{
    const QString folder = World().dir.path();
    const WorldIndex& previous = Index();
    for (auto _ : state) {
        const std::optional<WorldIndex> index = BuildWorldIndex(folder, &previous);
        if (!index || index->MapsRead != 0)
            state.SkipWithError("maps were read again");
    }
}

// ---- Queries -------------------------------------------------------------------

void RouteQuery(benchmark::State& state)
{
    const WorldIndex& index = Index();
    const MapNumber to = World().routeTo;
    std::optional<QList<RouteStep>> route;
    for (auto _ : state) {
        route = FindRoute(index, 1, to);
        benchmark::DoNotOptimize(route);
    }
    state.counters["steps"] = route ? double(route->size()) : -1;
}

// One keystroke in the search field: the filter changes and the proxy, sorted
// by number, filters and sorts the 10,000 rows again.
void FilterKeystroke(benchmark::State& state)
{
    AtlasTableModel model;
    model.appendMaps(Index().Maps);
    model.setCompleteMaps(Index().Maps);
    AtlasFilterModel proxy;
    proxy.setSourceModel(&model);
    proxy.setDynamicSortFilter(true);
    proxy.sort(AtlasTableModel::Number);
    const QString texts[2] = {QStringLiteral("деревня 12"), QStringLiteral("деревня 1")};
    int i = 0;
    for (auto _ : state) {
        proxy.setSearchText(texts[i]);
        i ^= 1;
    }
    state.counters["rows"] = proxy.rowCount();
}

// ---- Search ------------------------------------------------------------------

// Every monster of the world, 200,000, nearest first from map 1: the most a
// search ever returns here, with the breadth-first pass and the ordering.
void SearchWithSteps(benchmark::State& state)
{
    const WorldIndex& index = Index();
    const SearchQuery every;
    std::vector<SearchHit> hits;
    for (auto _ : state) {
        SearchWorld(index, every, SearchStart{1, {}}, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["results"] = double(hits.size());
}

// A filter change in the results table: kinds 5 and 9 and an experience
// range, then every monster again, with the table sorted by Шагов.
void SearchFilterChange(benchmark::State& state)
{
    SearchResultsModel model;
    model.setIndex(Index());
    model.setStart(SearchStart{1, {}});
    SearchQuery narrow;
    narrow.Kinds = {5, 9};
    narrow.MinExperience = 100;
    const SearchQuery queries[2] = {narrow, SearchQuery()};
    int i = 0;
    for (auto _ : state) {
        model.setQuery(queries[i]);
        i ^= 1;
    }
    state.counters["rows"] = model.rowCount();
}

// What the kept records hold in memory, allocator overhead included (the
// heap in use before and after they are let go), against the bytes of their
// fields: 22 per monster, 14 per exit, 4 per hidden object.
struct KeptBytes {
    double Kept = 0;
    double Fields = 0;
};

KeptBytes MeasureKeptRecords()
{
    std::optional<WorldIndex> index = BuildWorldIndex(World().dir.path());
    KeptBytes bytes;
    if (!index)
        return bytes;
    for (const WorldMap& map : std::as_const(index->Maps)) {
        bytes.Fields += double(map.Monsters.size()) * sizeof(MonsterEntry) +
            double(map.Exits.size()) * sizeof(ExitEntry) + double(map.HiddenObjects.size()) * sizeof(HiddenObject);
    }
    const size_t before = mallinfo2().uordblks;
    for (WorldMap& map : index->Maps) {
        map.Monsters = {};
        map.Exits = {};
        map.HiddenObjects = {};
    }
    bytes.Kept = double(before - mallinfo2().uordblks);
    return bytes;
}

KeptBytes g_keptBytes;

void KeptRecordBytes(benchmark::State& state)
{
    for (auto _ : state)
        g_keptBytes = MeasureKeptRecords();
    state.counters["kept_bytes"] = g_keptBytes.Kept;
    state.counters["field_bytes"] = g_keptBytes.Fields;
}

// ---- Figures -------------------------------------------------------------------

class FigureReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median"))
                continue;
            const std::string name = run.run_type == Run::RT_Aggregate ? run.run_name.str() : run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate || !seconds_.count(name))
                seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void PrintFigures() const
    {
        std::printf("\nfigures (wall-clock time per iteration)\n");
        const auto time = [&](const std::string& name) {
            const auto at = seconds_.find(name);
            return at == seconds_.end() ? std::optional<double>() : std::optional<double>(at->second);
        };
        const auto index = time("world_index/build");
        const auto floor = time("world_index/floor_open_read_close");
        if (index && floor) {
            const double ratio = *index / *floor;
            std::printf("%-48s %6.2fx  (%.0f ms against %.0f ms)  target <= 2.0x  %s\n",
                        "index of 10000 maps / open, read, close", ratio, *index * 1e3, *floor * 1e3,
                        ratio <= 2.0 ? "met" : "MISSED");
        }
        if (const auto rebuild = time("world_index/rebuild_unchanged"))
            std::printf("%-48s %8.1f ms\n", "index again, nothing changed", *rebuild * 1e3);
        for (const auto& [name, what] : {std::pair{"atlas/route_query", "route query, furthest map"},
                                         std::pair{"atlas/filter_keystroke", "filter keystroke, 10000 rows"}}) {
            if (const auto t = time(name))
                std::printf("%-48s %8.3f ms  (%.1f%% of a 60 Hz frame)\n", what, *t * 1e3, *t / kFrameSeconds * 100);
        }
        if (const auto t = time("search/monsters_with_steps")) {
            std::printf("%-48s %8.2f ms  target <= 20 ms  %s\n", "search, 200000 monsters with steps", *t * 1e3,
                        *t <= 0.020 ? "met" : "MISSED");
        }
        if (const auto t = time("search/table_filter_change"))
            std::printf("%-48s %8.2f ms\n", "results table, filter change", *t * 1e3);
        if (g_keptBytes.Fields > 0) {
            const double ratio = g_keptBytes.Kept / g_keptBytes.Fields;
            std::printf("%-48s %6.2fx  (%.1f MB against %.1f MB)  target <= 2.0x  %s\n",
                        "kept records / their fields' bytes", ratio, g_keptBytes.Kept / 1e6, g_keptBytes.Fields / 1e6,
                        ratio <= 2.0 ? "met" : "MISSED");
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("world_index/floor_open_read_close", IndexFloor)->Unit(ms);
    benchmark::RegisterBenchmark("world_index/build", IndexBuild)->Unit(ms);
    benchmark::RegisterBenchmark("world_index/rebuild_unchanged", IndexRebuildUnchanged)->Unit(ms);
    benchmark::RegisterBenchmark("atlas/route_query", RouteQuery)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("atlas/filter_keystroke", FilterKeystroke)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("search/monsters_with_steps", SearchWithSteps)->Unit(ms);
    benchmark::RegisterBenchmark("search/table_filter_change", SearchFilterChange)->Unit(ms);
    benchmark::RegisterBenchmark("search/kept_record_bytes", KeptRecordBytes)->Iterations(1)->Unit(ms);
    FigureReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFigures();
    benchmark::Shutdown();
    return 0;
}
