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
    void loadMap(MapNumber n, int16_t arrivalExit) { form.loadMap(n, arrivalExit); }
    MapCanvas* canvas() const { return form.canvas(); }
    void showWholeMap() { windows.showWholeMap(); }
    WholeMapWindow* wholeMapWindow() const { return windows.wholeMap(); }

    MapSession session;
    SessionWindows windows;
    Form1& form;
};

} // namespace mapview
