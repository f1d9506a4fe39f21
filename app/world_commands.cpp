#include "app/world_commands.h"

#include <cstdio>

namespace mapview {

int RunRoute(const RouteRequest&)
{
    std::fputs("mapviewer: --route is not built yet\n", stderr);
    return 2;
}

int RunAtlas(const AtlasRequest&)
{
    std::fputs("mapviewer: --atlas is not built yet\n", stderr);
    return 2;
}

} // namespace mapview
