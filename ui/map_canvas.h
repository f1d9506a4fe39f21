#pragma once

#include "scene/loaded_map.h"
#include "ui/picture_box.h"

#include <QList>

namespace mapview {

// The map canvas. It shows the top-left part of a map's rendering, marks
// included, with the exit squares painted over it. Markers are plain values
// it paints and hit-tests itself: a map may hold tens of thousands, far more
// than child widgets can bear. Handlers get a marker's index, counted from 1.
class MapCanvas : public PictureBox {
    Q_OBJECT
public:
    explicit MapCanvas(QWidget* parent = nullptr);

    void setPicture(const QImage& picture) override;
    void redraw(const std::function<void(QImage&)>& draw) override;
    void setMonsterMarkers(QList<MonsterMarker> markers);
    void setExitMarkers(QList<ExitMarker> markers);

    const QList<MonsterMarker>& monsterMarkers() const { return monsters_; }
    const QList<ExitMarker>& exitMarkers() const { return exits_; }
    // A point of the drawing area in widget coordinates.
    QPoint toWidget(QPoint canvasPoint) const { return canvasPoint + contentsRect().topLeft(); }

signals:
    void monsterHovered(int index);
    void exitHovered(int index);
    void exitClicked(int index);
    void cursorMoved(QPoint canvasPoint);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    const QImage& imageToShow() override;

private:
    // What lies under a point of the drawing area: the topmost marker.
    struct Hit {
        enum class Kind { None, Monster, Exit } Type = Kind::None;
        int Index = 0;
    };
    Hit hitAt(QPoint widgetPoint);
    Hit hitInDrawingArea(QPoint widgetPoint);
    bool inDrawingArea(QPoint widgetPoint) const;
    void rebuildHitMap();

    QList<MonsterMarker> monsters_;
    QList<ExitMarker> exits_;
    // One entry per pixel of the drawing area: 0 for none, k for monster
    // marker k, -k for exit marker k. Exits are entered after monsters and
    // later markers after earlier ones, so each pixel holds the topmost and a
    // mouse move costs the same however many markers the map has. Built at
    // the first hit test after the markers change, so a load pays for it once.
    QList<int32_t> hitMap_;
    bool hitMapStale_ = true;
    // The image with the exit squares on top, rebuilt when either changes,
    // in memory of its own kept from map to map; the image itself when there
    // are no squares.
    QImage shown_;
    bool shownStale_ = true;
    int pressedExit_ = 0;
    // Whether the last release completed a click on an exit: the press that
    // follows as part of a double-click is then not a click of its own.
    bool lastReleaseClicked_ = false;
};

} // namespace mapview
