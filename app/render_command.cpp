#include "app/render_command.h"

#include "scene/map_export.h"
#include "scene/map_loader.h"

#include <cstdio>

namespace mapview {

int RunRender(const RenderRequest& request)
{
    const LoadedMap map = MapLoader(request.DataFolder).load(request.Map, std::nullopt);
    const QString error =
        ExportMapPicture(map, request.Output, {.Scale = request.Scale, .Plain = request.Plain, .ArrivalRing = false});
    if (error.isEmpty())
        return 0;
    // One line, whatever a file name or the system's reason holds.
    QString line = QStringLiteral("mapviewer: ") + error;
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    return 2;
}

} // namespace mapview
