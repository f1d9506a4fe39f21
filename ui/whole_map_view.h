#pragma once

#include "scene/loaded_map.h"
#include "scene/map_rendering.h"
#include "scene/marker_index.h"
#include "ui/marker_pointer.h"
#include "ui/zoomable_view.h"

#include <QImage>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

namespace mapview {

class MapSession;

// The whole of a map's rendering, scrolled and zoomed. It paints only what is
// exposed, from a rendering drawn a tile at a time as parts come into view
// (and from smaller images made once per zoom below 1:1), and finds the
// marker under the pointer with one lookup in the session's marker index, so
// neither a load, a paint nor a mouse move walks all the markers of a large
// map, at any zoom. The pointer acts on markers through the session, as on
// the canvas. The exit a followed route takes next is ringed.
class WholeMapView : public ZoomableView {
    Q_OBJECT
public:
    static constexpr Zoomable kRange{1.0 / 8, 8};

    explicit WholeMapView(MapSession& session, QWidget* parent = nullptr);

    // The session's map rendered at its picture's size, at least the
    // canvas's, with the background where the picture does not reach. A plain
    // map shows the picture alone and has no markers to hover.
    void showMap(QRgb background);
    // Centres the marker or point the session reveals on the shown map; it
    // is framed until the next map.
    void reveal(MarkerHit hit);
    void revealPoint(QPoint mapPixel);
    // The session's revealed marker or point, as this view frames it: none
    // on a plain map.
    MarkerHit revealed() const;
    std::optional<QPoint> revealedPoint() const;
    // Centres what the session reveals, if anything, as a window opening
    // after the reveal does.
    void centreOnRevealed();
    // Shows nothing and lets go of every image.
    void clear();

    // The whole rendering, every part drawn.
    const QImage& rendering() const;
    QSize renderingSize() const { return rendering_.size(); }
    bool plain() const { return plain_; }
    // The map pixel shown at a viewport point; none off the map.
    std::optional<QPoint> mapPixelAt(QPoint viewportPoint) const;
    // The viewport point where a point of the map appears.
    QPoint toViewport(QPointF mapPoint) const;
    // Where an exit's square is on screen: at least 5 x 5 pixels whatever
    // the zoom, in viewport coordinates.
    QRect exitSquareOnScreen(QPoint exitTopLeft) const;

signals:
    // The pointer is over a map pixel with no marker.
    void cursorMoved(QPoint mapPixel);

protected:
    QSizeF unzoomedSize() const override { return rendering_.size(); }
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // The rendering made smaller for one zoom below 1:1, with the exit
    // squares drawn at their least size.
    struct Reduced {
        double Zoom = 1;
        QImage Picture;
    };

    Reduced& reduced();
    const QImage& withoutExitSquares();
    MarkerHit hitAt(QPoint viewportPoint);
    bool hasMarkers() const;
    // Where a marker lies in the zoomed rendering: as drawn at 1:1 and
    // above, at least its least size below.
    QRect monsterArea(QPoint topLeft) const;
    QRect exitArea(QPoint topLeft) const;
    QRect markerOnScreen(MarkerHit hit) const;
    void centreOn(QPointF mapPoint);

    MapSession& session_;
    MarkerPointer pointer_;

    // The rendering shown at 1:1 and above; it holds the map.
    mutable TiledMapRendering rendering_;
    // Without exit squares, to make smaller from; drawn only for a zoom
    // below 1:1.
    TiledMapRendering base_;
    bool baseStarted_ = false;
    bool plain_ = false;
    QRgb background_ = 0xffffffff;

    std::vector<Reduced> reduced_;
};

} // namespace mapview
