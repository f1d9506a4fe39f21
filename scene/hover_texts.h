#pragma once

#include "data/monster_file.h"

#include <QString>

namespace mapview {

// The nine lines shown for a hovered monster, joined by CR LF.
QString MonsterInfoText(const MonsterEntry& e);
// "Вход на локацию № 12"
QString ExitToolTip(int16_t targetMap);
// The exit's level line: the limit when it is above 0, otherwise "none".
QString LevelLimitText(int16_t levelLimit);
// ", Мобов 3, Обший опыт 25": appended to the map's title line.
QString MonsterStatistics(int16_t recordCount, int32_t totalExperience);

} // namespace mapview
