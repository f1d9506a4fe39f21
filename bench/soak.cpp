// Loads maps ten thousand times with every window of the session open (main,
// whole map, atlas, world map, search) and compares the resident memory and
// the open file descriptors at the end with those after the first hundred
// loads: a viewer left open for an evening must not grow. Each load waits
// until the windows have drawn it and the world map has laid it out.
//
//   mapview_soak [LOADS]     10,000 by default; at least 200
//
// Prints the figures every thousand loads and a verdict against 5 %; exits
// non-zero only when a load fails, as the other benchmarks judge nothing.

#include "bench/bench_viewer.h"
#include "bench/bench_world.h"
#include "ui/world_map_window.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr int kBaselineLoads = 100;
constexpr double kAllowedGrowth = 0.05;
constexpr int kMaps = 12;

double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// Maps of several sizes, so that loads in turn grow and shrink every buffer,
// each with exits to the next ones: the world map has a neighbourhood to lay
// out on every load.
bool WriteWorld(const QString& folder)
{
    for (int n = 1; n <= kMaps; ++n) {
        const QSize size(256 + 64 * n, 192 + 48 * n);
        MapContents map;
        map.Picture = PatternedPicture(size, uint32_t(n));
        map.Title = QStringLiteral("Карта %1").arg(n);
        map.Monsters = ScatteredMonsters(20 * n, size, QRect(), uint32_t(100 + n));
        map.HiddenObjects = ScatteredHiddenObjects(10 * n, size, uint32_t(200 + n));
        QList<ExitEntry> exits = ScatteredExits(6, size, QRect(), uint32_t(300 + n));
        for (qsizetype i = 0; i < exits.size(); ++i)
            exits[i].TargetMap = int16_t((n + int(i)) % kMaps + 1);
        map.Exits = exits;
        if (!WriteMap(folder, MapNumber(n), map))
            return false;
    }
    return true;
}

// Until every window has handled the load and the world map's layout, with
// whatever the pool runs for it, is done; false if that takes ten seconds.
bool Settle(const BenchViewer& viewer)
{
    const QDeadlineTimer deadline(10000);
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const bool busy = (viewer.windows.worldMap() && viewer.windows.worldMap()->isBusy()) ||
                          QThreadPool::globalInstance()->activeThreadCount() > 0;
        if (!busy) {
            QCoreApplication::processEvents();
            return true;
        }
        if (deadline.hasExpired())
            return false;
    }
}

// malloc's bytes in use: what tells a leak (it grows) from a heap that only
// fragments (resident memory grows, this does not).
double HeapInUseMb()
{
#ifdef __GLIBC__
    return double(::mallinfo2().uordblks) / (1 << 20);
#else
    return -1;
#endif
}

struct Sample {
    int Loads = 0;
    double ResidentMb = 0;
    int Descriptors = 0;
    double HeapMb = 0;
};

Sample Take(int loads)
{
    return {loads, ResidentMb(), OpenDescriptors(), HeapInUseMb()};
}

void Print(const Sample& sample)
{
    std::printf("after %6d loads: resident %7.1f MB, %3d open descriptors, heap in use %7.1f MB\n", sample.Loads,
                sample.ResidentMb, sample.Descriptors, sample.HeapMb);
    std::fflush(stdout);
}

// The offscreen platform notes every raise and size hint it cannot pass on,
// thousands of times over a run; the figures are what is read here.
void QuietPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    std::fputs(qPrintable(qFormatLogMessage(type, context, message) + QLatin1Char('\n')), stderr);
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietPlatformNotes);
    QApplication app(argc, argv);
    const int loads = argc > 1 ? std::atoi(argv[1]) : 10000;
    if (loads < 2 * kBaselineLoads) {
        std::fprintf(stderr, "usage: mapview_soak [LOADS], at least %d loads\n", 2 * kBaselineLoads);
        return 2;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !WriteWorld(folder.path())) {
        std::fprintf(stderr, "cannot write the maps into a temporary folder\n");
        return 1;
    }

    // MAPVIEW_SOAK_WINDOWS (letters w, a, s, g: whole map, atlas, search,
    // world graph) opens fewer, to tell which window a growth comes from.
    const QByteArray windows = qEnvironmentVariableIsSet("MAPVIEW_SOAK_WINDOWS") ? qgetenv("MAPVIEW_SOAK_WINDOWS")
                                                                                 : QByteArray("wasg");
    BenchViewer viewer(folder.path());
    viewer.show();
    if (windows.contains('w'))
        viewer.windows.showWholeMap();
    if (windows.contains('a'))
        viewer.windows.showAtlas();
    if (windows.contains('s'))
        viewer.windows.showSearch();
    if (windows.contains('g'))
        viewer.windows.showWorldMap();
    if (!Settle(viewer)) {
        std::fprintf(stderr, "the windows did not settle after opening\n");
        return 1;
    }

    Sample baseline;
    // A fixed walk that does not repeat with the maps' order, so that every
    // size follows every other.
    uint32_t state = 12345;
    for (int load = 1; load <= loads; ++load) {
        state = state * 1103515245u + 12345u;
        const auto n = MapNumber((state >> 16) % kMaps + 1);
        viewer.loadMap(n, 0);
        if (!Settle(viewer) || viewer.form.shownMap() != n) {
            std::fprintf(stderr, "load %d of map %d did not finish\n", load, int(n));
            return 1;
        }
        if (load == kBaselineLoads) {
            baseline = Take(load);
            Print(baseline);
        } else if (load % 1000 == 0 || load == loads || (load < 1000 && load % 200 == 0)) {
            Print(Take(load));
        }
    }

    const Sample end = Take(loads);
    const double memoryGrowth = end.ResidentMb / baseline.ResidentMb - 1;
    const double descriptorGrowth = double(end.Descriptors) / baseline.Descriptors - 1;
    const bool met = memoryGrowth <= kAllowedGrowth && descriptorGrowth <= kAllowedGrowth;
    std::printf("%d loads with every window open: resident memory %+.1f %%, open descriptors %+.1f %% "
                "against load %d (target within %.0f %%) %s\n",
                loads, 100 * memoryGrowth, 100 * descriptorGrowth, kBaselineLoads, 100 * kAllowedGrowth,
                met ? "met" : "MISSED");
    return 0;
}
