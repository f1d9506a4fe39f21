#include "ui/marker_pointer.h"

#include "scene/hover_texts.h"
#include "ui/map_session.h"

#include <utility>

namespace mapview {

void MarkerPointer::moved(MarkerHit hit, std::optional<QPoint> mapPixel)
{
    if (hit)
        session_.hoverMarker(hit);
    else if (mapPixel)
        session_.pointAt(*mapPixel);
}

bool MarkerPointer::pressed(Qt::MouseButton button, MarkerHit hit)
{
    pressedExit_ = button == Qt::LeftButton && hit.isExit() ? hit.Index : 0;
    return pressedExit_ != 0;
}

void MarkerPointer::released(Qt::MouseButton button, MarkerHit hit)
{
    const int pressed = std::exchange(pressedExit_, 0);
    lastReleaseClicked_ = button == Qt::LeftButton && hit.isExit() && hit.Index == pressed;
    if (lastReleaseClicked_)
        session_.travelThrough(hit.Index);
}

bool MarkerPointer::doubleClicked(Qt::MouseButton button, MarkerHit hit)
{
    // After a click that travelled, the pointer lies over the map arrived
    // at, and an exit there must not take the player on a second journey.
    if (std::exchange(lastReleaseClicked_, false)) {
        pressedExit_ = 0;
        return false;
    }
    return pressed(button, hit);
}

QString MarkerToolTip(const MarkerIndex& markers, MarkerHit hit, bool withMonsters)
{
    if (!markers.holds(hit))
        return {};
    if (hit.isExit())
        return ExitToolTip(markers.exit(hit.Index).TargetMap);
    return withMonsters ? MonsterInfoLines(markers.monster(hit.Index)) : QString();
}

} // namespace mapview
