/*
 * Draws one map into a picture file and turns a failed export into a single line on standard error
 * with status 2. The loaded map goes straight to the exporter, whose empty result means success.
 */
#include "app/render_command.h"

#include "app/command_output.h"

#include "scene/map_export.h"
#include "scene/map_loader.h"

#include <cstdio>

namespace mapview {

namespace {

// Words each failure from the fields its kind uses; a write failure leaves the switch and gets the
// last return.
QString FailureLine(const ExportFailure& failure)
{
    switch (failure.What) {
    case ExportFailure::Kind::NoPicture:
        return CommandLineText::tr("map %1 has no usable picture").arg(failure.Map);
    case ExportFailure::Kind::BadScale:
        return CommandLineText::tr("scale %1 is not between 1 and %2").arg(failure.Scale).arg(kLargestExportScale);
    case ExportFailure::Kind::TooLarge:
        return CommandLineText::tr("map %1 at scale %2 would be %3 x %4 pixels, too large to write")
            .arg(failure.Map)
            .arg(failure.Scale)
            .arg(failure.Width)
            .arg(failure.Height);
    case ExportFailure::Kind::CannotWrite:
        break;
    }
    // Both texts go in with one call, so a "%2" inside the path isn't taken for the reason's
    // place.
    return CommandLineText::tr("cannot write %1: %2").arg(failure.Path, failure.SystemReason);
}

} // namespace

int RunRender(const RenderRequest& request)
{
    const LoadedMap map = MapLoader(request.DataFolder).load(request.Map, std::nullopt);
    const std::optional<ExportFailure> failure =
        ExportMapPicture(map, request.Output, {.Scale = request.Scale, .Plain = request.Plain, .ArrivalRing = false});
    if (!failure)
        return 0;
    // One line, whatever a file name or the system's reason holds.
    QString line = QStringLiteral("mapviewer: ") + FailureLine(*failure);
    // Done before the final newline is appended, which would otherwise become a space too.
    line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    return 2;
}

} // namespace mapview
