#pragma once

#include "scene/loaded_map.h"

#include <QWidget>

class QLabel;

namespace mapview {

class WholeMapView;

// A window of its own showing the whole of the main window's map, with a
// status line of the map pixel under the pointer and the zoom. The main
// window drives it; closing it lets go of its images.
class WholeMapWindow : public QWidget {
    Q_OBJECT
public:
    explicit WholeMapWindow(QWidget* parent = nullptr);

    WholeMapView* view() const { return view_; }
    QLabel* statusLine() const { return status_; }

    // Shows a map; title is the map's line in the map list.
    void showMap(const LoadedMap& map, bool plain, QRgb background);
    // Shows nothing, as before the first map.
    void showNoMap();
    // Opens the window sized to the whole rendering at 1:1, with its scroll
    // bars and status line, when that fits in 90 % of the screen; otherwise
    // as large as that and fitted. The map's top-left pixel shows first.
    void open();

signals:
    void wholeMapRequested();
    void atlasRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showStatus();

    WholeMapView* view_ = nullptr;
    QLabel* status_ = nullptr;
    QString pointer_; // "120:45", empty until the pointer is over the map
};

} // namespace mapview
