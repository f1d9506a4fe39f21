#pragma once

#include "data/world_index.h"
#include "data/world_search.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QImage>
#include <QPoint>

#include <optional>
#include <vector>

namespace mapview {

// The results of a world search as a table: Карта, X, Y, the record's
// figures and Шагов. Rows are references into the index's records, so a
// change of filter or of the start searches the kept records again and reads
// no file; sorting reorders references, never the values.
class SearchResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Field {
        MapField,
        XField,
        YField,
        KindField,
        HPField,
        AttackField,
        DefenceField,
        ResistField,
        RangeField,
        ExperienceField,
        GuardField,
        TargetField,
        ItemField,
        LevelLimitField,
        StepsField,
    };
    static constexpr int MapNumberRole = Qt::UserRole; // the result's map
    static constexpr int FieldRole = Qt::UserRole + 1; // the column's Field, from headerData

    using QAbstractTableModel::QAbstractTableModel;

    // Each searches again at once.
    void setIndex(WorldIndex index);
    void setQuery(const SearchQuery& query);
    // The shown map the steps are counted from; nothing leaves them uncounted.
    void setStart(std::optional<SearchStart> start);

    const WorldIndex& world() const { return index_; }
    const SearchQuery& query() const { return query_; }
    int resultCount() const { return int(rows_.size()); }
    const SearchHit& hit(int row) const { return hits_[rows_[row]]; }
    // Where the result's marker stands on its map.
    QPoint position(int row) const;
    // The columns of the current subject, and where a field is (-1: not shown).
    const std::vector<Field>& columns() const;
    int columnOf(Field field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Numbers as numbers, Карта by its text; ties keep the search's order
    // (nearest, map number, record), and unreachable results stay last in
    // either direction of Шагов.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    void search();
    // The permutation of hits_ for the current sort.
    void arrangeRows();
    qint64 sortKey(Field field, const SearchHit& hit);
    int mapRank(MapNumber n);

    WorldIndex index_;
    SearchQuery query_;
    std::optional<SearchStart> start_;
    std::vector<SearchHit> hits_; // in the search's order
    std::vector<uint32_t> rows_;  // row -> position in hits_
    std::optional<Field> sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<int32_t> mapRanks_; // by map number, once Карта is sorted; empty until then
};

// "Найдено: 12", for the line under the table.
QString SearchResultCountText(int count);

// A kind's figure as the canvas draws it, on a transparent 11 x 11 image;
// empty for a code without a figure.
QImage KindFigureImage(int16_t kind);
// The same figure as the icon the table shows; the same icon every time.
QIcon KindFigureIcon(int16_t kind);

} // namespace mapview
