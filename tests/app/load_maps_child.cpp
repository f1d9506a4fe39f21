// Does what a player's start-up, map choices and exit hovers do, with nobody
// to wait for: opens the window on FOLDER, loads each map N named, looks up
// item 1 and exits with status 0. A test runs it as a child, since a blocked
// open cannot be cancelled, only killed.
//
//     load_maps_child FOLDER [N...]

#include "ui/form1.h"
#include "ui/map_session.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: load_maps_child FOLDER [N...]\n", stderr);
        return 2;
    }
    mapview::MapSession session(arguments[1]);
    mapview::Form1 window(session);
    for (const QString& n : arguments.sliced(2))
        session.showMap(mapview::MapNumber(n.toShort()));
    window.Basik_OTSTOI(1);
    return 0;
}
