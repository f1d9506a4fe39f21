#pragma once

#include "scene/marker_index.h"

#include <QPoint>
#include <QString>

#include <optional>

namespace mapview {

class MapSession;

// What the pointer does to the shown map's markers, for every view of it:
// moving over a marker hovers it, moving over bare map points at a pixel, and
// a click on an exit (press and release on the same exit) travels through
// it. A double-click travels once: its second press lands on the map the
// first click led to. Views find the marker under the pointer, this does the
// rest.
class MarkerPointer {
public:
    explicit MarkerPointer(MapSession& session) : session_(session) { }

    // mapPixel is where the pointer is on the map, none off it.
    void moved(MarkerHit hit, std::optional<QPoint> mapPixel);
    // Whether the press was on an exit: a view may start a drag otherwise.
    bool pressed(Qt::MouseButton button, MarkerHit hit);
    // May travel, which loads another map and replaces every marker: nothing
    // of the old map may be touched after it.
    void released(Qt::MouseButton button, MarkerHit hit);
    // Qt delivers a double-click's second press as its own event.
    bool doubleClicked(Qt::MouseButton button, MarkerHit hit);
    // Forgets a press, as when a drag takes it over.
    void cancelPress() { pressedExit_ = 0; }

private:
    MapSession& session_;
    int pressedExit_ = 0;
    // Whether the last release completed a click on an exit.
    bool lastReleaseClicked_ = false;
};

// The tooltip of a marker as plain text, empty for none: an exit names the
// map it leads to; a monster gets its statistics where withMonsters asks.
QString MarkerToolTip(const MarkerIndex& markers, MarkerHit hit, bool withMonsters);

} // namespace mapview
