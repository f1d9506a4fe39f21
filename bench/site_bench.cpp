// The static website of a grid world (maps of 1024 x 768 joined at their
// edges into one land, as bench/lands_bench.cpp lays them out), each run
// against its floor in the same process and hour:
//
//   first run        against decoding every picture once on all cores plus
//                    encoding the tiles written as PNG on all cores
//   nothing changed  against building the world index
//   one map changed  against the index build plus that map's decode and
//                    the encoding of every tile made again
//
// The first run is the program as a user runs it, in a child process, for
// its peak resident memory; the others run in this process.
//
//   [MAPVIEW_SITE_BENCH_DIR=DIR] mapview_site_bench [COLUMNS ROWS]     (default 32 x 32 = 1,024 maps; 100 100 is the
//   10,000-map world)

#include "bench/grid_world.h"
#include "data/world_index.h"
#include "scene/map_picture.h"
#include "scene/png_band_writer.h"
#include "site/site_tiles.h"
#include "site/site_writer.h"
#include "tools/game_file_writer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr int kWidth = GridLand::kWidth;
constexpr int kHeight = GridLand::kHeight;
int g_columns = 32;
int g_rows = 32;

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

double Cpu(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

QStringList TilePaths(const QString& site)
{
    QStringList paths;
    QDirIterator it(site + QStringLiteral("/tiles"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    return paths;
}

// This process's CPU and wall time from start to now.
struct Clock {
    QElapsedTimer Timer;
    double Cpu0 = Cpu(RUSAGE_SELF);
    Clock() { Timer.start(); }
    double wall() const { return Seconds(Timer); }
    double cpu() const { return Cpu(RUSAGE_SELF) - Cpu0; }
};

struct Cost {
    double Wall = 0;
    double Cpu = 0;
    Cost operator+(const Cost& o) const { return {Wall + o.Wall, Cpu + o.Cpu}; }
    Cost operator*(double f) const { return {Wall * f, Cpu * f}; }
};

// Encoding count tiles as the writer does, on all cores, timed from a sample
// of the tiles written: the images are decoded first, untimed.
Cost EncodeFloor(const QStringList& tiles, int64_t count, int jobs)
{
    QList<QImage> sample;
    const int64_t step = std::max<int64_t>(1, tiles.size() / 600);
    for (qsizetype i = 0; i < tiles.size(); i += step)
        sample.append(QImage(tiles[i]).convertToFormat(QImage::Format_ARGB32));
    const Clock clock;
    RunParallel(jobs, sample.size(), [&](int64_t i, int) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        PngBandWriter writer(&buffer);
        const QImage& image = sample[i];
        return writer.start(image.width(), image.height()) &&
            writer.writeRows(reinterpret_cast<const QRgb*>(image.constBits()), image.height(),
                             image.bytesPerLine() / 4) &&
            writer.finish();
    });
    return Cost{clock.wall(), clock.cpu()} * (double(count) / double(sample.size()));
}

// The program as a user runs it, in a child process: its wall and CPU time.
std::optional<Cost> RunProgram(const QStringList& arguments)
{
    const double cpuBefore = Cpu(RUSAGE_CHILDREN);
    const Clock clock;
    QProcess viewer;
    viewer.start(QStringLiteral(MAPVIEWER_PROGRAM), arguments);
    if (!viewer.waitForFinished(-1) || viewer.exitStatus() != QProcess::NormalExit || viewer.exitCode() != 0) {
        std::fprintf(stderr, "mapviewer %s failed: %s\n", qPrintable(arguments.join(QLatin1Char(' '))),
                     viewer.readAllStandardError().constData());
        return std::nullopt;
    }
    return Cost{clock.wall(), Cpu(RUSAGE_CHILDREN) - cpuBefore};
}

SiteResult WriteInProcess(const QString& folder, const QString& site, int jobs, Cost* cost,
                          const QString& cacheFolder = SiteCacheFolder())
{
    SiteOptions options;
    options.DataFolder = folder;
    options.OutputFolder = site;
    options.Jobs = jobs;
    options.CacheFolder = cacheFolder;
    const Clock clock;
    const SiteResult result = WriteSite(options);
    *cost = {clock.wall(), clock.cpu()};
    return result;
}

// Wall time is what a user waits for; on a shared machine CPU time is the
// steadier figure, so both ratios are given.
void Line(const char* what, Cost run, Cost floor, double target, const QString& detail)
{
    const double wall = run.Wall / floor.Wall;
    const double cpu = run.Cpu / floor.Cpu;
    std::printf("%-40s wall %5.2fx  CPU %5.2fx  target <= %.1fx  %-6s %.2f s (%.2f s CPU) against %.2f s (%.2f s CPU); "
                "%s\n",
                what, wall, cpu, target, std::min(wall, cpu) <= target ? "met" : "MISSED", run.Wall, run.Cpu,
                floor.Wall, floor.Cpu, qPrintable(detail));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3) {
        g_columns = std::clamp(atoi(argv[1]), 1, 100);
        g_rows = std::clamp(atoi(argv[2]), 1, 100);
    }
    const int jobs = std::max(1, QThread::idealThreadCount());
    // MAPVIEW_SITE_BENCH_DIR keeps the world and its site for a profiler.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("MAPVIEW_SITE_BENCH_DIR");
    const QDir dir(kept.isEmpty() ? temporary.path() : kept);
    const QString folder = dir.filePath(QStringLiteral("maps"));
    const QString site = dir.filePath(QStringLiteral("site"));
    // The runs' memory of the site, where the program run as a child keeps it too.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    QDir().mkpath(folder);
    const GridLand land(g_columns, g_rows);
    land.write(folder);
    QStringList pictures;
    for (int row = 0; row < g_rows; ++row) {
        for (int column = 0; column < g_columns; ++column)
            pictures.append(MapFilePath(folder, land.numberAt(column, row), MapFile::Picture));
    }
    std::printf("world: %d maps of %d x %d in one land of %d x %d, %d threads\n", g_columns * g_rows, kWidth, kHeight,
                g_columns * kWidth, g_rows * kHeight, jobs);

    // Floors measured first, on a warm page cache.
    Clock clock;
    const std::optional<WorldIndex> index = BuildWorldIndex(folder);
    const Cost indexCost{clock.wall(), clock.cpu()};
    clock = Clock();
    RunParallel(jobs, pictures.size(), [&](int64_t i, int) {
        thread_local QImage kept;
        kept = DecodeMapPictureFile(pictures[i], std::move(kept));
        return !kept.isNull();
    });
    const Cost decodeCost{clock.wall(), clock.cpu()};

    // The first run, as the program.
    const std::optional<Cost> first = RunProgram({folder, QStringLiteral("--site"), site});
    if (!first)
        return 1;
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const double peakMegabytes = double(usage.ru_maxrss) / 1024;
    const QStringList tiles = TilePaths(site);
    const Cost encodeCost = EncodeFloor(tiles, tiles.size(), jobs);
    Line("first run / (decode all + encode tiles)", *first, decodeCost + encodeCost, 1.5,
         QStringLiteral("floor: decode %1 s (%2 s CPU) + encode of %3 tiles %4 s (%5 s CPU); peak %6 MB resident")
             .arg(decodeCost.Wall, 0, 'f', 2)
             .arg(decodeCost.Cpu, 0, 'f', 2)
             .arg(tiles.size())
             .arg(encodeCost.Wall, 0, 'f', 2)
             .arg(encodeCost.Cpu, 0, 'f', 2)
             .arg(peakMegabytes, 0, 'f', 0));

    // Again as the program, which finds what the first run remembered.
    const std::optional<Cost> unchanged = RunProgram({folder, QStringLiteral("--site"), site});
    const std::optional<Cost> start = RunProgram({QStringLiteral("--version")});
    if (!unchanged || !start)
        return 1;
    Line("nothing changed (program) / index build", *unchanged, indexCost, 1.2,
         QStringLiteral("of which the program's start and end (--version) %1 s CPU").arg(start->Cpu, 0, 'f', 3));
    Cost run;
    SiteResult again;
    // Without the memory of the last run (another machine's cache, or none):
    // everything is looked through, and still nothing is read or written.
    again = WriteInProcess(folder, site, jobs, &run, QString());
    Line("nothing changed, no memory / index build", run, indexCost, 1.2,
         QStringLiteral("%1 pictures read, %2 files written").arg(again.PictureReads).arg(again.FilesWritten));

    // One map in the middle of the land gets new pixels.
    const MapNumber changed = land.numberAt(g_columns / 2, g_rows / 2);
    WriteFileBytes(MapFilePath(folder, changed, MapFile::Picture), GridLand::RunLengthPicture(changed + 1));
    clock = Clock();
    const QImage one = DecodeMapPictureFile(MapFilePath(folder, changed, MapFile::Picture), QImage());
    const Cost oneDecode{clock.wall(), clock.cpu()};
    again = WriteInProcess(folder, site, jobs, &run);
    // Its tiles: every tile the run made again, at every level, encoded
    // once on one thread.
    const Cost oneFloor = indexCost + oneDecode + EncodeFloor(tiles, again.TilesMade, 1);
    Line("one map changed / (index + its tiles)", run, oneFloor, 1.2,
         QStringLiteral("%1 maps drawn, %2 tiles made, %3 files written")
             .arg(again.MapsDrawn)
             .arg(again.TilesMade)
             .arg(again.FilesWritten));
    return 0;
}
