#include "scene/hover_texts.h"

#include <QCoreApplication>
#include <QStringList>

namespace mapview {

namespace {

// The texts of a hovered marker and of the map's line, written in Russian as
// the classic window shows them, spelling included.
struct HoverTextsTr {
    Q_DECLARE_TR_FUNCTIONS(HoverTexts)
};

} // namespace

QString MonsterInfoText(const MonsterEntry& e)
{
    return QStringList{
        HoverTextsTr::tr("X,Y %1,%2").arg(e.X).arg(e.Y), HoverTextsTr::tr("HP %1").arg(e.HP),
        HoverTextsTr::tr("Атака %1").arg(e.Attack),      HoverTextsTr::tr("Защита %1").arg(e.Defence),
        HoverTextsTr::tr("Резист %1").arg(e.Resist),     HoverTextsTr::tr("Дальность атаки %1").arg(e.AttackRange),
        HoverTextsTr::tr("Опыт %1").arg(e.Experience),   HoverTextsTr::tr("RAR Item %1").arg(e.RarItem),
        HoverTextsTr::tr("Гвард %1").arg(e.Guard),
    }
        .join(QStringLiteral("\r\n"));
}

QString MonsterInfoLines(const MonsterEntry& e)
{
    return MonsterInfoText(e).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString WithoutFiller(QString field)
{
    // NULs would be drawn as boxes; the filler is not text.
    return field.remove(QChar(0));
}

QString ExitToolTip(int16_t targetMap)
{
    return HoverTextsTr::tr("Вход на локацию № %1").arg(targetMap);
}

QString LevelLimitText(int16_t levelLimit)
{
    if (levelLimit > 0)
        return HoverTextsTr::tr("Ограничение по уровню!!! <%1lvl").arg(levelLimit);
    return HoverTextsTr::tr("По уровню нет ограничений");
}

QString MonsterStatistics(int16_t recordCount, int32_t totalExperience)
{
    return HoverTextsTr::tr(", Мобов %1, Обший опыт %2").arg(recordCount).arg(totalExperience);
}

} // namespace mapview
