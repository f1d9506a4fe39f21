// The terrain view on a land of 10,000 maps (100 x 100 of 1024 x 768, see
// bench/grid_world.h): opening it with its overview on disk, to its first
// complete paint, and the paint of a pan or zoom step at every zoom, each
// against its target. The world index is built first, as another window
// would have: the view's opening starts from it.
//
//     mapview_terrain_bench [COLUMNS ROWS]   (default 100 100)

#include "bench/grid_world.h"
#include "data/world_index_builder.h"
#include "scene/picture_cache.h"
#include "ui/map_session.h"
#include "ui/terrain_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mapview;
using namespace mapview::bench;

namespace {

// Makes or reuses a grid world, builds its index through the session, then times fresh terrain
// views that share one picture cache. A first, untimed-for-target opening puts the overview in
// place, five more are measured to their first complete paint, and a last view is walked through
// the zooms with forced repaints. Everything runs on the GUI thread, so work in the background is
// waited for by running the event loop. The medians and worst values gathered on the way are set
// against the targets at the end.
constexpr double kOpeningTargetMs = 300;
constexpr double kStepTargetMs = 8;
constexpr int kOpenings = 5;
constexpr int kPans = 24;

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// CPU time summed over the process's threads, so a difference of two readings can exceed the wall
// clock when the pool is busy.
double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Counts only the calling thread, so both readings of a difference must be taken on the same
// thread.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs the event loop until done() or the timeout; false on timeout.
template <typename Done>
bool Await(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Sorts its own copy, leaving the caller's order alone. An even count gives the upper of the two
// middle values: of 24 pans, the 13th smallest. An empty list gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::unique_ptr<TerrainView> OpenView(MapSession& session, const std::shared_ptr<PictureCache>& cache)
{
    auto view = std::make_unique<TerrainView>(session, cache);
    view->resize(1280, 800);
    view->show();
    return view;
}

struct Paint {
    double Wall = 0;
    double Cpu = 0;
};

// One repaint of the whole viewport, as a step leaves it to draw: wall
// clock, and the GUI thread's CPU, which other work on the machine does not
// stretch.
Paint TimedPaint(TerrainView& view)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = ThreadCpuMs();
    // repaint() draws before it returns, where update() would only queue the paint and leave
    // nothing to time.
    view.viewport()->repaint();
    return {Ms(timer), ThreadCpuMs() - cpu};
}

} // namespace

