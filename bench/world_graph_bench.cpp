// The world graph on 10,000 maps with 10 exits each: the graph from the
// index, neighbourhoods of radius 2 and 5 cut and laid out (what a map load
// costs the graph window before its paint), the whole world laid out the
// first time (in the viewer it runs in a child process) and read back from
// the layout cache with its first paint, ending a whole-world layout child,
// and a pointer move over the whole world's layout.
//
// The index is made in memory: the graph reads no file, and a world on disk
// would only make the run longer.

#include "data/world_graph.h"
#include "data/world_index.h"
#include "graph/graphviz_layout.h"
#include "graph/layout_cache.h"

#include <benchmark/benchmark.h>

#include "ui/world_layout_job.h"
#include "ui/world_map_view.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>

using namespace mapview;

namespace {

constexpr int kMaps = 10000;
constexpr int kExitsPerMap = 10;
constexpr MapNumber kCentre = 1;

// As the atlas benchmark's world: every map's exit 1 leads to the next map,
// the others anywhere; one exit in ten asks for an item, one in ten has a
// level limit.
WorldIndex MakeIndex(int exitsPerMap)
{
    WorldIndex built;
    {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> anyMap(1, kMaps);
        std::uniform_int_distribution<int> anyPoint(0, 799);
        for (int i = 1; i <= kMaps; ++i) {
            WorldMap map;
            map.Number = MapNumber(i);
            map.Title = QStringLiteral("Деревня %1").arg(i);
            map.CatalogueLine = QStringLiteral("Деревня %1(%1)").arg(i);
            map.PictureFileName = QStringLiteral("%1.map.full").arg(i);
            map.Stamps[0].Size = 1000;
            for (int k = 0; k < exitsPerMap; ++k) {
                ExitEntry exit;
                exit.X = int16_t(anyPoint(random));
                exit.Y = int16_t(anyPoint(random));
                exit.TargetMap = int16_t(k == 0 ? i % kMaps + 1 : anyMap(random));
                exit.RequiredItem = int16_t(random() % 10 == 0 ? 1 + random() % 400 : 0);
                exit.LevelLimit = int16_t(random() % 10 == 0 ? 1 + random() % 80 : 0);
                map.Exits.append(exit);
            }
            map.StoredExits = exitsPerMap;
            built.Maps.append(map);
        }
        built.finish();
    }
    return built;
}

const WorldIndex& Index()
{
    static const WorldIndex index = MakeIndex(kExitsPerMap);
    return index;
}

// A sparser world, of 3 exits a map, where radius 5 around a map holds about
// a quarter of it: in the world above it holds all of it.
const WorldGraph& SparseWorld()
{
    static const WorldGraph graph = BuildWorldGraph(MakeIndex(3));
    return graph;
}

GraphDrawing Drawing(LayoutEngine engine)
{
    GraphDrawing drawing;
    drawing.Engine = engine;
    return drawing;
}

const WorldGraph& World()
{
    static const WorldGraph graph = BuildWorldGraph(Index());
    return graph;
}

// Laid out once, for the pointer-move benchmark and the cache.
const std::optional<GraphLayout>& WholeWorldLayout()
{
    static const std::optional<GraphLayout> layout = LayOutWorldGraph(World(), Drawing(EngineFor(World())));
    return layout;
}

QList<WorldMapView::NodeLook> LooksOf(const WorldGraph& graph)
{
    QList<WorldMapView::NodeLook> looks;
    looks.reserve(graph.Nodes.size());
    for (const WorldGraphNode& node : graph.Nodes)
        looks.append({node.Label, !node.HasPicture});
    return looks;
}

void BuildGraph(benchmark::State& state)
{
    const WorldIndex& index = Index();
    for (auto _ : state) {
        WorldGraph graph = BuildWorldGraph(index);
        benchmark::DoNotOptimize(graph);
    }
    state.counters["nodes"] = double(World().Nodes.size());
    state.counters["edges"] = double(World().Edges.size());
}

// What a load costs the window before its paint: cut the neighbourhood out,
// lay it out, and index the layout for hovering.
void Neighbourhood(benchmark::State& state, LayoutEngine engine, QSizeF nodeSize)
{
    const WorldGraph& world = World();
    qsizetype nodes = 0;
    for (auto _ : state) {
        const WorldGraph part = world.around(kCentre, 2);
        GraphDrawing drawing = Drawing(engine);
        drawing.NodeSize = nodeSize;
        drawing.Highlighted = kCentre;
        const std::optional<GraphLayout> layout = LayOutWorldGraph(part, drawing);
        if (!layout)
            state.SkipWithError("no layout");
        nodes = part.Nodes.size();
    }
    state.counters["nodes"] = double(nodes);
}

// The whole world the first time: what the layout child does besides
// reading the folder.
void WholeWorld(benchmark::State& state)
{
    for (auto _ : state) {
        const std::optional<GraphLayout> layout = LayOutWorldGraph(World(), Drawing(EngineFor(World())));
        if (!layout)
            state.SkipWithError("no layout");
    }
    state.counters["nodes"] = double(World().Nodes.size());
}

// The whole world opened again, unchanged: the key hashed, the kept layout
// read and checked, put in the view and painted for the first time.
void WholeWorldFromCache(benchmark::State& state)
{
    const std::optional<GraphLayout>& laidOut = WholeWorldLayout();
    QTemporaryDir folder;
    LayoutCache cache(std::make_shared<DiskCache>(folder.path()));
    const QString place = QStringLiteral("/world/maps");
    if (!laidOut || !cache.put(place, WorldLayoutJob::WholeWorldKey(World()), *laidOut)) {
        state.SkipWithError("no layout to keep");
        return;
    }
    WorldMapView view;
    view.resize(900, 600);
    // Painted into a kept picture, as a window paints into its kept backing
    // store: a new one each time would cost its fresh pages' first touch.
    QImage painted(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        std::optional<GraphLayout> kept = cache.get(place, WorldLayoutJob::WholeWorldKey(World()));
        if (!kept) {
            state.SkipWithError("not kept");
            return;
        }
        view.setGraph(std::move(*kept), LooksOf(World()), {}, false);
        view.centreOn(kCentre);
        view.viewport()->render(&painted);
        benchmark::DoNotOptimize(painted);
    }
    state.counters["bytes"] =
        double(QFileInfo(cache.store().entryPath({place, {}, QByteArrayLiteral("layout")})).size());
}

// The same, split: what the pool does (the key, the read, the check and
// the hit tables), and what the GUI thread does (the view and its paint).
void WholeWorldFromCacheRead(benchmark::State& state)
{
    const std::optional<GraphLayout>& laidOut = WholeWorldLayout();
    QTemporaryDir folder;
    LayoutCache cache(std::make_shared<DiskCache>(folder.path()));
    const QString place = QStringLiteral("/world/maps");
    if (!laidOut || !cache.put(place, WorldLayoutJob::WholeWorldKey(World()), *laidOut)) {
        state.SkipWithError("no layout to keep");
        return;
    }
    for (auto _ : state) {
        std::optional<GraphLayout> kept = cache.get(place, WorldLayoutJob::WholeWorldKey(World()));
        benchmark::DoNotOptimize(kept);
    }
}

void WholeWorldFromCacheView(benchmark::State& state)
{
    const std::optional<GraphLayout>& laidOut = WholeWorldLayout();
    if (!laidOut) {
        state.SkipWithError("no layout");
        return;
    }
    WorldMapView view;
    view.resize(900, 600);
    QImage painted(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        GraphLayout copy = *laidOut;
        state.ResumeTiming();
        view.setGraph(std::move(copy), LooksOf(World()), {}, false);
        view.centreOn(kCentre);
        view.viewport()->render(&painted);
        benchmark::DoNotOptimize(painted);
    }
}

// A whole-world layout child ended as the window's closing ends it: from
// the kill to the child reaped. The child is a program that never answers.
void EndWholeWorldChild(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString slow = folder.filePath(QStringLiteral("slow-layout"));
    QFile script(slow);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec sleep 600\n") < 0) {
        state.SkipWithError("no script");
        return;
    }
    script.close();
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::ExeOwner);
    WorldLayoutJob job;
    job.setLayoutProgram(slow);
    const auto world = std::make_shared<const WorldGraph>();
    for (auto _ : state) {
        job.layOutWholeWorld(folder.path(), world);
        while (job.childProcessId() == 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const qint64 pid = job.childProcessId();
        const auto start = std::chrono::steady_clock::now();
        job.cancel();
        // Reaped by the job's QProcess: gone from /proc, zombie or not.
        const QString entry = QStringLiteral("/proc/%1").arg(pid);
        while (QFileInfo::exists(entry))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// A pointer move over the whole world: the node under it, else the edge.
void PointerMove(benchmark::State& state)
{
    const std::optional<GraphLayout>& layout = WholeWorldLayout();
    if (!layout) {
        state.SkipWithError("no layout");
        return;
    }
    std::mt19937 random(5);
    std::uniform_real_distribution<qreal> x(layout->Bounds.left(), layout->Bounds.right());
    std::uniform_real_distribution<qreal> y(layout->Bounds.top(), layout->Bounds.bottom());
    std::vector<QPointF> points(1024);
    for (QPointF& point : points)
        point = QPointF(x(random), y(random));
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const QPointF point = points[i++ % points.size()];
        const int node = layout->nodeAt(point);
        hits += node >= 0 || layout->edgeAt(point, 3) >= 0;
    }
    state.counters["hit_share"] = double(hits) / double(state.iterations());
}

// What the window does on a load: the layout as above, put in the view and
// painted for the first time.
void NeighbourhoodFirstPaint(benchmark::State& state, int radius)
{
    const WorldGraph& world = radius > 2 ? SparseWorld() : World();
    WorldMapView view;
    view.resize(900, 600);
    qsizetype nodes = 0;
    for (auto _ : state) {
        const WorldGraph part = world.around(kCentre, radius);
        nodes = part.Nodes.size();
        GraphDrawing drawing = Drawing(EngineFor(part));
        drawing.NodeSize = QSizeF(130, 112);
        drawing.Highlighted = kCentre;
        std::optional<GraphLayout> layout = LayOutWorldGraph(part, drawing);
        if (!layout) {
            state.SkipWithError("no layout");
            return;
        }
        layout->index();
        QList<WorldMapView::NodeLook> looks;
        for (const WorldGraphNode& node : part.Nodes)
            looks.append({node.Label, !node.HasPicture});
        view.setGraph(std::move(*layout), looks, {}, true);
        view.setHighlighted(kCentre);
        view.centreOn(kCentre);
        const QPixmap painted = view.viewport()->grab();
        benchmark::DoNotOptimize(painted);
    }
    state.counters["nodes"] = double(nodes);
}

// A pointer move over the whole world's view, as the widget gets it.
void ViewPointerMove(benchmark::State& state)
{
    const std::optional<GraphLayout>& layout = WholeWorldLayout();
    if (!layout) {
        state.SkipWithError("no layout");
        return;
    }
    WorldMapView view;
    view.resize(900, 600);
    GraphLayout copy = *layout;
    copy.index();
    view.setGraph(std::move(copy), {}, {}, false);
    view.setZoom(1);
    view.centreOn(kCentre);
    std::mt19937 random(5);
    std::vector<QPointF> points(1024);
    for (QPointF& point : points)
        point = QPointF(random() % 900, random() % 600);
    size_t i = 0;
    for (auto _ : state) {
        const QPointF point = points[i++ % points.size()];
        QMouseEvent move(QEvent::MouseMove, point, view.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &move);
    }
}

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
            if (run.run_type == Run::RT_Aggregate || !seconds_.count(name)) {
                seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                cpuSeconds_[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    void PrintFigures() const
    {
        // The machine is shared: wall clock runs far above CPU time under
        // load, so both are shown, and targets are judged on CPU time, but
        // for the child's end, which is waiting, not work.
        std::printf("\nfigures per iteration (wall clock, CPU time of this process)\n");
        const auto line = [&](const char* name, const char* what, double target, bool wall = false) {
            const auto at = seconds_.find(name);
            if (at == seconds_.end())
                return;
            const double cpu = cpuSeconds_.at(name);
            std::printf("%-56s %10.3f ms wall %10.3f ms CPU", what, at->second * 1e3, cpu * 1e3);
            const double judged = wall ? at->second : cpu;
            if (target > 0)
                std::printf("  target <= %.0f ms  %s", target * 1e3, judged <= target ? "met" : "MISSED");
            std::printf("\n");
        };
        line("world_graph/build", "graph of 10000 maps from the index", 0);
        line("world_graph/neighbourhood_r2/neato", "radius 2: cut, neato layout, hit tables", 0.1);
        line("world_graph/neighbourhood_r2/neato_thumbnails", "the same with 120 x 90 nodes", 0.1);
        line("world_graph/neighbourhood_r2/sfdp", "radius 2 with sfdp instead", 0);
        line("world_graph/whole_world/first_time/iterations:1", "whole world laid out (twopi, then the grid)", 3);
        line("world_graph/whole_world/from_cache", "whole world from the cache, with its first paint", 0.1);
        line("world_graph/whole_world/from_cache_read", "  of it on the pool: key, read, check, hit tables", 0);
        line("world_graph/whole_world/from_cache_view", "  of it on the GUI thread: view and first paint", 0);
        line("world_graph/whole_world/end_child/iterations:5/manual_time", "whole-world layout child killed and reaped",
             1, true);
        line("world_graph/pointer_move", "pointer move over the whole world", 0.001);
        line("world_graph/view/neighbourhood_r2_first_paint", "window view: radius 2 layout plus first paint", 0.1);
        line("world_graph/view/neighbourhood_r5_first_paint", "window view: radius 5 (sparser world) layout + paint",
             0.3);
        line("world_graph/view/pointer_move", "window view: pointer move over the whole world", 0.001);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, double> cpuSeconds_;
};

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("world_graph/build", BuildGraph)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/neighbourhood_r2/neato", Neighbourhood, LayoutEngine::Neato, QSizeF())
        ->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/neighbourhood_r2/neato_thumbnails", Neighbourhood, LayoutEngine::Neato,
                                 QSizeF(120, 110))
        ->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/neighbourhood_r2/sfdp", Neighbourhood, LayoutEngine::Sfdp, QSizeF())
        ->Unit(ms);
    // Seconds a run: once is enough to report.
    benchmark::RegisterBenchmark("world_graph/whole_world/first_time", WholeWorld)->Unit(ms)->Iterations(1);
    benchmark::RegisterBenchmark("world_graph/whole_world/from_cache", WholeWorldFromCache)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/whole_world/from_cache_read", WholeWorldFromCacheRead)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/whole_world/from_cache_view", WholeWorldFromCacheView)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/whole_world/end_child", EndWholeWorldChild)
        ->Unit(ms)
        ->UseManualTime()
        ->Iterations(5);
    benchmark::RegisterBenchmark("world_graph/pointer_move", PointerMove)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("world_graph/view/neighbourhood_r2_first_paint", NeighbourhoodFirstPaint, 2)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/view/neighbourhood_r5_first_paint", NeighbourhoodFirstPaint, 5)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/view/pointer_move", ViewPointerMove)->Unit(benchmark::kMicrosecond);
    FigureReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFigures();
    benchmark::Shutdown();
    return 0;
}
