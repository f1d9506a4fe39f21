#pragma once

#include "scene/loaded_map.h"

#include <QWidget>

class QLabel;

namespace mapview {

class MapSession;
class RouteStatus;
class WholeMapView;

// A window of its own showing the whole of the session's map, with a status
// line of the map pixel under the pointer and the zoom. It follows every map
// the session shows while it is open; closed, it does nothing and lets go of
// its images.
class WholeMapWindow : public QWidget {
    Q_OBJECT
public:
    explicit WholeMapWindow(MapSession& session, QWidget* parent = nullptr);

    WholeMapView* view() const { return view_; }
    QLabel* statusLine() const { return status_; }

    // Opens the window sized to the whole rendering at 1:1 and its status
    // line, when that fits in the screen's available room; otherwise as large
    // as that and fitted. The map's top-left pixel shows first. An open
    // window is raised.
    void open();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showShownMap();
    void showStatus();

    MapSession& session_;
    WholeMapView* view_ = nullptr;
    QLabel* status_ = nullptr;
    RouteStatus* route_ = nullptr;
    QString pointer_; // "120:45", empty until the pointer is over the map
};

} // namespace mapview