int main(int argc, char* argv[])
{
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both numbers must be given for either to count; zero, a negative number or a word becomes 1.
    const int columns = argc > 2 ? std::max(1, atoi(argv[1])) : 100;
    const int rows = argc > 2 ? std::max(1, atoi(argv[2])) : 100;
    // MAPVIEW_BENCH_TERRAIN_DIR keeps the world and its pictures between
    // runs (made there once), so that a run after the first skips the
    // minutes of making the overview.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("MAPVIEW_BENCH_TERRAIN_DIR");
    const QString root = kept.isEmpty() ? temporary.path() : kept;
    const QString maps = root + QStringLiteral("/maps");
    const QString cacheFolder = root + QStringLiteral("/cache");
    QElapsedTimer timer;
    timer.start();
    // A kept folder that already has its maps is used as it stands, so COLUMNS and ROWS do not
    // change it.
    if (kept.isEmpty() || !QFileInfo::exists(maps)) {
        QDir().mkpath(maps);
        GridLand(columns, rows).write(maps);
        std::printf("world of %d maps written in %.1f s\n", columns * rows, Ms(timer) / 1000);
    }

    MapSession session(maps);
    session.showMap(1);
    {
        // The spy is connected before start(), so that the signal cannot come before anyone
        // listens.
        QSignalSpy finished(&session.worldIndex(), &WorldIndexBuilder::finished);
        session.worldIndex().start();
        if (!finished.wait(600000)) {
            std::fprintf(stderr, "the world index was not built\n");
            return 1;
        }
    }
    const auto cache = std::make_shared<PictureCache>(std::make_shared<DiskCache>(cacheFolder));

    // The first opening makes the overview from every map's thumbnail.
    timer.restart();
    {
        auto view = OpenView(session, cache);
        // land() is tested first, as it may still be null while the view is being laid out.
        if (!Await(
                [&] { return view->land() && view->pictures().overviewComplete() && view->pictures().pending() == 0; },
                3600000)) {
            std::fprintf(stderr, "the overview was not made\n");
            return 1;
        }
    }
    std::printf("first opening, to the overview made or read: %.1f s\n", Ms(timer) / 1000);

    std::vector<double> openings;
    std::vector<double> laidOut;
    std::vector<double> overviews;
    std::vector<double> cpus;
    for (int i = 0; i < kOpenings; ++i) {
        timer.restart();
        const double cpu = ProcessCpuMs();
        auto view = OpenView(session, cache);
        double landAt = 0;
        double overviewAt = 0;
        // The lambdas write to this round's locals. A time stays 0 if its signal has not come by
        // the complete paint.
        QObject::connect(view.get(), &TerrainView::landShown, [&] { landAt = Ms(timer); });
        QObject::connect(&view->pictures(), &TerrainPictures::overviewCompleted, [&] { overviewAt = Ms(timer); });
        if (!Await([&] { return view->lastDrawComplete(); }, 60000)) {
            std::fprintf(stderr, "the terrain was never drawn complete\n");
            return 1;
        }
        openings.push_back(Ms(timer));
        cpus.push_back(ProcessCpuMs() - cpu);
        laidOut.push_back(landAt);
        overviews.push_back(overviewAt);
    }
    const double opening = Median(openings);
    std::printf("opening: lands laid out at %.1f ms, overview read at %.1f ms, complete paint at %.1f ms, "
                "CPU of every thread %.1f ms (medians of %d)\n",
                Median(laidOut), Median(overviews), opening, Median(cpus), kOpenings);

    auto view = OpenView(session, cache);
    Await([&] { return view->lastDrawComplete(); }, 60000);
    std::printf("\n%-16s %20s %20s %20s %8s\n", "paint at zoom", "zoom step wall/cpu", "pan median wall/cpu",
                "pan max wall/cpu", "cpu/8ms");
    const double steps[] = {ZoomableView::kFit, 1.0 / 16, 1.0 / 8, 0.25, 0.5, 1, 2, 4};
    double worst = 0;
    double worstWall = 0;
    double previous = view->zoom();
    for (const double step : steps) {
        // The land's centre in viewport coordinates at the zoom the view has now, given to all the
        // zoom changes below.
        const QPointF middle = view->toViewport(QPointF(view->land()->width() / 2.0, view->land()->height() / 2.0));
        // Back and forth between the zoom before and this one, its pictures
        // not there the first time.
        std::vector<Paint> zooms;
        // No event loop runs between the zoom change and its paint, so results queued for this
        // thread do not slip into the five samples.
        for (int i = 0; i < 5; ++i) {
            view->setZoom(previous, middle.toPoint());
            view->setZoom(step, middle.toPoint());
            zooms.push_back(TimedPaint(*view));
        }
        previous = step;
        // Lets the missing pictures arrive, so that the pans start from a complete view.
        Await([&] { return view->lastDrawComplete() && view->pictures().pending() == 0; }, 120000);
        std::vector<Paint> pans;
        for (int i = 0; i < kPans; ++i) {
            // Six steps forward, six back, twice over: i of 0 to 5 and 12 to 17 move by +96 and
            // +64, the others by -96 and -64. The scroll bars clamp at their ends, so a land that
            // fits the viewport does not move.
            const int sign = (i / 6) % 2 ? -1 : 1;
            view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->value() + sign * 96);
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + sign * 64);
            pans.push_back(TimedPaint(*view));
        }
        const auto wall = [](const std::vector<Paint>& paints) {
            std::vector<double> values;
            for (const Paint& p : paints)
                values.push_back(p.Wall);
            return values;
        };
        const auto cpu = [](const std::vector<Paint>& paints) {
            std::vector<double> values;
            for (const Paint& p : paints)
                values.push_back(p.Cpu);
            return values;
        };
        // Needs a non-empty list, which kPans ensures.
        const auto max = [](std::vector<double> values) { return *std::max_element(values.begin(), values.end()); };
        // Zooms count by their median, pans by their slowest: a zoom median of 5 ms and a slowest
        // pan of 10 ms give 10 ms, shown as 1.25x of the 8 ms target.
        const double stepWorst = std::max(Median(cpu(zooms)), max(cpu(pans)));
        worst = std::max(worst, stepWorst);
        // Medians on both sides, as one wall-clock sample may be stretched by other work; this
        // figure is printed but not judged.
        worstWall = std::max({worstWall, Median(wall(zooms)), Median(wall(pans))});
        std::printf("%-16s %9.2f / %6.2f    %9.2f / %6.2f    %9.2f / %6.2f %7.2fx\n",
                    qPrintable(QStringLiteral("%1 (%2)").arg(ZoomText(view->zoom()), step == 0 ? "fit" : "step")),
                    Median(wall(zooms)), Median(cpu(zooms)), Median(wall(pans)), Median(cpu(pans)), max(wall(pans)),
                    max(cpu(pans)), stepWorst / kStepTargetMs);
    }

    std::printf("\nfigures\n");
    std::printf("%-52s %7.1f ms  %5.2fx of %.0f ms  %s\n", "opening with the overview on disk, first complete paint",
                opening, opening / kOpeningTargetMs, kOpeningTargetMs, opening <= kOpeningTargetMs ? "met" : "MISSED");
    std::printf("%-52s %7.2f ms  %5.2fx of %.0f ms  %s  (wall, medians: %.2f ms)\n",
                "slowest step paint, GUI thread CPU", worst, worst / kStepTargetMs, kStepTargetMs,
                worst <= kStepTargetMs ? "met" : "MISSED", worstWall);
    std::printf("%-52s %7.1f MB\n", "pictures kept after the walk", double(view->pictures().keptBytes()) / 1e6);
    // A missed target still exits with 0; 1 is for an index, overview or opening that did not
    // finish.
    return 0;
}
