/*
 * Serves world search hits as a table whose rows are a permutation over the hits. A new index,
 * query or start runs SearchWorld again inside a model reset and then rebuilds the permutation for
 * the current sort; sort() alone touches only the permutation, inside a layout change. Cell values
 * are not stored but read from the index when asked for, so hits_, rows_ and index_ must change
 * together. The figure images and icons at the end are made once per kind and kept in static
 * arrays.
 */
#include "ui/search_model.h"

#include "scene/monster_figures.h"

#include <QHash>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace mapview {

namespace {

using Field = SearchResultsModel::Field;

// The order of a list is the order of the table's columns, and a column number means nothing
// without its subject: Шагов is column 11 for monsters, 6 for exits and 3 for hidden objects. The
// lists are static, so the references that columns() hands out stay valid.
const std::vector<Field>& ColumnsOf(SearchSubject what)
{
    static const std::vector<Field> monsters = {Field::MapField,        Field::XField,      Field::YField,
                                                Field::KindField,       Field::HPField,     Field::AttackField,
                                                Field::DefenceField,    Field::ResistField, Field::RangeField,
                                                Field::ExperienceField, Field::GuardField,  Field::StepsField};
    static const std::vector<Field> exits = {Field::MapField,    Field::XField,    Field::YField,
                                             Field::TargetField, Field::ItemField, Field::LevelLimitField,
                                             Field::StepsField};
    static const std::vector<Field> hidden = {Field::MapField, Field::XField, Field::YField, Field::StepsField};
    switch (what) {
    case SearchSubject::Monsters:
        return monsters;
    case SearchSubject::Exits:
        return exits;
    case SearchSubject::HiddenObjects:
        break;
    }
    return hidden;
}

QString FieldTitle(Field field)
{
    // Indexed by the Field value, so the titles must stay in the order of the enum: KindField is 3
    // and gives "Вид". The macro only marks the texts for translation; tr below looks them up at
    // each call.
    static const char* const titles[] = {
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Карта"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "X"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Y"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Вид"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "HP"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Атака"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Защита"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Резист"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Дальность"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Опыт"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Гвард"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Куда"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Предмет"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Уровень"),
        QT_TRANSLATE_NOOP("mapview::SearchResultsModel", "Шагов"),
    };
    return SearchResultsModel::tr(titles[field]);
}

// The value a field holds, for the columns that show a number.
int FieldValue(const WorldIndex& index, SearchSubject what, Field field, const SearchHit& hit)
{
    // Fields that every subject has are answered first; the rest need the record type of the
    // subject. A field that does not belong to the subject gives 0.
    switch (field) {
    case Field::MapField:
        return hit.Map;
    case Field::XField:
        return HitPosition(index, what, hit).first;
    case Field::YField:
        return HitPosition(index, what, hit).second;
    case Field::StepsField:
        return hit.Steps;
    default:
        break;
    }
    if (what == SearchSubject::Monsters) {
        const MonsterEntry& m = HitMonster(index, hit);
        switch (field) {
        case Field::KindField:
            return m.Kind;
        case Field::HPField:
            return m.HP;
        case Field::AttackField:
            return m.Attack;
        case Field::DefenceField:
            return m.Defence;
        case Field::ResistField:
            return m.Resist;
        case Field::RangeField:
            return m.AttackRange;
        case Field::ExperienceField:
            return m.Experience;
        case Field::GuardField:
            return m.Guard;
        default:
            return 0;
        }
    }
    if (what == SearchSubject::Exits) {
        const ExitEntry& e = HitExit(index, hit);
        switch (field) {
        case Field::TargetField:
            return e.TargetMap;
        case Field::ItemField:
            return e.RequiredItem;
        case Field::LevelLimitField:
            return e.LevelLimit;
        default:
            return 0;
        }
    }
    return 0;
}

} // namespace

void SearchResultsModel::setIndex(WorldIndex index)
{
    index_ = std::move(index);
    // The ranks come from the old index's lines. They have to go before search(), which sorts
    // again at once and would use them if Карта is the sorted column.
    mapRanks_.clear();
    search();
}

void SearchResultsModel::setQuery(const SearchQuery& query)
{
    // Another subject has other columns: the view must ask for them again.
    const bool columnsChange = query.What != query_.What;
    // The query is replaced inside the reset because columns() depends on its subject. The sorted
    // field is dropped, since the new subject may have no such column, which puts the rows back in
    // the search's order.
    if (columnsChange) {
        beginResetModel();
        query_ = query;
        sortField_.reset();
        SearchWorld(index_, query_, start_, hits_);
        arrangeRows();
        endResetModel();
        return;
    }
    // The columns stay the same, so the chosen sort is kept and search() applies it to the new
    // hits.
    query_ = query;
    search();
}

