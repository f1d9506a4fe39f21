#pragma once

#include "scene/loaded_map.h"
#include "ui/marker_pointer.h"
#include "ui/picture_box.h"

#include <QList>

namespace mapview {

class MapSession;

// The map canvas. It shows the top-left part of the shown map's rendering,
// marks included, with the exit squares painted over it. Markers are plain
// values of the session's marker index, which it paints and hit-tests
// itself: a map may hold tens of thousands, far more than child widgets can
// bear. The exit a followed route takes next is ringed, and the route's line
// is the tooltip of the bare map.
class MapCanvas : public PictureBox {
    Q_OBJECT
public:
    explicit MapCanvas(MapSession& session, QWidget* parent = nullptr);

    void setPicture(const QImage& picture) override;
    void redraw(const std::function<void(QImage&)>& draw) override;

    QList<MonsterMarker> monsterMarkers() const;
    QList<ExitMarker> exitMarkers() const;
    // A point of the drawing area in widget coordinates.
    QPoint toWidget(QPoint canvasPoint) const { return canvasPoint + contentsRect().topLeft(); }

protected:
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    const QImage& imageToShow() override;

private:
    MarkerHit hitAt(QPoint widgetPoint) const;
    void routeChanged();

    MapSession& session_;
    MarkerPointer pointer_;
    // The image with the exit squares on top, rebuilt when either changes,
    // in memory of its own kept from map to map; the image itself when there
    // are no squares.
    QImage shown_;
    bool shownStale_ = true;
};

} // namespace mapview
