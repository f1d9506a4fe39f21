#pragma once

#include <QIcon>

namespace mapview {

// The viewer's icon for its windows, compiled into the program so that a
// viewer run from its build folder or an unpacked package shows it too. It
// is drawn from PNG renditions of the installed SVG: Qt draws SVG icons only
// through a plugin (qt6-svg) that a desktop may not have. Where the plugin is
// installed, the SVG serves the sizes between.
QIcon ApplicationIcon();

} // namespace mapview
