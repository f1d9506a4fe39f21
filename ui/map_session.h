#pragma once

#include "data/map_catalogue.h"
#include "data/map_files.h"
#include "data/world_route.h"
#include "scene/loaded_map.h"
#include "scene/map_loader.h"
#include "scene/marker_index.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

namespace mapview {

class WorldIndexBuilder;
class WorldMapWork;

// One data folder as the player sees it: the map shown, whether it shows
// plain, the marker under the pointer, the marker revealed, the route options,
// the maps shown before and the route followed, and the world's index. No
// widget: the windows observe it and change what they share only through it,
// so every view agrees with every other.
class MapSession : public QObject {
    Q_OBJECT
public:
    // How a map came to be shown, which decides its arrival ring.
    enum class Arrival {
        Chosen,    // from a list, the atlas, the world map or the search
        Travelled, // through an exit, or along a route step
        Reloaded,  // the same map read again after its files changed
    };
    // Who asked for the map.
    enum class Cause {
        List,     // the main window's lists
        Atlas,    // a row of the atlas
        WorldMap, // a node of the world map
        Search,   // a search result
        History,  // back or forward
        Route,    // a step of a route list
        Exit,     // a journey through an exit of the shown map
        Reload,   // the files of the shown map changed
    };
    Q_ENUM(Cause)

    explicit MapSession(QString dataFolder, QObject* parent = nullptr);
    ~MapSession() override;

    const QString& dataFolder() const { return dataFolder_; }
    // tga/items beside the data folder; none for a folder without a parent.
    const std::optional<QString>& itemRoot() const { return itemRoot_; }
    // The lists as last read: picture files and their catalogue lines.
    const MapCatalogue& catalogue() const { return catalogue_; }

    // None before the first map is shown.
    std::optional<MapNumber> shownNumber() const { return shownNumber_; }
    const LoadedMap& shownMap() const { return shown_; }
    // Who asked for the map shown; List before the first.
    Cause shownCause() const { return shownCause_; }
    // The shown map's markers, for hit tests.
    const MarkerIndex& markers() const { return markers_; }
    bool plain() const { return plain_; }
    // The exit last entered (0 for none since the load); the item panel shows
    // its item until another exit is entered.
    int hoveredExit() const { return hoveredExit_; }
    MarkerHit hoveredMonster() const { return hoveredMonster_; }
    // What a view rings on the shown map until the next load: a marker, or a
    // point without one. At most one of them.
    MarkerHit revealedMarker() const { return revealedMarker_; }
    std::optional<QPoint> revealedPoint() const { return revealedPoint_; }

    // Whether routes may need items or pass level limits; every route and
    // every count of steps of the session follows them.
    RouteOptions routeOptions() const { return routeOptions_; }

    // The maps shown, one step per choice or journey, for back and forward;
    // the latest kHistoryLimit of them.
    static constexpr qsizetype kHistoryLimit = 256;
    bool canGoBack() const { return historyAt_ > 0; }
    bool canGoForward() const { return historyAt_ + 1 < history_.size(); }

    // The route followed: the map it leads to, none when none is followed.
    std::optional<MapNumber> routeTarget() const { return routeTarget_; }
    // The step to take from the shown map: its exit there and where it
    // leads. None when no route is followed or while it is being found.
    std::optional<RouteStep> nextRouteStep() const;
    // The exits left to take, the next one first.
    const QList<RouteStep>& routeSteps() const { return routeSteps_; }
    // One line for a status line: where the next exit leads and what it
    // needs; after a route was lost or arrived, that, until the next map;
    // empty otherwise.
    QString routeText() const;

