#pragma once

#include "data/map_files.h"

#include <QString>

namespace mapview {

// mapviewer [FOLDER] --render N OUT [--scale S] [--plain]
struct RenderRequest {
    QString DataFolder; // absolute and cleaned
    MapNumber Map = 0;
    QString Output;     // as written on the command line
    int Scale = 1;      // 1 to 8, checked by the parser
    bool Plain = false; // the picture without marks
};

// Writes map N's rendering as a PNG, whole or not at all. Messages go to
// standard error, nothing to standard output. Returns the exit status: 0 when
// written, 2 for every failure.
int RunRender(const RenderRequest& request);

} // namespace mapview
