/*
 * Gives an atlas cell its header and its value from one column number, which both functions read
 * in the order of AtlasColumn.
 */
#include "data/atlas_values.h"

#include "data/world_route.h"

namespace mapview {

QString AtlasColumnName(int column)
{
    // Indexed by AtlasColumn's values, so a column added or moved there needs its name at the same
    // place here.
    static const char16_t* const names[kAtlasColumnCount] = {u"№",      u"Название", u"Размер", u"Монстры", u"Опыт",
                                                             u"Гварды", u"Сундуки",  u"Выходы", u"Входы"};
    return column >= 0 && column < kAtlasColumnCount ? QString::fromUtf16(names[column]) : QString();
}

QVariant AtlasValue(const WorldMap& map, int column, bool complete)
{
    // An int outside the enum may be cast too: -1 or 9 gets past the cases to the empty value
    // below.
    switch (AtlasColumn(column)) {
    case AtlasColumn::Number:
        return int(map.Number);
    case AtlasColumn::Title:
        return OnOneLine(map.Title);
    case AtlasColumn::Size:
        return map.PictureSize ? QStringLiteral("%1 × %2").arg(map.PictureSize->width()).arg(map.PictureSize->height())
                               : QStringLiteral("—");
    case AtlasColumn::Monsters:
        return int(map.StoredMonsters);
    case AtlasColumn::Experience:
        return map.Experience;
    case AtlasColumn::Guards:
        return map.Guards;
    case AtlasColumn::Hidden:
        return int(map.StoredHiddenObjects);
    case AtlasColumn::Exits:
        return int(map.StoredExits);
    case AtlasColumn::Entrances:
        // Empty rather than 0, which would read as a finished count.
        return complete ? QVariant(map.Entrances) : QVariant();
    case AtlasColumn::Count:
        break;
    }
    return {};
}

} // namespace mapview
