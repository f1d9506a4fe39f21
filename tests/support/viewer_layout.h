#pragma once

#include <QRect>

namespace mapview {

// The part of the main window's map canvas that a user can see and point at,
// in map pixels. The canvas shows the top-left 389 x 301 pixels of a map from
// window x 274 on; the item panel, from window x 658 on, covers the rest of
// its columns.
inline constexpr QRect kCanvasVisible(0, 0, 384, 301);

} // namespace mapview
