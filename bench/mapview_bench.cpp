// The viewer's costs that a user feels, each next to a floor measured in the
// same run: a map load with its first paint against decoding the bare bitmap,
// start-up against reading every title, one hover event on a crowded map
// against the same on a map of 100 markers, a paint of the whole-map window
// against drawing the same view from a prepared image, and a map picture
// written from the command line against decoding and encoding the bare
// picture. The ratios are printed last.

#include "app/render_command.h"
#include "bench/bench_viewer.h"
#include "bench/bench_world.h"
#include "ui/form1.h"
#include "ui/map_canvas.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr int kCatalogueMaps = 10000;

// Test data is written once, on first use, so a filtered run only pays for
// what it measures.
struct LoadWorld {
    QTemporaryDir dir;
    QByteArray typicalBitmap; // complete files, signature included
    QByteArray largestBitmap;
    int hundredMonsters = 0, hundredExits = 0;
    int largestMonsters = 0, largestExits = 0;

    LoadWorld()
    {
        const MapContents typical = TypicalMap();
        const MapContents largest = LargestMap();
        const MapContents hundred = HundredMarkerMap();
        if (!WriteMap(dir.path(), kTypicalMap, typical) || !WriteMap(dir.path(), kLargestMap, largest) ||
            !WriteMap(dir.path(), kHundredMarkerMap, hundred))
            qFatal("cannot write the benchmark maps into %s", qPrintable(dir.path()));
        typicalBitmap = EncodeBitmap(*typical.Picture, typical.Variant);
        largestBitmap = EncodeBitmap(*largest.Picture, largest.Variant);
        largestMonsters = int(largest.Monsters->size());
        largestExits = int(largest.Exits->size());
        hundredMonsters = int(hundred.Monsters->size());
        hundredExits = int(hundred.Exits->size());
    }
};

LoadWorld& Loads()
{
    static LoadWorld world;
    return world;
}

struct CatalogueWorld {
    QTemporaryDir dir;
    std::vector<std::string> titlePaths;

    CatalogueWorld()
    {
        for (const QString& path : WriteCatalogueFolder(dir.path(), kCatalogueMaps))
            titlePaths.push_back(QFile::encodeName(path).toStdString());
    }
};

CatalogueWorld& Catalogue()
{
    static CatalogueWorld world;
    return world;
}

