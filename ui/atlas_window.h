#pragma once

#include "data/map_files.h"
#include "data/world_index_builder.h"

#include <QPoint>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QTableView;

namespace mapview {

class AtlasFilterModel;
class AtlasTableModel;
class MapSession;

// Every map of the world in one table, with a route from the session's shown
// map to the one selected here. A chosen row shows its map, a chosen route
// step travels through its exit, both through the session. The route options
// are the session's; a row's menu has the session follow a route there.
class AtlasWindow : public QWidget {
    Q_OBJECT
public:
    explicit AtlasWindow(MapSession& session, QWidget* parent = nullptr);
    ~AtlasWindow() override;

    // Shows the window in front with the focus in the search field; the
    // index is built, or brought up to date with the files, each time the
    // window opens.
    void open();

    const WorldIndexBuilder& builder() const { return builder_; }
    std::optional<MapNumber> selectedMap() const { return selectedMap_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void followRouteOptions();
    void setRouteOptions();
    void showContextMenu(QPoint at);
    void startBuild();
    void onMapsRead(const QList<WorldMap>& maps);
    void onProgress(int done, int total);
    void onFinished();
    void onCurrentRowChanged();
    void onSearchTextChanged(const QString& text);
    void selectMapRow();
    void updateRoute();
    // One line of the route list: a step with the exit it goes through, or
    // a message without one.
    struct RouteLine {
        QString Text;
        std::optional<MapNumber> Target;
        QPoint Arrival;
    };
    void showRouteMessage(const QString& text);
    void showRouteLines(const QList<RouteLine>& lines);
    void onRowActivated(const QModelIndex& index);
    void onStepActivated(QListWidgetItem* item);

    MapSession& session_;
    // The session's, shared with every window that needs the index.
    WorldIndexBuilder& builder_;
    // The map the route leads to; kept while its row is filtered out or the
    // table is being refilled.
    std::optional<MapNumber> selectedMap_;
    // Off while the window itself moves the table's current row: a view
    // moves it to a neighbour when the filter hides the chosen row.
    bool followCurrentRow_ = true;

    AtlasTableModel* model_ = nullptr;
    AtlasFilterModel* proxy_ = nullptr;
    QLineEdit* search_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QTableView* table_ = nullptr;
    QCheckBox* withoutItems_ = nullptr;
    QCheckBox* withoutLevelLimits_ = nullptr;
    QListWidget* route_ = nullptr;
};

} // namespace mapview
