#pragma once

#include "data/world_lands.h"
#include "data/world_route.h"
#include "scene/marker_index.h"
#include "scene/terrain_layout.h"
#include "scene/terrain_pictures.h"
#include "ui/zoomable_view.h"

#include <QImage>
#include <QString>

#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace mapview {

class MapSession;
class PictureCache;
class WorldIndexBuilder;

// The land of the session's shown map as one zoomed picture: every map of it
// at its place, the shown map framed, titles where a map is wide enough on
// screen. Zooms from the whole land down to 4 screen pixels a map pixel.
//
// It paints only from pictures made off the GUI thread (TerrainPictures): the
// land's overview when zoomed far out, each map's pyramid level in between,
// its full rendering from 1:1; a map whose picture is not there yet shows its
// outline and title. Markers of every map of the land work as in the
// whole-map window: hover shows the same texts, a click on an exit travels
// and a double-click on a map shows it; the markers of the shown map also
// go through the session.
//
// It follows the session: a map of another land shows that land fitted, a
// map of the same land keeps the zoom and is brought into view.
class TerrainView : public ZoomableView {
    Q_OBJECT
public:
    static constexpr Zoomable kRange{1.0 / 16, 4};
    // Below this zoom marks are not drawn and markers do not answer: a map
    // is too small on screen to tell them apart.
    static constexpr double kLeastMarkZoom = 1.0 / 8;

    explicit TerrainView(MapSession& session, QWidget* parent = nullptr);
    // With the pictures kept in cache rather than the user's picture cache.
    TerrainView(MapSession& session, std::shared_ptr<PictureCache> cache, QWidget* parent = nullptr);
    ~TerrainView() override;

    // Null until the lands are laid out.
    const TerrainLayout* land() const { return land_.get(); }
    const WorldLands* lands() const { return lands_.get(); }
    TerrainPictures& pictures() { return *pictures_; }
    // What the view waits for, empty once a land shows.
    QString statusText() const { return status_; }
    // Whether the last drawing had every map's picture at the level its zoom
    // asks for (or knew it could not be made).
    bool lastDrawComplete() const { return complete_; }

    // The maps' pictures (with their marks unless the session is plain) at
    // the zoom in effect over a part of the content, transparent where no
    // map lies: what a paint draws under the frame, labels and reduced
    // marks. Asks for what is missing, as a paint does.
    QImage renderContent(QRect contentRect);

    // Where a land point is in the viewport, and back.
    QPointF toViewport(QPointF landPoint) const;
    QPointF toLand(QPointF viewportPoint) const;
    // The map under a viewport point, none off every map.
    std::optional<MapNumber> mapAt(QPoint viewportPoint) const;
    // The tooltip at a viewport point as plain text, empty for none.
    QString toolTipAt(QPoint viewportPoint);

signals:
    void statusChanged(const QString& text);
    // A land is shown, or another one.
    void landShown(mapview::MapNumber land);

protected:
    QSizeF unzoomedSize() const override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Hit {
        int Row = -1;
        MarkerHit Marker;
    };

    void startIndex();
    void onIndexFinished();
    void onLandsLaidOut(std::shared_ptr<const WorldLands> lands, std::shared_ptr<const TerrainLayout> layout);
    // Shows the land of the shown map, or brings the map into view.
    void follow();
    void showLand(std::shared_ptr<const TerrainLayout> layout, bool fit);
    void bringIntoView(MapNumber n);
    void setStatus(const QString& text);

    // Where a map lies on screen at the zoom in effect.
    QRect mapOnScreen(int row) const;
    // Draws the pictures over a part of the viewport; true when complete.
    bool drawPictures(QPainter& painter, QRect area);
    void drawOverlays(QPainter& painter, QRect area);
    void drawReducedMarks(QPainter& painter, int row, QRect place);
    Hit hitAt(QPoint viewportPoint);
    const MarkerIndex& markersOf(int row);
    // Where an exit leads and what it asks: the main window shows the
    // shown map's in its item panel, but no window shows another map's.
    QString exitNeeds(const ExitEntry& exit);
    bool isShown(int row) const;

    MapSession& session_;
    WorldIndexBuilder& builder_;
    std::unique_ptr<TerrainPictures> pictures_;
    std::shared_ptr<const WorldLands> lands_;
    std::shared_ptr<const TerrainLayout> land_;
    // Laid out with the lands and not shown yet.
    std::shared_ptr<const TerrainLayout> freshLayout_;
    bool relaid_ = false;
    QString status_;
    bool complete_ = false;
    std::vector<int> rows_;     // scratch: the maps a drawing meets
    std::vector<int> outlined_; // those drawn without a picture
    // The markers of the last maps pointed at, most recent first.
    std::list<std::pair<int, MarkerIndex>> markers_;
    ItemNames items_;
    Hit pressed_;
    bool lastReleaseClicked_ = false;
};

// The terrain as a page of another window.
QWidget* MakeTerrainPage(MapSession& session, QWidget* parent);

} // namespace mapview
