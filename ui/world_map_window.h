#pragma once

#include "data/land_graph.h"
#include "data/map_files.h"
#include "data/world_graph.h"
#include "data/world_lands.h"
#include "data/world_route.h"
#include "graph/graph_layout.h"
#include "ui/world_layout_job.h"

#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace mapview {

class MapSession;
class ThumbnailCache;
class WorldIndexBuilder;
class WorldMapView;

// The world as a graph around the session's shown map, all of it, or its
// lands; and the shown map's land as terrain. Widgets and wiring: the
// layouts and thumbnails are the session's work (WorldMapWork), which never
// holds the GUI thread. A page does no work while hidden.
class WorldMapWindow : public QWidget {
    Q_OBJECT
public:
    enum class Scope { Neighbours, WholeWorld, Lands, Terrain };

    explicit WorldMapWindow(MapSession& session, QWidget* parent = nullptr);
    ~WorldMapWindow() override;

    // Shows the window in front with the focus in the search field.
    void open();

    // The program run for the whole world's layout; the running program by
    // default (tests run the viewer, not themselves).
    void setLayoutProgram(const QString& path);

    WorldMapView* view() const { return view_; }
    WorldMapView* landView() const { return landView_; }
    Scope scope() const;
    void setScope(Scope scope);
    int radius() const;
    void setRadius(int radius);
    // A layout, or the index it needs, is on its way.
    bool isBusy() const;
    // The layout child's process id while it runs, else 0.
    qint64 layoutProcessId() const;
    // Layouts applied since the window was made.
    int layoutsShown() const { return layoutsShown_; }
    QString status() const;

signals:
    // A layout was put in the view.
    void laidOut();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void onIndexFinished();
    void onMapShown(MapNumber n);
    void relayout();
    void relayoutLands();
    void startWholeWorld();
    void stopWholeWorld();
    void onLaidOut(const WorldLayoutJob::Result& result);
    void applyLayout(std::optional<GraphLayout> layout, const QString& error, bool thumbnails);
    void applyLands(std::optional<GraphLayout> layout, const QString& error);
    void requestThumbnails();
    void onLandClicked(MapNumber land);
    void onHovered(std::optional<MapNumber> map);
    void onSearch();
    void updateBusy();
    QString nodeTooltip(int row) const;
    QString edgeTooltip(int row) const;
    QString landTooltip(int row) const;
    RouteOptions routeOptions() const;

    MapSession& session_;
    WorldIndexBuilder& builder_;
    WorldLayoutJob& layouts_;
    ThumbnailCache& thumbnails_;
    std::shared_ptr<const WorldGraph> world_;
    std::unique_ptr<ItemNames> items_;
    // The layout on its way, and what it is for.
    quint64 ticket_ = 0;
    std::optional<Scope> ticketScope_;
    bool dirty_ = true;
    // What the view shows: for following loads without laying out again.
    std::optional<MapNumber> laidOutCentre_;
    int laidOutRadius_ = 0;
    std::optional<Scope> laidOutScope_;
    int layoutsShown_ = 0;

    // The lands of the index the world graph was made of; laid out once.
    std::optional<WorldLands> lands_;
    LandGraph landGraph_;
    bool landsLaidOut_ = false;

    QRadioButton* neighbours_ = nullptr;
    QRadioButton* wholeWorld_ = nullptr;
    QRadioButton* landsScope_ = nullptr;
    QRadioButton* terrainScope_ = nullptr;
    QSpinBox* radius_ = nullptr;
    QCheckBox* withoutItems_ = nullptr;
    QCheckBox* withoutLevelLimits_ = nullptr;
    QLineEdit* search_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* status_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    WorldMapView* view_ = nullptr;
    WorldMapView* landView_ = nullptr;
    QWidget* terrainPage_ = nullptr;
};

} // namespace mapview
