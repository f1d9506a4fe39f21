#include "scene/hover_texts.h"

#include <QStringList>

namespace mapview {

QString MonsterInfoText(const MonsterEntry& e)
{
    const auto n = [](int value) { return QString::number(value); };
    return QStringList{
        QStringLiteral("X,Y ") + n(e.X) + QLatin1Char(',') + n(e.Y),
        QStringLiteral("HP ") + n(e.HP),
        QStringLiteral("Атака ") + n(e.Attack),
        QStringLiteral("Защита ") + n(e.Defence),
        QStringLiteral("Резист ") + n(e.Resist),
        QStringLiteral("Дальность атаки ") + n(e.AttackRange),
        QStringLiteral("Опыт ") + n(e.Experience),
        QStringLiteral("RAR Item ") + n(e.RarItem),
        QStringLiteral("Гвард ") + n(e.Guard),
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
    return QStringLiteral("Вход на локацию № ") + QString::number(targetMap);
}

QString LevelLimitText(int16_t levelLimit)
{
    if (levelLimit > 0)
        return QStringLiteral("Ограничение по уровню!!! <") + QString::number(levelLimit) + QStringLiteral("lvl");
    return QStringLiteral("По уровню нет ограничений");
}

QString MonsterStatistics(int16_t recordCount, int32_t totalExperience)
{
    return QStringLiteral(", Мобов ") + QString::number(recordCount) + QStringLiteral(", Обший опыт ") +
        QString::number(totalExperience);
}

} // namespace mapview
