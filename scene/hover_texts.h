#pragma once

#include "data/monster_file.h"

#include <QString>

namespace mapview {

// The nine lines shown for a hovered monster, joined by CR LF as the game
// writes them.
QString MonsterInfoText(const MonsterEntry& e);
// The same nine lines as labels and tooltips show them, one line break each.
QString MonsterInfoLines(const MonsterEntry& e);
// A fixed-length game text without its NUL filler, ready to show.
QString WithoutFiller(QString field);
// "Вход на локацию № 12"
QString ExitToolTip(int16_t targetMap);
// The exit's level line: the limit when it is above 0, otherwise "none".
QString LevelLimitText(int16_t levelLimit);
// ", Мобов 3, Обший опыт 25": appended to the map's title line.
QString MonsterStatistics(int16_t recordCount, int32_t totalExperience);

} // namespace mapview
