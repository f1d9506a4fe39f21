#pragma once

#include "data/map_files.h"
#include "data/regular_file.h"
#include "data/world_graph.h"
#include "data/world_route.h"
#include "graph/graph_layout.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProcess;
class QProgressBar;
class QRadioButton;
class QSpinBox;
class QThreadPool;

namespace mapview {

class MapSession;
class WorldIndexBuilder;
class WorldMapView;

// The world as a graph around the session's shown map, or all of it. Layouts
// never hold the GUI thread: a neighbourhood is laid out on a pool thread,
// the whole world by a child process of the viewer that is killed as soon as
// its result is no longer wanted.
class WorldMapWindow : public QWidget {
    Q_OBJECT
public:
    enum class Scope { Neighbours, WholeWorld };

    explicit WorldMapWindow(MapSession& session, QWidget* parent = nullptr);
    ~WorldMapWindow() override;

    // Shows the window in front with the focus in the search field.
    void open();

    // The program run for the whole world's layout; the running program by
    // default (tests run the viewer, not themselves).
    void setLayoutProgram(const QString& path) { program_ = path; }

    WorldMapView* view() const { return view_; }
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
    struct Mailbox;
    struct Request {
        quint64 Generation = 0;
        std::shared_ptr<const WorldGraph> Graph;
        std::optional<MapNumber> Centre;
    };

    void buildControls();
    void onIndexFinished();
    void onMapShown(MapNumber n);
    void relayout();
    void startNeighbourhood(Request request);
    void startWholeWorld();
    void stopWholeWorld();
    void applyLayout(quint64 generation, std::optional<GraphLayout> layout, const QString& error, bool thumbnails);
    void requestThumbnails();
    void onHovered(std::optional<MapNumber> map);
    void onSearch();
    void updateBusy();
    QString nodeTooltip(int row) const;
    QString edgeTooltip(int row) const;
    RouteOptions routeOptions() const;

    MapSession& session_;
    WorldIndexBuilder& builder_;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<QThreadPool> pool_;
    QString program_;
    std::shared_ptr<const WorldGraph> world_;
    std::unique_ptr<ItemNames> items_;
    // Bumped by every change that makes a layout on its way useless.
    quint64 generation_ = 0;
    bool neighbourhoodRunning_ = false;
    std::optional<Request> pending_;
    bool dirty_ = true;
    // What the view shows: for following loads without laying out again.
    std::optional<MapNumber> laidOutCentre_;
    int laidOutRadius_ = 0;
    std::optional<Scope> laidOutScope_;
    int layoutsShown_ = 0;

    QProcess* child_ = nullptr;
    QElapsedTimer wholeWorldClock_;
    bool parsing_ = false;

    struct Thumbnail {
        FileStamp Stamp;
        QImage Picture;
    };
    QHash<MapNumber, Thumbnail> thumbnails_;
    quint64 thumbnailGeneration_ = 0;

    QRadioButton* neighbours_ = nullptr;
    QRadioButton* wholeWorld_ = nullptr;
    QSpinBox* radius_ = nullptr;
    QCheckBox* withoutItems_ = nullptr;
    QCheckBox* withoutLevelLimits_ = nullptr;
    QLineEdit* search_ = nullptr;
    QProgressBar* busy_ = nullptr;
    QLabel* status_ = nullptr;
    WorldMapView* view_ = nullptr;
};

} // namespace mapview