void SearchResultsModel::setStart(std::optional<SearchStart> start)
{
    start_ = start;
    search();
}

void SearchResultsModel::search()
{
    // A reset rather than a layout change: the rows are other records now,
    // and a view asked to keep 200,000 persistent rows would take longer than
    // the search.
    beginResetModel();
    SearchWorld(index_, query_, start_, hits_);
    arrangeRows();
    endResetModel();
}

const std::vector<SearchResultsModel::Field>& SearchResultsModel::columns() const
{
    return ColumnsOf(query_.What);
}

int SearchResultsModel::columnOf(Field field) const
{
    const std::vector<Field>& fields = columns();
    const auto at = std::find(fields.begin(), fields.end(), field);
    return at == fields.end() ? -1 : int(at - fields.begin());
}

QPoint SearchResultsModel::position(int row) const
{
    const auto [x, y] = HitPosition(index_, query_.What, hit(row));
    return QPoint(x, y);
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : resultCount();
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const
{
    // columns() and rows_ are indexed unchecked below, so an index past either end must stop here.
    if (!index.isValid() || index.row() >= resultCount() || index.column() >= columnCount())
        return {};
    const SearchHit& h = hit(index.row());
    const Field field = columns()[index.column()];
    // Answered for any column, so a caller can learn a row's map without finding the Карта cell.
    if (role == MapNumberRole)
        return int(h.Map);
    // Columns shown as text get no answer, which leaves them to the view's default alignment;
    // numbers go to the right.
    if (role == Qt::TextAlignmentRole)
        return field == Field::MapField || field == Field::KindField || field == Field::TargetField
            ? QVariant()
            : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Only monsters have the KindField column, so the hit is known to refer to a monster record
    // here.
    if (role == Qt::DecorationRole && field == Field::KindField) {
        const int16_t kind = HitMonster(index_, h).Kind;
        return HasKindFigure(kind) ? QVariant(KindFigureIcon(kind)) : QVariant();
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (field) {
    case Field::MapField:
        return OnOneLine(index_.lineOf(h.Map));
    case Field::StepsField:
        // An unreachable result shows a dash instead of its stored step count; arrangeRows singles
        // out the same results.
        return h.reachable() ? QVariant(h.Steps) : QVariant(QStringLiteral("—"));
    case Field::KindField: {
        // Kind 8 and the codes without a figure go by their number.
        const int16_t kind = HitMonster(index_, h).Kind;
        const QString name = MonsterKindName(kind, Wording::Window);
        return name.isEmpty() ? QString::number(kind) : name;
    }
    case Field::TargetField:
        return OnOneLine(index_.lineOf(HitExit(index_, h).TargetMap));
    default:
        // Goes out as a number, not as text.
        return FieldValue(index_, query_.What, field, h);
    }
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < 0 || section >= columnCount())
        return {};
    const Field field = columns()[section];
    // Lets a view find out what a column holds without knowing the subject's column list.
    if (role == FieldRole)
        return int(field);
    if (role == Qt::ToolTipRole && field == Field::StepsField)
        return tr("Сколько выходов от показанной карты; «—»: туда не дойти");
    if (role == Qt::DisplayRole)
        return FieldTitle(field);
    return {};
}

void SearchResultsModel::sort(int column, Qt::SortOrder order)
{
    // A column outside the table, such as -1, means no sorted field, and so the search's own
    // order.
    const std::optional<Field> field =
        column >= 0 && column < columnCount() ? std::optional<Field>(columns()[column]) : std::nullopt;
    // Nothing can be out of order here: each new search already arranges its rows by the current
    // sort.
    if (field == sortField_ && order == sortOrder_)
        return;
    // This signal has to come before the persistent indexes are read, because selection models and
    // views may create some in answer to it.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Rows the view keeps (the current one, the selection) follow their
    // results to the rows they move to.
    const QModelIndexList kept = persistentIndexList();
    // A row number loses its meaning once rows_ is rearranged, but a position in hits_ does not,
    // as sorting never moves the hits. These positions must therefore be taken before
    // arrangeRows().
    std::vector<uint32_t> keptHits;
    keptHits.reserve(size_t(kept.size()));
    for (const QModelIndex& at : kept)
        keptHits.push_back(rows_[at.row()]);
    sortField_ = field;
    sortOrder_ = order;
    arrangeRows();
    if (!kept.isEmpty()) {
        // The inverse of rows_: rows_ = {2, 0, 1} gives rowOfHit = {1, 2, 0}, so an index that
        // stood on hit 0 moves to row 1.
        std::vector<int32_t> rowOfHit(hits_.size());
        for (size_t row = 0; row < rows_.size(); ++row)
            rowOfHit[rows_[row]] = int32_t(row);
        QModelIndexList moved;
        moved.reserve(kept.size());
        for (qsizetype i = 0; i < kept.size(); ++i)
            moved.append(createIndex(rowOfHit[keptHits[i]], kept[i].column()));
        changePersistentIndexList(kept, moved);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SearchResultsModel::arrangeRows()
{
    // Starts from the search's order, which is already the answer when no field is sorted or the
    // steps ascend.
    rows_.resize(hits_.size());
    std::iota(rows_.begin(), rows_.end(), 0u);
    // The search's own order is nearest first already.
    if (!sortField_ || (*sortField_ == Field::StepsField && sortOrder_ == Qt::AscendingOrder))
        return;
    // One key per result, read once, then a sort of plain numbers: reading
    // the records inside the comparison would cost twenty reads per result.
    std::vector<qint64> keys(hits_.size());
    // Descending order is made by negating the keys, not by turning the comparison round.
    // Unreachable results get the largest key unnegated and so end up last both ways, and ties
    // keep the search's order both ways.
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    for (size_t i = 0; i < hits_.size(); ++i) {
        const SearchHit& h = hits_[i];
        if (*sortField_ == Field::StepsField && !h.reachable())
            keys[i] = std::numeric_limits<qint64>::max();
        else
            keys[i] = descending ? -sortKey(*sortField_, h) : sortKey(*sortField_, h);
    }
    // std::sort is not stable, so equal keys are settled by position in hits_. Values 5, 9, 5 in
    // descending order have keys -5, -9, -5 and give rows 1, 0, 2.
    std::sort(rows_.begin(), rows_.end(),
              [&](uint32_t a, uint32_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
}

// Карта goes by the rank of its text. The other fields go by their number, also those shown as
// text: Куда sorts by the target's map number.
qint64 SearchResultsModel::sortKey(Field field, const SearchHit& hit)
{
    if (field == Field::MapField)
        return mapRank(hit.Map);
    return FieldValue(index_, query_.What, field, hit);
}

int SearchResultsModel::mapRank(MapNumber n)
{
    // Built on first need and kept until setIndex() clears it, so changing filters or the start
    // does not sort the lines again.
    if (mapRanks_.empty()) {
        // The lines in the order of their text, once per index: every map
        // that can hold a result, listed or only reached by exits.
        struct Line {
            QString Text;
            MapNumber Number;
        };
        std::vector<Line> lines;
        lines.reserve(size_t(index_.Maps.size() + index_.Unlisted.size()));
        for (const WorldMap& map : std::as_const(index_.Maps))
            lines.push_back({index_.lineOf(map.Number), map.Number});
        for (const UnlistedMap& map : std::as_const(index_.Unlisted))
            lines.push_back({index_.lineOf(map.Number), map.Number});
        // Lines that differ only in case, or not at all, are ordered by map number, so that the
        // ranks do not depend on how std::sort treats equals.
        std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
            const int order = a.Text.compare(b.Text, Qt::CaseInsensitive);
            return order != 0 ? order < 0 : a.Number < b.Number;
        });
        // Filled to full size even for an index without maps: emptiness means "not built yet", and
        // an empty table would be rebuilt for each hit. A number without a line keeps rank 0.
        mapRanks_.assign(65536, 0);
        for (size_t i = 0; i < lines.size(); ++i)
            mapRanks_[StepsSlot(lines[i].Number)] = int32_t(i);
    }
    return mapRanks_[StepsSlot(n)];
}

QString SearchResultCountText(int count)
{
    return SearchResultsModel::tr("Найдено: %n", nullptr, count);
}

// The range check has to precede the array access, as the array has slots only for kinds with a
// figure.
QIcon KindFigureIcon(int16_t kind)
{
    // One icon per kind for the life of the program: a view makes an icon of
    // an image or pixmap decoration on every paint, and each new icon caches
    // its pixmap anew, so a table repainted on every load grew by kilobytes a
    // load for as long as the viewer ran.
    static std::array<QIcon, kKindsWithFigure> icons;
    if (!HasKindFigure(kind))
        return {};
    QIcon& icon = icons[kind];
    if (icon.isNull())
        icon = QIcon(QPixmap::fromImage(KindFigureImage(kind)));
    return icon;
}

QImage KindFigureImage(int16_t kind)
{
    static std::array<QImage, kKindsWithFigure> images;
    if (!HasKindFigure(kind))
        return {};
    QImage& image = images[kind];
    if (image.isNull()) {
        // Drawn on first request. Only Kind is set on the monster; its other fields keep their
        // defaults. A side of 11 pixels has its middle at pixel 5, five on either side, hence the
        // offset.
        image = QImage(11, 11, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        MonsterEntry monster;
        monster.Kind = kind;
        DrawMonsterFigures(image, QPoint(-5, -5), monster);
    }
    // QImage shares its pixels until written to, so the copy is cheap and a caller that paints on
    // it leaves the kept figure unchanged.
    return image;
}

} // namespace mapview
