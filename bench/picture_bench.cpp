// Reduced pictures against the full decodes they spare: a 120 x 90 thumbnail
// of a 2048 x 2048 picture, the pyramid of a typical 1024 x 768 picture, and
// the pyramids of many typical maps on all cores (alone, and made through the
// disk cache the first time) against decoding each of them once on all
// cores. The floors decode into a picture kept from decode to decode, as a
// program that decodes many does; the fresh-memory floor shows what a decode
// into a new picture costs besides.
//
// The number of maps is MAPVIEW_BENCH_PICTURES (default 32, for the smoke
// run); their pictures are written once, a few distinct ones copied to every
// file.

#include "bench/bench_world.h"
#include "scene/map_picture.h"
#include "scene/picture_cache.h"
#include "scene/reduced_picture.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

using namespace mapview;
using namespace mapview::bench;

namespace {

struct PictureFiles {
    QTemporaryDir dir;
    QString largest;
    QString typical;
    QStringList many;

    PictureFiles()
    {
        largest = write("largest.bmp",
                        EncodeMapPicture(PatternedPicture(QSize(2048, 2048), 1), BitmapVariant::Rgb24BottomUp));
        QList<QByteArray> typicals;
        for (uint32_t seed = 0; seed < 8; ++seed)
            typicals << EncodeMapPicture(PatternedPicture(QSize(1024, 768), 10 + seed), BitmapVariant::Rgb24BottomUp);
        typical = write("typical.bmp", typicals.first());
        const int count = qEnvironmentVariableIsSet("MAPVIEW_BENCH_PICTURES")
            ? std::max(1, qEnvironmentVariableIntValue("MAPVIEW_BENCH_PICTURES"))
            : 32;
        QDir().mkpath(dir.filePath("many"));
        for (int i = 0; i < count; ++i)
            many << write(QString("many/%1.bmp").arg(i), typicals[i % typicals.size()]);
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

PictureFiles& Files()
{
    static PictureFiles files;
    return files;
}

void FloorDecode(benchmark::State& state, const QString& path)
{
    QImage kept = DecodeMapPictureFile(path, QImage());
    for (auto _ : state) {
        kept = DecodeMapPictureFile(path, std::move(kept));
        benchmark::DoNotOptimize(kept.constBits());
    }
}

void FloorDecodeFresh(benchmark::State& state, const QString& path)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeMapPictureFile(path, QImage()).constBits());
}

// Runs make(path) for every path on a pool of a thread per core.
template <typename Make>
void OnAllCores(const QStringList& paths, Make make)
{
    QThreadPool pool;
    pool.setMaxThreadCount(QThread::idealThreadCount());
    std::atomic<int> next{0};
    for (int t = 0; t < pool.maxThreadCount(); ++t) {
        pool.start([&] {
            for (int i = next++; i < paths.size(); i = next++)
                make(paths[i]);
        });
    }
    pool.waitForDone();
}

void ManyFloorDecode(benchmark::State& state)
{
    const QStringList& paths = Files().many;
    for (auto _ : state) {
        OnAllCores(paths, [](const QString& path) {
            thread_local QImage kept;
            kept = DecodeMapPictureFile(path, std::move(kept));
            benchmark::DoNotOptimize(kept.constBits());
        });
    }
    state.counters["maps"] = double(paths.size());
}

void ManyFloorDecodeFresh(benchmark::State& state)
{
    const QStringList& paths = Files().many;
    for (auto _ : state) {
        OnAllCores(paths, [](const QString& path) {
            benchmark::DoNotOptimize(DecodeMapPictureFile(path, QImage()).constBits());
        });
    }
    state.counters["maps"] = double(paths.size());
}

void ManyPyramids(benchmark::State& state)
{
    const QStringList& paths = Files().many;
    for (auto _ : state)
        OnAllCores(paths, [](const QString& path) { benchmark::DoNotOptimize(DecodePyramid(path).size()); });
    state.counters["maps"] = double(paths.size());
}

// The first opening: every pyramid made and written to an empty cache.
void ManyPyramidsCachedFirstTime(benchmark::State& state)
{
    const QStringList& paths = Files().many;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString folder = Files().dir.filePath(QString("cache%1").arg(round++));
        PictureCache cache(std::make_shared<DiskCache>(folder));
        state.ResumeTiming();
        OnAllCores(paths, [&cache](const QString& path) { benchmark::DoNotOptimize(cache.pyramid(path).size()); });
        state.PauseTiming();
        QDir(folder).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["maps"] = double(paths.size());
}

// The second opening: every pyramid read back from the cache.
void ManyPyramidsCachedAgain(benchmark::State& state)
{
    const QStringList& paths = Files().many;
    const QString folder = Files().dir.filePath("cache-again");
    PictureCache cache(std::make_shared<DiskCache>(folder));
    OnAllCores(paths, [&cache](const QString& path) { cache.pyramid(path); });
    for (auto _ : state)
        OnAllCores(paths, [&cache](const QString& path) { benchmark::DoNotOptimize(cache.pyramid(path).size()); });
    QDir(folder).removeRecursively();
    state.counters["maps"] = double(paths.size());
}

void RegisterAll()
{
    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    RegisterBenchmark("thumbnail/largest/floor_decode", [](benchmark::State& s) {
        FloorDecode(s, Files().largest);
    })->Unit(ms);
    RegisterBenchmark("thumbnail/largest/floor_decode_fresh", [](benchmark::State& s) {
        FloorDecodeFresh(s, Files().largest);
    })->Unit(ms);
    RegisterBenchmark("thumbnail/largest/120x90", [](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(DecodeThumbnail(Files().largest, QSize(120, 90)).constBits());
    })->Unit(ms);
    RegisterBenchmark("pyramid/typical/floor_decode", [](benchmark::State& s) {
        FloorDecode(s, Files().typical);
    })->Unit(ms);
    RegisterBenchmark("pyramid/typical", [](benchmark::State& s) {
        for (auto _ : s)
            benchmark::DoNotOptimize(DecodePyramid(Files().typical).size());
    })->Unit(ms);
    RegisterBenchmark("pyramid/many/floor_decode_all_cores", ManyFloorDecode)->Unit(ms)->UseRealTime();
    RegisterBenchmark("pyramid/many/floor_decode_fresh_all_cores", ManyFloorDecodeFresh)->Unit(ms)->UseRealTime();
    RegisterBenchmark("pyramid/many/all_cores", ManyPyramids)->Unit(ms)->UseRealTime();
    RegisterBenchmark("pyramid/many/cached_first_time", ManyPyramidsCachedFirstTime)->Unit(ms)->UseRealTime();
    RegisterBenchmark("pyramid/many/cached_again", ManyPyramidsCachedAgain)->Unit(ms)->UseRealTime();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
