// The viewer as the program runs it, with its world map open on the whole
// world and the layout done by the program named on the command line: a
// test stands in a program that never answers, and signals or kills this
// process while that child runs.
//   viewer_with_layout_child FOLDER LAYOUT-PROGRAM
// Prints "layout PID" once the child runs; ends with status 0 when a signal
// ended it as closing does.
#include "app/quit_on_signals.h"
#include "data/world_index_builder.h"
#include "ui/session_windows.h"
#include "ui/viewer.h"
#include "ui/world_map_window.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 2;
    QApplication app(argc, argv);
    const mapview::QuitOnSignals quitOnSignals;
    int status = 0;
    {
        mapview::Viewer viewer(QString::fromLocal8Bit(argv[1]));
        viewer.show();
        viewer.windows().showWorldMap();
        mapview::WorldMapWindow& window = *viewer.windows().worldMap();
        window.setLayoutProgram(QString::fromLocal8Bit(argv[2]));
        window.setScope(mapview::WorldMapWindow::Scope::WholeWorld);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (const qint64 pid = window.layoutProcessId()) {
                poll.stop();
                std::printf("layout %lld\n", static_cast<long long>(pid));
                std::fflush(stdout);
            }
        });
        poll.start(10);
        status = app.exec();
    }
    mapview::WorldIndexBuilder::joinCancelledBuilds();
    return status;
}
