#pragma once

#include "ui/form1.h"
#include "ui/map_canvas.h"
#include "ui/map_session.h"
#include "ui/session_windows.h"
#include "ui/whole_map_window.h"

namespace mapview {

// A session on a folder with its windows, as the program makes them, and
// the calls the benchmarks make on them.
struct BenchViewer {
    explicit BenchViewer(const QString& folder) : session(folder), windows(session), form(windows.main()) { }

    void show() { form.show(); }
    // Loads map n as the player would: a journey through exit arrivalExit of
    // the shown map, else a choice from the list. The map shown is read
    // again, as after its files changed, so that every call measures a load.
    void loadMap(MapNumber n, int16_t arrivalExit)
    {
        if (arrivalExit > 0 && session.shownNumber() && arrivalExit <= session.markers().exitCount() &&
            session.markers().exit(arrivalExit).TargetMap == n)
            session.travelThrough(arrivalExit);
        else if (session.shownNumber() == n)
            session.reloadShownMap();
        else
            session.showMap(n);
    }
    MapCanvas* canvas() const { return form.canvas(); }
    void showWholeMap() { windows.showWholeMap(); }
    WholeMapWindow* wholeMapWindow() const { return windows.wholeMap(); }

    MapSession session;
    SessionWindows windows;
    Form1& form;
};

} // namespace mapview
