#pragma once

#include "data/world_index.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <optional>

namespace mapview {

// One row per catalogue line of the world index, filled as the maps are read.
class AtlasTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Title, Size, Monsters, Experience, Guards, Hidden, Exits, Entrances, ColumnCount };
    static constexpr int MapNumberRole = Qt::UserRole;

    using QAbstractTableModel::QAbstractTableModel;

    void clear();
    void appendMaps(const QList<WorldMap>& maps);
    // The complete index: the same lines, now with their entrances.
    void setCompleteMaps(const QList<WorldMap>& maps);
    bool isComplete() const { return complete_; }
    const WorldMap& map(int row) const { return maps_[row]; }
    // The title in a form that compares without regard to case.
    const QString& foldedTitle(int row) const { return folded_[row]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void foldTitles();

    QList<WorldMap> maps_;
    QStringList folded_;
    bool complete_ = false;
};

// Search by title or number, and sorting by the values rather than the texts.
class AtlasFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // A part of a title, any case, or a whole map number.
    void setSearchText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const AtlasTableModel* table() const;

    QString search_; // case folded
    std::optional<int> searchNumber_;
};

} // namespace mapview
