// The world graph on 10,000 maps with 10 exits each: the graph from the
// index, a neighbourhood of radius 2 cut and laid out (what a map load costs
// the graph window before its paint), the whole world laid out (reported: it
// runs in a child process), and a pointer move over the whole world's layout.
//
// The index is made in memory: the graph reads no file, and a world on disk
// would only make the run longer.

#include "data/world_graph.h"
#include "data/world_index.h"
#include "graph/graphviz_layout.h"

#include <benchmark/benchmark.h>

#include "ui/world_map_view.h"

#include <QApplication>
#include <QMouseEvent>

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
const WorldIndex& Index()
{
    static const WorldIndex index = [] {
        WorldIndex built;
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
            for (int k = 0; k < kExitsPerMap; ++k) {
                ExitEntry exit;
                exit.X = int16_t(anyPoint(random));
                exit.Y = int16_t(anyPoint(random));
                exit.TargetMap = int16_t(k == 0 ? i % kMaps + 1 : anyMap(random));
                exit.RequiredItem = int16_t(random() % 10 == 0 ? 1 + random() % 400 : 0);
                exit.LevelLimit = int16_t(random() % 10 == 0 ? 1 + random() % 80 : 0);
                map.Exits.append(exit);
            }
            map.StoredExits = kExitsPerMap;
            built.Maps.append(map);
        }
        built.finish();
        return built;
    }();
    return index;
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

// Laid out once, for the pointer-move benchmark and the reported time.
const std::optional<GraphLayout>& WholeWorldLayout()
{
    static const std::optional<GraphLayout> layout = LayOutWorldGraph(World(), Drawing(LayoutEngine::Sfdp));
    return layout;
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

void WholeWorld(benchmark::State& state, LayoutEngine engine)
{
    for (auto _ : state) {
        const std::optional<GraphLayout> layout = LayOutWorldGraph(World(), Drawing(engine));
        if (!layout)
            state.SkipWithError("no layout");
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
void NeighbourhoodFirstPaint(benchmark::State& state)
{
    const WorldGraph& world = World();
    WorldMapView view;
    view.resize(900, 600);
    for (auto _ : state) {
        const WorldGraph part = world.around(kCentre, 2);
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
            if (run.run_type == Run::RT_Aggregate || !seconds_.count(name))
                seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void PrintFigures() const
    {
        std::printf("\nfigures (wall-clock time per iteration)\n");
        const auto line = [&](const char* name, const char* what, double target) {
            const auto at = seconds_.find(name);
            if (at == seconds_.end())
                return;
            std::printf("%-52s %10.3f ms", what, at->second * 1e3);
            if (target > 0)
                std::printf("  target <= %.0f ms  %s", target * 1e3, at->second <= target ? "met" : "MISSED");
            std::printf("\n");
        };
        line("world_graph/build", "graph of 10000 maps from the index", 0);
        line("world_graph/neighbourhood_r2/neato", "radius 2: cut, neato layout, hit tables", 0.1);
        line("world_graph/neighbourhood_r2/neato_thumbnails", "the same with 120 x 90 nodes", 0.1);
        line("world_graph/neighbourhood_r2/sfdp", "radius 2 with sfdp instead", 0);
        line("world_graph/whole_world/sfdp", "whole world, sfdp layout", 0);
        line("world_graph/pointer_move", "pointer move over the whole world", 0.001);
        line("world_graph/view/neighbourhood_r2_first_paint", "window view: radius 2 layout plus first paint", 0.1);
        line("world_graph/view/pointer_move", "window view: pointer move over the whole world", 0.001);
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> seconds_;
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
    benchmark::RegisterBenchmark("world_graph/whole_world/sfdp", WholeWorld, LayoutEngine::Sfdp)
        ->Unit(ms)
        ->Iterations(1);
    benchmark::RegisterBenchmark("world_graph/pointer_move", PointerMove)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("world_graph/view/neighbourhood_r2_first_paint", NeighbourhoodFirstPaint)->Unit(ms);
    benchmark::RegisterBenchmark("world_graph/view/pointer_move", ViewPointerMove)->Unit(benchmark::kMicrosecond);
    FigureReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFigures();
    benchmark::Shutdown();
    return 0;
}
