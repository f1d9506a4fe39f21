#include "app/render_command.h"

#include <cstdio>

namespace mapview {

int RunRender(const RenderRequest&)
{
    std::fputs("mapviewer: --render is not built yet\n", stderr);
    return 2;
}

} // namespace mapview
