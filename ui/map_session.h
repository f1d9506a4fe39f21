#pragma once

#include "data/map_catalogue.h"
#include "data/map_files.h"
#include "scene/loaded_map.h"
#include "scene/map_loader.h"
#include "scene/marker_index.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

namespace mapview {

class WorldIndexBuilder;
class WorldMapWork;

// One data folder as the player sees it: the map shown, whether it shows
// plain, the marker under the pointer, and the world's index. No widget: the
// windows observe it and change the shown map only through it, so every view
// of the map agrees with every other.
class MapSession : public QObject {
    Q_OBJECT
public:
    // How a map came to be shown.
    enum class Arrival {
        Chosen,    // from a list, the atlas, the world map or the search
        Travelled, // through an exit, or along a route step
        Reloaded,  // the same map read again after its files changed
    };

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
    // The shown map's markers, for hit tests.
    const MarkerIndex& markers() const { return markers_; }
    bool plain() const { return plain_; }
    // The exit last entered (0 for none since the load); the item panel shows
    // its item until another exit is entered.
    int hoveredExit() const { return hoveredExit_; }
    MarkerHit hoveredMonster() const { return hoveredMonster_; }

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
    // it, as a search result does.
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

signals:
    void mapShown(mapview::MapNumber n, mapview::MapSession::Arrival how);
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

private:
    void load(MapNumber n, std::optional<QPoint> arrival, Arrival how);

    const QString dataFolder_;
    const std::optional<QString> itemRoot_;
    MapCatalogue catalogue_;
    MapLoader loader_;
    LoadedMap shown_;
    std::optional<MapNumber> shownNumber_;
    MarkerIndex markers_;
    bool plain_ = false;
    int hoveredExit_ = 0;
    MarkerHit hoveredMonster_;
    WorldIndexBuilder* world_ = nullptr;
    WorldMapWork* worldMapWork_ = nullptr;
};

} // namespace mapview
