/*
 * Feeds the atlas table: a source model holds the world's maps row by row, and a proxy filters and
 * sorts them. Maps arrive in batches through appendMaps, then once more as a whole through
 * setCompleteMaps, which marks the data complete for AtlasValue. A list of case-folded titles runs
 * parallel to the maps and must match it row for row before views hear of a change, because the
 * proxy reads it while filtering. The proxy compares the maps' stored values directly, so display
 * texts play no part in the order.
 */
#include "ui/atlas_model.h"

#include "data/atlas_values.h"
#include "data/world_route.h"

namespace mapview {

// data() hands the view's column number straight to AtlasValue, so both enumerations must run in
// the same order. Only the count and the last column are compared here; the order between them is
// kept by hand.
static_assert(int(AtlasTableModel::ColumnCount) == kAtlasColumnCount &&
              int(AtlasTableModel::Entrances) == int(AtlasColumn::Entrances));

namespace {

template <typename T>
int Compare(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

qint64 Area(const QSize& size)
{
    // Widened before the multiplication: 50000 × 50000 is 2,500,000,000, more than an int holds.
    return qint64(size.width()) * size.height();
}

} // namespace

void AtlasTableModel::clear()
{
    beginResetModel();
    maps_.clear();
    folded_.clear();
    complete_ = false;
    endResetModel();
}

void AtlasTableModel::appendMaps(const QList<WorldMap>& maps)
{
    // An empty batch would announce a last row before the first, a range beginInsertRows does not
    // accept.
    if (maps.isEmpty())
        return;
    // The last row is inclusive: 5 maps added to 10 are announced as rows 10 to 14.
    beginInsertRows({}, int(maps_.size()), int(maps_.size() + maps.size() - 1));
    maps_ += maps;
    // Must come before endInsertRows, which makes the proxy filter the new rows and read their
    // folded titles.
    foldTitles();
    endInsertRows();
}

void AtlasTableModel::setCompleteMaps(const QList<WorldMap>& maps)
{
    complete_ = true;
    // An equal count is taken to mean the same lines in the same order; any other count resets the
    // model, and views lose their current row.
    if (maps.size() != maps_.size()) {
        beginResetModel();
        maps_ = maps;
        folded_.clear();
        foldTitles();
        endResetModel();
        return;
    }
    // The rows stay where they are, so the selection and the scroll position
    // survive the entrances arriving.
    maps_ = maps;
    // foldTitles only adds what is missing, so without this the titles of the earlier maps would
    // stay.
    folded_.clear();
    foldTitles();
    if (!maps_.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void AtlasTableModel::foldTitles()
{
    // Folded once per map, not once per map and keystroke.
    folded_.reserve(maps_.size());
    // Continues where the last call stopped: with 10 titles folded and 15 maps, it folds rows 10
    // to 14.
    for (qsizetype row = folded_.size(); row < maps_.size(); ++row)
        folded_.append(maps_[row].Title.toCaseFolded());
}

int AtlasTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(maps_.size());
}

int AtlasTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AtlasTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= maps_.size())
        return {};
    const WorldMap& map = maps_[index.row()];
    // Answered for every column, so a caller can ask whichever cell of the row it has at hand.
    if (role == MapNumberRole)
        return int(map.Number);
    if (role == Qt::TextAlignmentRole)
        return index.column() == Title ? QVariant() : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ToolTipRole) {
        // Counts as stored in the file, as the main window shows them; say so
        // where the file holds fewer records.
        const auto read = [](int stored, int read) {
            return read != stored ? AtlasTableModel::tr("Записей в файле: %1").arg(read) : QString();
        };
        switch (index.column()) {
        case Monsters:
            return read(map.StoredMonsters, map.ReadMonsters);
        case Hidden:
            return read(map.StoredHiddenObjects, map.ReadHiddenObjects);
        case Exits:
            return read(map.StoredExits, int(map.Exits.size()));
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    return AtlasValue(map, index.column(), complete_);
}

QVariant AtlasTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::ToolTipRole && section == Entrances)
        return tr("Сколько выходов других карт ведёт сюда");
    if (role != Qt::DisplayRole)
        return {};
    // Listed in the order of Column. The array keeps the source texts and tr() runs on each
    // request, so a translator installed later still takes effect.
    static const char* const names[ColumnCount] = {QT_TR_NOOP("№"),       QT_TR_NOOP("Название"), QT_TR_NOOP("Размер"),
                                                   QT_TR_NOOP("Монстры"), QT_TR_NOOP("Опыт"),     QT_TR_NOOP("Гварды"),
                                                   QT_TR_NOOP("Сундуки"), QT_TR_NOOP("Выходы"),   QT_TR_NOOP("Входы")};
    return section >= 0 && section < ColumnCount ? tr(names[section]) : QVariant();
}

void AtlasFilterModel::setSearchText(const QString& text)
{
    const QString trimmed = text.trimmed();
    search_ = trimmed.toCaseFolded();
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    // toInt takes "+5" too; only what a map number looks like.
    searchNumber_ = ok && !trimmed.startsWith(QLatin1Char('+')) ? std::optional<int>(number) : std::nullopt;
    invalidateFilter();
}

const AtlasTableModel* AtlasFilterModel::table() const
{
    return static_cast<const AtlasTableModel*>(sourceModel());
}

bool AtlasFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (search_.isEmpty())
        return true;
    // A number must match whole, a title in part: "12" finds map 12 and titles containing "12",
    // but not map 120 by its number.
    return (searchNumber_ && *searchNumber_ == table()->map(sourceRow).Number) ||
        table()->foldedTitle(sourceRow).contains(search_);
}

bool AtlasFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const WorldMap& a = table()->map(left.row());
    const WorldMap& b = table()->map(right.row());
    int order = 0;
    switch (left.column()) {
    case AtlasTableModel::Size:
        if (a.PictureSize.has_value() != b.PictureSize.has_value()) {
            // Maps without a usable picture go last in either direction: the
            // view reads descending order as "right before left", so the
            // missing size must count as the smaller one there.
            const bool leftMissing = !a.PictureSize;
            return sortOrder() == Qt::AscendingOrder ? !leftMissing : leftMissing;
        }
        // Here both sizes are present or both missing; two missing ones count as equal.
        order = a.PictureSize ? Compare(Area(*a.PictureSize), Area(*b.PictureSize)) : 0;
        break;
    case AtlasTableModel::Title:
        order = a.Title.compare(b.Title, Qt::CaseInsensitive);
        break;
    case AtlasTableModel::Monsters:
        order = Compare(a.StoredMonsters, b.StoredMonsters);
        break;
    case AtlasTableModel::Experience:
        order = Compare(a.Experience, b.Experience);
        break;
    case AtlasTableModel::Guards:
        order = Compare(a.Guards, b.Guards);
        break;
    case AtlasTableModel::Hidden:
        order = Compare(a.StoredHiddenObjects, b.StoredHiddenObjects);
        break;
    case AtlasTableModel::Exits:
        order = Compare(a.StoredExits, b.StoredExits);
        break;
    case AtlasTableModel::Entrances:
        order = Compare(a.Entrances, b.Entrances);
        break;
    // The Number column lands here with order 0 and is sorted by the map number below.
    default:
        break;
    }
    // Equal values fall back to the map number, so the order never depends
    // on when a row arrived.
    if (order != 0)
        return order < 0;
    // Lines sharing a number keep their source order, so two different rows never compare as
    // equal.
    return Compare(a.Number, b.Number) < 0 || (a.Number == b.Number && left.row() < right.row());
}

} // namespace mapview