// The window as the user has it: shown, with everything it asked for done.
std::unique_ptr<BenchViewer> ShownWindow(const QString& folder)
{
    auto form = std::make_unique<BenchViewer>(folder);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

// Minor page faults so far. On these virtual machines a fault costs several
// microseconds, so fresh memory taken per load shows in the time.
long PageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void CountFaults(benchmark::State& state, long before)
{
    state.counters["faults"] = benchmark::Counter(double(PageFaults() - before), benchmark::Counter::kAvgIterations);
}

// ---- Whole-map window setup ------------------------------------------------

constexpr QSize kWholeMapViewport(1024, 768);

// Resizes the whole-map window until its view's viewport is 1024 x 768.
bool SizeViewport(WholeMapView* view)
{
    QWidget* window = view->window();
    for (int attempt = 0; attempt < 4 && view->viewport()->size() != kWholeMapViewport; ++attempt) {
        window->resize(window->size() + kWholeMapViewport - view->viewport()->size());
        QCoreApplication::processEvents();
    }
    return view->viewport()->size() == kWholeMapViewport;
}

// ---- Map load -------------------------------------------------------------

void DecodeFloor(benchmark::State& state, const QByteArray& bitmap)
{
    const long faults = PageFaults();
    for (auto _ : state) {
        QImage image;
        benchmark::DoNotOptimize(image.loadFromData(bitmap, "BMP"));
        if (image.isNull())
            state.SkipWithError("the bitmap does not decode");
    }
    CountFaults(state, faults);
}

// The whole load and then the canvas painted at once, through the widget's
// paint event into the window's backing store, as the first frame after a
// choice in the map list is painted.
void LoadAndFirstPaint(benchmark::State& state, MapNumber n)
{
    const auto form = ShownWindow(Loads().dir.path());
    MapCanvas* canvas = form->canvas();
    form->loadMap(n, 0); // fonts, style and backing store are made once per run
    canvas->repaint();
    QCoreApplication::processEvents();
    if (canvas->monsterMarkers().isEmpty())
        state.SkipWithError("the map did not load");
    const long faults = PageFaults();
    for (auto _ : state) {
        form->loadMap(n, 0);
        canvas->repaint();
        state.PauseTiming();
        QCoreApplication::processEvents(); // the labels' repaints, not measured
        state.ResumeTiming();
    }
    CountFaults(state, faults);
}

// The same with the whole-map window open, its 1024 x 768 view painted too:
// at 1:1 the tiles it shows are drawn as part of the load, below 1:1 the
// whole map made smaller.
void LoadAndFirstPaintWithWholeMap(benchmark::State& state, MapNumber n, double zoom)
{
    const auto form = ShownWindow(Loads().dir.path());
    MapCanvas* canvas = form->canvas();
    form->loadMap(n, 0);
    form->showWholeMap();
    WholeMapView* view = form->wholeMapWindow()->view();
    QCoreApplication::processEvents();
    view->setZoom(zoom); // before sizing: the zoom decides the scroll bars
    if (!SizeViewport(view))
        state.SkipWithError("the whole-map view cannot be made 1024 x 768");
    // While the view shows a map the loader decodes into a second picture;
    // the first load here makes it.
    for (int load = 0; load < 2; ++load) {
        form->loadMap(n, 0);
        canvas->repaint();
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    const long faults = PageFaults();
    for (auto _ : state) {
        form->loadMap(n, 0);
        canvas->repaint();
        view->viewport()->repaint();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    CountFaults(state, faults);
}

// ---- Start-up ---------------------------------------------------------------

// The least any catalogue must do: open each title file and read its field.
void TitleReadFloor(benchmark::State& state)
{
    const std::vector<std::string>& paths = Catalogue().titlePaths;
    for (auto _ : state) {
        for (const std::string& path : paths) {
            char field[30];
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info { };
            if (fd < 0 || ::fstat(fd, &info) != 0 || ::pread(fd, field, sizeof field, info.st_size - 60) != 30)
                state.SkipWithError("a title file cannot be read");
            benchmark::DoNotOptimize(field);
            ::close(fd);
        }
    }
}

// The constructor lists the folder, reads every title and fills both lists.
void StartUp(benchmark::State& state)
{
    const QString folder = Catalogue().dir.path();
    std::optional<BenchViewer> form;
    for (auto _ : state) {
        form.emplace(folder);
        state.PauseTiming();
        form.reset(); // closing is not start-up
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// ---- Hover ------------------------------------------------------------------

void SendMove(QWidget* target, QPoint widgetPoint)
{
    const QPointF local(widgetPoint);
    QMouseEvent move(QEvent::MouseMove, local, target->mapToGlobal(local), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
}

enum class HoverTarget { Monster, Exit };

// One mouse-move event over a marker. Over monsters the pointer goes back
// and forth between two of them, so every event builds and sets a new text;
// over an exit it moves inside the square that is already hovered, so the
// item database is not read.
void Hover(benchmark::State& state, MapNumber n, HoverTarget target)
{
    const auto form = ShownWindow(Loads().dir.path());
    form->loadMap(n, 0);
    QCoreApplication::processEvents();
    MapCanvas* canvas = form->canvas();
    const auto* info = form->form.findChild<QLabel*>(QStringLiteral("Label25"));
    if (!info) {
        state.SkipWithError("the window has no Label25");
        return;
    }

    int lastMonster = 0, lastExit = 0;
    QObject::connect(&form->session, &MapSession::monsterHovered, [&](int index) { lastMonster = index; });
    QObject::connect(&form->session, &MapSession::exitHovered, [&](int index) { lastExit = index; });

    const bool largest = n == kLargestMap;
    const int monsters = largest ? Loads().largestMonsters : Loads().hundredMonsters;
    const int exits = largest ? Loads().largestExits : Loads().hundredExits;
    QPoint points[2];
    if (target == HoverTarget::Monster) {
        points[0] = canvas->toWidget(kHoverMonsterA);
        points[1] = canvas->toWidget(kHoverMonsterB);
        SendMove(canvas, points[0]);
        const QString first = info->text();
        SendMove(canvas, points[1]);
        if (lastMonster != monsters || info->text() == first)
            state.SkipWithError("the pointer is not over the intended monsters");
    } else {
        points[0] = canvas->toWidget(kHoverExit + QPoint(1, 1));
        points[1] = canvas->toWidget(kHoverExit + QPoint(3, 3));
        SendMove(canvas, points[0]);
        if (lastExit != exits || form->session.hoveredExit() != exits)
            state.SkipWithError("the pointer is not over the intended exit");
    }
    state.counters["markers"] = monsters + exits;

    int i = 0;
    for (auto _ : state) {
        SendMove(canvas, points[i]);
        i ^= 1;
    }
    QCoreApplication::processEvents();
}

// ---- Whole-map window -------------------------------------------------------

// Paints an image as it is, for the floor of a view's paint.
class PreparedView : public QWidget {
public:
    PreparedView(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(image_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(QPoint(0, 0), image_); }

private:
    QImage image_;
};

// One paint of the whole-map view of the largest map, 1024 x 768 at the zoom
// given, scrolled into the middle, after its first paint has drawn what it
// shows (floor: false); or the same view painted from a prepared image of
// what it shows (floor: true).
void WholeMapPaint(benchmark::State& state, double zoom, bool floor)
{
    const auto form = ShownWindow(Loads().dir.path());
    form->loadMap(kLargestMap, 0);
    form->showWholeMap();
    WholeMapView* view = form->wholeMapWindow()->view();
    QCoreApplication::processEvents();
    view->setZoom(zoom); // before sizing: the zoom decides the scroll bars
    if (!SizeViewport(view)) {
        state.SkipWithError("the whole-map view cannot be made 1024 x 768");
        return;
    }
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum() / 2);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    QWidget* painted = view->viewport();
    if (floor) {
        // Over the view, in the same window: the same backing store, so the
        // two paints differ only in what they draw from. (A window of its own
        // 1024 pixels wide has rows 4 KB apart, as its image's are, and its
        // copies ran ten times slower when the two lined up in memory.)
        auto* prepared =
            new PreparedView(painted->grab().toImage().convertToFormat(QImage::Format_RGB32), view->viewport());
        prepared->show();
        QCoreApplication::processEvents();
        painted = prepared;
    }
    for (auto _ : state)
        painted->repaint();
    QCoreApplication::processEvents();
}

// One mouse move in the whole-map window over a marker, as Hover does on the
// canvas; at 1:1 the map's top-left corner shows, so the canvas's hover
// points lie at the same place. Below 1:1 the same markers are pointed at
// where they are drawn.
void WholeMapHover(benchmark::State& state, MapNumber n, HoverTarget target, double zoom = 1)
{
    const auto form = ShownWindow(Loads().dir.path());
    form->loadMap(n, 0);
    form->showWholeMap();
    WholeMapView* view = form->wholeMapWindow()->view();
    QCoreApplication::processEvents();
    view->setZoom(zoom);
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();

    int lastMonster = 0, lastExit = 0;
    QObject::connect(&form->session, &MapSession::monsterHovered, [&](int index) { lastMonster = index; });
    QObject::connect(&form->session, &MapSession::exitHovered, [&](int index) { lastExit = index; });
    const bool largest = n == kLargestMap;
    const int monsters = largest ? Loads().largestMonsters : Loads().hundredMonsters;
    const int exits = largest ? Loads().largestExits : Loads().hundredExits;
    QPoint points[2];
    if (target == HoverTarget::Monster) {
        points[0] = view->toViewport(kHoverMonsterA);
        points[1] = view->toViewport(kHoverMonsterB);
        SendMove(view->viewport(), points[0]);
        SendMove(view->viewport(), points[1]);
        if (lastMonster != monsters)
            state.SkipWithError("the pointer is not over the intended monsters");
    } else {
        points[0] = view->toViewport(kHoverExit + QPoint(1, 1));
        points[1] = view->toViewport(kHoverExit + QPoint(3, 3));
        SendMove(view->viewport(), points[0]);
        if (lastExit != exits || form->session.hoveredExit() != exits)
            state.SkipWithError("the pointer is not over the intended exit");
    }
    state.counters["markers"] = monsters + exits;

    int i = 0;
    for (auto _ : state) {
        SendMove(view->viewport(), points[i]);
        i ^= 1;
    }
    QCoreApplication::processEvents();
}

// ---- Map picture from the command line --------------------------------------

// The least a picture of the map must cost: decoding the bitmap and writing
// it as a PNG file.
void DecodeAndEncodeFloor(benchmark::State& state)
{
    const QString path = Loads().dir.filePath(QStringLiteral("floor.png"));
    for (auto _ : state) {
        QImage image;
        QFile file(path);
        if (!image.loadFromData(Loads().largestBitmap, "BMP") || !file.open(QIODevice::WriteOnly) ||
            !QImageWriter(&file, "png").write(image))
            state.SkipWithError("the picture cannot be decoded and written");
    }
}

// mapviewer FOLDER --render N OUT: load, render at the picture's size, write.
void RenderCommand(benchmark::State& state)
{
    RenderRequest request;
    request.DataFolder = Loads().dir.path();
    request.Map = kLargestMap;
    request.Output = Loads().dir.filePath(QStringLiteral("render.png"));
    for (auto _ : state) {
        if (RunRender(request) != 0)
            state.SkipWithError("the map picture was not written");
    }
}

// ---- Ratios -----------------------------------------------------------------

// Shows the runs as usual and keeps each run's time per iteration, so the
// ratios can be printed once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    struct Times {
        double Real = 0, Cpu = 0; // seconds per iteration
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            // With repetitions the median stands for the benchmark.
            const std::string name = run.run_type == Run::RT_Aggregate ? run.run_name.str() : run.benchmark_name();
            if (run.run_type == Run::RT_Aggregate || !times_.count(name))
                times_[name] = {run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
        }
    }

    void PrintRatio(const char* what, const std::string& measured, const std::string& floor, double target) const
    {
        const auto m = times_.find(measured);
        const auto f = times_.find(floor);
        if (m == times_.end() || f == times_.end())
            return;
        const double real = m->second.Real / f->second.Real;
        const double cpu = m->second.Cpu / f->second.Cpu;
        if (target <= 0)
            std::printf("%-52s %6.2fx  (cpu %5.2fx)\n", what, real, cpu);
        else
            std::printf("%-52s %6.2fx  (cpu %5.2fx)  target <= %.1fx  %s\n", what, real, cpu, target,
                        real <= target ? "met" : "MISSED");
    }

    void PrintRatios() const
    {
        std::printf("\nratios (wall-clock time per iteration, measured over floor)\n");
        PrintRatio("typical map: load + first paint / bare decode", "map_load/typical/load_and_first_paint",
                   "map_load/typical/floor_decode", 1.5);
        PrintRatio("largest map: load + first paint / bare decode", "map_load/largest/load_and_first_paint",
                   "map_load/largest/floor_decode", 4.0);
        PrintRatio("start-up: Form1 on 10000 maps / title reads", "start_up/form1_constructor",
                   "start_up/floor_title_reads", 2.0);
        PrintRatio("hover monster: largest map / 100 markers", "hover/monster/largest", "hover/monster/100_markers",
                   2.0);
        PrintRatio("hover exit: largest map / 100 markers", "hover/exit/largest", "hover/exit/100_markers", 2.0);
        PrintRatio("whole-map paint 1024x768 at 1:1 / prepared image", "whole_map/paint/zoom_1",
                   "whole_map/paint/zoom_1/floor_prepared_image", 2.0);
        PrintRatio("whole-map paint 1024x768 at 1/4 / prepared image", "whole_map/paint/zoom_1_4",
                   "whole_map/paint/zoom_1_4/floor_prepared_image", 2.0);
        PrintRatio("whole-map hover monster: largest / 100 markers", "whole_map/hover/monster/largest",
                   "whole_map/hover/monster/100_markers", 1.1);
        PrintRatio("whole-map hover exit: largest / 100 markers", "whole_map/hover/exit/largest",
                   "whole_map/hover/exit/100_markers", 1.1);
        PrintRatio("--render largest map / decode + PNG encode", "render_command/largest",
                   "render_command/floor_decode_and_encode", 1.5);
        std::printf("\nwith the whole-map window open (no target of their own)\n");
        PrintRatio("typical map: load + first paints / bare decode", "map_load/typical/with_whole_map",
                   "map_load/typical/floor_decode", 0);
        PrintRatio("largest map: load + first paints / bare decode", "map_load/largest/with_whole_map",
                   "map_load/largest/floor_decode", 0);
        PrintRatio("largest map, window at 1/4: load + first paints / decode", "map_load/largest/with_whole_map_at_1_4",
                   "map_load/largest/floor_decode", 0);
        std::fflush(stdout);
    }

private:
    std::map<std::string, Times> times_;
};

void RegisterAll()
{
    using benchmark::RegisterBenchmark;
    const auto ms = benchmark::kMillisecond;
    const auto us = benchmark::kMicrosecond;
    RegisterBenchmark("map_load/typical/floor_decode", [](benchmark::State& s) {
        DecodeFloor(s, Loads().typicalBitmap);
    })->Unit(ms);
    RegisterBenchmark("map_load/typical/load_and_first_paint", [](benchmark::State& s) {
        LoadAndFirstPaint(s, kTypicalMap);
    })->Unit(ms);
    RegisterBenchmark("map_load/largest/floor_decode", [](benchmark::State& s) {
        DecodeFloor(s, Loads().largestBitmap);
    })->Unit(ms);
    RegisterBenchmark("map_load/largest/load_and_first_paint", [](benchmark::State& s) {
        LoadAndFirstPaint(s, kLargestMap);
    })->Unit(ms);
    RegisterBenchmark("map_load/typical/with_whole_map", [](benchmark::State& s) {
        LoadAndFirstPaintWithWholeMap(s, kTypicalMap, 1);
    })->Unit(ms);
    RegisterBenchmark("map_load/largest/with_whole_map", [](benchmark::State& s) {
        LoadAndFirstPaintWithWholeMap(s, kLargestMap, 1);
    })->Unit(ms);
    RegisterBenchmark("map_load/largest/with_whole_map_at_1_4", [](benchmark::State& s) {
        LoadAndFirstPaintWithWholeMap(s, kLargestMap, 0.25);
    })->Unit(ms);
    RegisterBenchmark("start_up/floor_title_reads", TitleReadFloor)->Unit(ms);
    RegisterBenchmark("start_up/form1_constructor", StartUp)->Unit(ms);
    RegisterBenchmark("hover/monster/100_markers", [](benchmark::State& s) {
        Hover(s, kHundredMarkerMap, HoverTarget::Monster);
    })->Unit(us);
    RegisterBenchmark("hover/monster/largest", [](benchmark::State& s) {
        Hover(s, kLargestMap, HoverTarget::Monster);
    })->Unit(us);
    RegisterBenchmark("hover/exit/100_markers", [](benchmark::State& s) {
        Hover(s, kHundredMarkerMap, HoverTarget::Exit);
    })->Unit(us);
    RegisterBenchmark("hover/exit/largest", [](benchmark::State& s) {
        Hover(s, kLargestMap, HoverTarget::Exit);
    })->Unit(us);
    for (const auto& [name, zoom] : {std::pair("zoom_1", 1.0), std::pair("zoom_1_4", 0.25)}) {
        const double z = zoom;
        RegisterBenchmark((std::string("whole_map/paint/") + name + "/floor_prepared_image").c_str(),
                          [z](benchmark::State& s) { WholeMapPaint(s, z, true); })
            ->Unit(us);
        RegisterBenchmark((std::string("whole_map/paint/") + name).c_str(), [z](benchmark::State& s) {
            WholeMapPaint(s, z, false);
        })->Unit(us);
    }
    RegisterBenchmark("whole_map/hover/monster/100_markers", [](benchmark::State& s) {
        WholeMapHover(s, kHundredMarkerMap, HoverTarget::Monster);
    })->Unit(us);
    RegisterBenchmark("whole_map/hover/monster/largest", [](benchmark::State& s) {
        WholeMapHover(s, kLargestMap, HoverTarget::Monster);
    })->Unit(us);
    RegisterBenchmark("whole_map/hover/exit/100_markers", [](benchmark::State& s) {
        WholeMapHover(s, kHundredMarkerMap, HoverTarget::Exit);
    })->Unit(us);
    RegisterBenchmark("whole_map/hover/exit/largest", [](benchmark::State& s) {
        WholeMapHover(s, kLargestMap, HoverTarget::Exit);
    })->Unit(us);
    RegisterBenchmark("whole_map/hover/monster/largest/zoom_1_4", [](benchmark::State& s) {
        WholeMapHover(s, kLargestMap, HoverTarget::Monster, 0.25);
    })->Unit(us);
    RegisterBenchmark("whole_map/hover/exit/largest/zoom_1_4", [](benchmark::State& s) {
        WholeMapHover(s, kLargestMap, HoverTarget::Exit, 0.25);
    })->Unit(us);
    RegisterBenchmark("render_command/floor_decode_and_encode", DecodeAndEncodeFloor)->Unit(ms);
    RegisterBenchmark("render_command/largest", RenderCommand)->Unit(ms);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RegisterAll();
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
