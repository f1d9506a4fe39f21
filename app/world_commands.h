#pragma once

#include "data/map_files.h"

#include <QString>

namespace mapview {

// mapviewer [FOLDER] --route FROM TO [--no-items] [--no-level-limits] [--json]
struct RouteRequest {
    QString DataFolder; // absolute and cleaned
    MapNumber From = 0;
    MapNumber To = 0;
    bool NoItems = false;
    bool NoLevelLimits = false;
    bool Json = false;
};

// mapviewer [FOLDER] --atlas [--json]
struct AtlasRequest {
    QString DataFolder;
    bool Json = false;
};

// Each prints its result alone on standard output, progress and messages on
// standard error, and returns the exit status: RunRoute 0 with a route, 1
// without one, and 2 for an end the world does not know; RunAtlas 0.
int RunRoute(const RouteRequest& request);
int RunAtlas(const AtlasRequest& request);

} // namespace mapview
