// Lands on a world of 10,000 maps of 1024 x 768 laid out 100 by 100, each
// joined to its four neighbours by roads across its edges: laying out the
// lands against building the world index in the same run (what
// --world-layout adds to reading the world), and --world-picture of the
// whole land at 1/8, run as the program a user runs, with its time and its
// peak resident memory.

#include "bench/grid_world.h"
#include "data/world_index.h"
#include "data/world_lands.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 100;
struct GridWorld {
    QTemporaryDir dir;

    GridWorld() { GridLand(kColumns, kRows).write(dir.path()); }
};

GridWorld& World()
{
    static GridWorld world;
    return world;
}

const WorldIndex& Index()
{
    static const WorldIndex index = BuildWorldIndex(World().dir.path()).value_or(WorldIndex());
    return index;
}

void IndexBuild(benchmark::State& state)
{
    const QString folder = World().dir.path();
    for (auto _ : state) {
        const std::optional<WorldIndex> index = BuildWorldIndex(folder);
        if (!index || index->Maps.size() != kColumns * kRows)
            state.SkipWithError("the index is incomplete");
        benchmark::DoNotOptimize(index);
    }
}

void Layout(benchmark::State& state)
{
    const WorldIndex& index = Index();
    WorldLands lands;
    for (auto _ : state) {
        lands = LayOutLands(index);
        benchmark::DoNotOptimize(lands);
    }
    if (lands.Lands.size() != 1 || !lands.Conflicts.isEmpty() || !lands.Overlaps.isEmpty())
        state.SkipWithError("the grid is not one land without conflicts");
    state.counters["maps"] = double(index.Maps.size());
}

struct PictureRun {
    double Seconds = 0;
    double CpuSeconds = 0;
    double PeakMegabytes = 0;
    qint64 Bytes = 0;
};
std::map<std::string, PictureRun> g_pictures;

// The program as a user runs it; its peak resident memory is the children's
// largest, so each scale runs in a process of its own after the one before.
void WorldPicture(benchmark::State& state, const QString& scale)
{
    const QString folder = World().dir.path();
    QTemporaryDir out;
    const QString path = out.filePath(QStringLiteral("land.png"));
    PictureRun run;
    for (auto _ : state) {
        QProcess viewer;
        QElapsedTimer timer;
        timer.start();
        viewer.start(QStringLiteral(MAPVIEWER_PROGRAM),
                     {folder, QStringLiteral("--world-picture"), path, QStringLiteral("--scale"), scale});
        if (!viewer.waitForFinished(-1) || viewer.exitCode() != 0) {
            state.SkipWithError("--world-picture failed");
            break;
        }
        run.Seconds = double(timer.nsecsElapsed()) / 1e9;
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    run.PeakMegabytes = double(usage.ru_maxrss) / 1024;
    // The children's CPU so far, the runs before this one's included.
    run.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.Bytes = QFileInfo(path).size();
    g_pictures[scale.toStdString()] = run;
    state.counters["peak_MB"] = run.PeakMegabytes;
}

class FigureReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                seconds_[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
    }

    void PrintFigures() const
    {
        std::printf("\nfigures\n");
        const auto build = seconds_.find("lands/index_build");
        const auto layout = seconds_.find("lands/layout");
        if (build != seconds_.end() && layout != seconds_.end()) {
            const double ratio = (build->second + layout->second) / build->second;
            std::printf("%-52s %6.3fx  (%.1f ms + %.2f ms against %.1f ms)  target <= 1.2x  %s\n",
                        "--world-layout of 10000 maps / world index build", ratio, build->second * 1e3,
                        layout->second * 1e3, build->second * 1e3, ratio <= 1.2 ? "met" : "MISSED");
        }
        for (const auto& [scale, run] : g_pictures) {
            std::printf("%-52s %8.1f s  (children's CPU so far %.1f s)  peak %.0f MB  %.1f MB written\n",
                        ("--world-picture, 10000 maps, scale " + scale).c_str(), run.Seconds, run.CpuSeconds,
                        run.PeakMegabytes, double(run.Bytes) / 1e6);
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
    // The full-size picture is 102,400 x 76,800 pixels: minutes of deflate,
    // so it runs only when asked for.
    bool fullSize = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--full-size") {
            fullSize = true;
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("lands/index_build", IndexBuild)->Unit(ms);
    benchmark::RegisterBenchmark("lands/layout", Layout)->Unit(ms);
    // One run each: a minute or more, in a child process.
    benchmark::RegisterBenchmark("lands/world_picture_1/8", WorldPicture, QStringLiteral("1/8"))
        ->Iterations(1)
        ->Unit(benchmark::kSecond);
    if (fullSize) {
        benchmark::RegisterBenchmark("lands/world_picture_1", WorldPicture, QStringLiteral("1"))
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    FigureReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                  : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintFigures();
    benchmark::Shutdown();
    return 0;
}
