#pragma once

#include "tools/worldgen/world_plan.h"

#include <QImage>

namespace mapview {

inline constexpr int kItemPictureSize = 64;

// An item's picture as the inventory shows it: the thing on a dark slot.
QImage PaintItem(ItemLook look);

} // namespace mapview
