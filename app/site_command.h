#pragma once

#include <QString>

namespace mapview {

// mapviewer [FOLDER] --site OUT_DIR [--jobs N]
struct SiteRequest {
    QString DataFolder; // absolute and cleaned
    QString Output;     // as written on the command line
    int Jobs = 0;       // 0: as many as the machine has cores
};

// Writes the world as a static website into OUT_DIR, redoing only what
// changed since the last run there. A progress line on standard error when
// it is a terminal. Returns 0 when written, 2 for bad input or a folder that
// cannot be written.
int RunSite(const SiteRequest& request);

} // namespace mapview
