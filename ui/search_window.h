#pragma once

#include "data/world_search.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QModelIndex;
class QProgressBar;
class QSpinBox;
class QStackedWidget;
class QTableView;

namespace mapview {

class MapSession;
class SearchResultsModel;
class WorldIndexBuilder;

// Monsters, exits or hidden objects of the whole world that match a set of
// filters, nearest to the session's shown map first. An activated result is
// shown through the session: its map, its marker revealed in the whole-map
// view and its panel filled as hovering it would. The steps count with the
// session's route options; a result's menu has the session follow a route to
// its map.
class SearchWindow : public QWidget {
    Q_OBJECT
public:
    explicit SearchWindow(MapSession& session, QWidget* parent = nullptr);
    ~SearchWindow() override;

    // Shows the window in front; the index is built, or brought up to date
    // with the files, each time the window opens.
    void open();

    const WorldIndexBuilder& builder() const { return builder_; }
    const SearchResultsModel& results() const { return *model_; }
    QTableView* table() const { return table_; }
    // The query the filters stand for now.
    SearchQuery query() const;

signals:
    // A result was activated and revealed on its map: the whole-map window
    // is to show it.
    void wholeMapRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    QWidget* buildMonsterFilters();
    QWidget* buildExitFilters();
    void startBuild();
    void onFinished();
    void updateQuery();
    void sizeColumns();
    void updateStart();
    void updateCount();
    void onActivated(const QModelIndex& index);
    void followRouteOptions();
    void showContextMenu(QPoint at);
    // Puts the current row back on the result it was on, after the rows were
    // searched again.
    void keepCurrent(const std::function<void()>& change);

    MapSession& session_;
    WorldIndexBuilder& builder_;
    bool indexShown_ = false;

    SearchResultsModel* model_ = nullptr;
    QComboBox* subject_ = nullptr;
    QStackedWidget* filters_ = nullptr;
    QListWidget* kinds_ = nullptr;
    QSpinBox* minExperience_ = nullptr;
    QSpinBox* maxExperience_ = nullptr;
    QSpinBox* minHP_ = nullptr;
    QSpinBox* maxHP_ = nullptr;
    QCheckBox* guardsOnly_ = nullptr;
    QLineEdit* target_ = nullptr;
    QLineEdit* item_ = nullptr;
    QCheckBox* passableOnly_ = nullptr;
    QSpinBox* maxLevel_ = nullptr;
    QCheckBox* withoutItems_ = nullptr;
    QCheckBox* withoutLevelLimits_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* count_ = nullptr;
    QTableView* table_ = nullptr;
};

} // namespace mapview