    // The index of every map of the folder, made when first asked for and
    // shared by every window that needs it; it builds when started.
    WorldIndexBuilder& worldIndex();
    bool hasWorldIndex() const { return world_ != nullptr; }
    // The world map's layouts and thumbnails, made when first asked for.
    WorldMapWork& worldMapWork();

public slots:
    // Shows map n as chosen from a list: no arrival ring. The map shown so
    // already stays as it is.
    void showMap(mapview::MapNumber n);
    // The same, chosen by another view.
    void chooseMap(mapview::MapNumber n, mapview::MapSession::Cause cause);
    // Goes through exit k (from 1) of the shown map, arriving where it leads.
    void travelThrough(int exit);
    // Shows map n with the arrival ring at arrival, as a route step does.
    void travelTo(mapview::MapNumber n, QPoint arrival);
    // The bare picture, without marks and markers.
    void setPlain(bool plain);
    // The pointer is over a marker; none is ignored.
    void hoverMarker(mapview::MarkerHit hit);
    // The pointer is over a map pixel with no marker.
    void pointAt(QPoint mapPixel);
    // Asks the views to bring a marker of the shown map into sight and mark
    // it, as a search result does. A view opened later shows it too.
    void revealMarker(mapview::MarkerHit hit);
    // The same for a point of the shown map that has no marker to hover, as
    // a hidden object has.
    void revealPoint(QPoint mapPixel);
    // Reads the folder's lists again, after maps were added, removed or
    // renamed. The shown map stays shown, even when it is no longer listed.
    void refreshCatalogue();
    // Reads the shown map again, at the same arrival point, after one of its
    // files changed. Nothing when none is shown.
    void reloadShownMap();
    void setRouteOptions(mapview::RouteOptions options);
    // Shows the map shown before the current step, or after it, as it was
    // shown then (with its arrival ring), adding no step.
    void goBack();
    void goForward();
    // Follows the fewest-exits route from the shown map to target; found
    // once the world index is built.
    void followRoute(mapview::MapNumber target);
    void stopRoute();

signals:
    void mapShown(mapview::MapNumber n, mapview::MapSession::Arrival how, mapview::MapSession::Cause cause);
    void plainChanged(bool plain);
    // Every move of the pointer over a marker.
    void markerPointed(mapview::MarkerHit hit);
    // Emitted when the pointer enters another monster, or an exit other than
    // the one entered last.
    void monsterHovered(int index);
    void exitHovered(int index);
    void pointedAt(QPoint mapPixel);
    void markerRevealed(mapview::MarkerHit hit);
    void pointRevealed(QPoint mapPixel);
    void catalogueChanged();
    void routeOptionsChanged();
    void historyChanged();
    // A route is followed from the shown map.
    void routeStarted(mapview::MapNumber target);
    // The route leads on from the map now shown: through the exit it named,
    // or found again after a journey elsewhere or a change of options.
    void routeAdvanced();
    // No route is left from the map shown; none is followed any more.
    void routeLost(mapview::MapNumber target);
    void routeArrived(mapview::MapNumber target);
    void routeStopped();

private:
    struct Step {
        MapNumber Number = 0;
        std::optional<QPoint> Arrival;
    };

    // taken is the exit travelled through, for the route to advance by.
    void load(MapNumber n, std::optional<QPoint> arrival, Arrival how, Cause cause,
              std::optional<RouteStep> taken = std::nullopt);
    // Finds the route again from the shown map; false when none is left, the
    // route then ended.
    bool findRoute();
    // Follows none; ended names a route that was lost or arrived, to say so.
    void endRoute(std::optional<MapNumber> ended = std::nullopt, bool arrived = false);

    const QString dataFolder_;
    const std::optional<QString> itemRoot_;
    MapCatalogue catalogue_;
    MapLoader loader_;
    LoadedMap shown_;
    std::optional<MapNumber> shownNumber_;
    Cause shownCause_ = Cause::List;
    MarkerIndex markers_;
    bool plain_ = false;
    int hoveredExit_ = 0;
    MarkerHit hoveredMonster_;
    MarkerHit revealedMarker_;
    std::optional<QPoint> revealedPoint_;
    RouteOptions routeOptions_;
    QList<Step> history_;
    qsizetype historyAt_ = -1;
    std::optional<MapNumber> routeTarget_;
    QList<RouteStep> routeSteps_;
    QString routeNote_;
    // A route asked for before the index was there.
    bool routePending_ = false;
    WorldIndexBuilder* world_ = nullptr;
    WorldMapWork* worldMapWork_ = nullptr;
};

} // namespace mapview
