// Peak resident memory of the viewer with the largest map a game file can
// describe, also with the whole-map window open on it. The map is written by
// this program, then a child process that does nothing but open the windows
// and load it is measured, so writing the test data does not count.
//
//   mapview_peak_memory            writes the map, runs the child, prints
//   mapview_peak_memory --measure FOLDER

#include "bench/bench_viewer.h"
#include "bench/bench_world.h"
#include "ui/form1.h"
#include "ui/map_canvas.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr double kTargetMb = 150;

// A line of /proc/self/status in MB: VmHWM is the peak, VmRSS the present.
double StatusMb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void Report(const char* stage)
{
    std::printf("%-34s peak %6.1f MB   now %6.1f MB\n", stage, StatusMb("VmHWM"), StatusMb("VmRSS"));
}

int Measure(int argc, char* argv[], const QString& folder)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Report("application");
    BenchViewer form(folder);
    form.show();
    form.canvas()->repaint();
    QCoreApplication::processEvents();
    Report("window shown");
    form.loadMap(kLargestMap, 0);
    form.canvas()->repaint();
    QCoreApplication::processEvents();
    Report("largest map loaded and painted");
    const double peak = StatusMb("VmHWM");
    form.loadMap(kLargestMap, 0); // the previous map's buffers are still held while the next is read
    form.canvas()->repaint();
    QCoreApplication::processEvents();
    Report("loaded again");
    const double peakAgain = StatusMb("VmHWM");

    // The whole-map window as a user would push it: opened (fitted to the
    // screen, so a smaller image is made), then at 1:1 with every part shown
    // and hovered, then the map loaded twice more with it open.
    form.showWholeMap();
    WholeMapView* view = form.wholeMapWindow()->view();
    view->window()->repaint();
    QCoreApplication::processEvents();
    Report("whole-map window opened");
    view->setZoom(1);
    const QImage& whole = view->rendering(); // every tile drawn
    for (int y = 0; y < whole.height(); y += 64) {
        for (int x = 0; x < whole.width(); x += 64) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, y), QPointF(x, y), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            view->horizontalScrollBar()->setValue(0);
            view->verticalScrollBar()->setValue(0);
            QCoreApplication::sendEvent(view->viewport(), &move);
        }
    }
    view->viewport()->repaint();
    QCoreApplication::processEvents();
    Report("at 1:1, all drawn and hovered");
    for (int load = 0; load < 2; ++load) {
        form.loadMap(kLargestMap, 0);
        form.canvas()->repaint();
        view->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    Report("loaded twice more, window open");
    const double peakWhole = StatusMb("VmHWM");

    std::printf("peak resident memory with the largest map: %.1f MB, %.1f MB after loading it again "
                "(target < %.0f MB) %s\n",
                peak, peakAgain, kTargetMb, peakAgain < kTargetMb ? "met" : "MISSED");
    std::printf("peak resident memory with the whole-map window open on it: %.1f MB (target < %.0f MB) %s\n", peakWhole,
                kTargetMb, peakWhole < kTargetMb ? "met" : "MISSED");
    return form.canvas()->monsterMarkers().isEmpty() ? 1 : 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], "--measure") == 0)
        return Measure(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    if (!WriteMap(dir.path(), kLargestMap, LargestMap())) {
        std::fprintf(stderr, "cannot write the largest map into %s\n", qPrintable(dir.path()));
        return 1;
    }
    std::printf("largest map: 2048 x 2048 24-bit picture, 32767 monsters, exits and hidden objects\n");
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--measure"), dir.path()});
    if (!child.waitForFinished(120000))
        return 1;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}
