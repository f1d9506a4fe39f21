#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRgb>
#include <QString>

namespace mapview {

// A monster's hover target: 7 x 7, invisible, centred on the monster.
struct MonsterMarker {
    static constexpr int kSize = 7;
    QPoint TopLeft;
    friend bool operator==(const MonsterMarker&, const MonsterMarker&) = default;
};

// An exit's visible mark and click target: a 5 x 5 magenta square whose
// top-left pixel is the exit's position. Its tooltip names the target map;
// the text is made when it is shown, not for every exit of every load.
struct ExitMarker {
    static constexpr int kSize = 5;
    QPoint TopLeft;
    int16_t TargetMap = 0;
    friend bool operator==(const ExitMarker&, const ExitMarker&) = default;
};

// What the map scene needs from the window. The window implements it; tests
// implement it with a recorder. Marker k of either list is reported to the
// window's handlers as index k + 1.
class MapView {
public:
    virtual ~MapView() = default;

    // The picture of the map canvas and of the plain map view, replacing every
    // mark. A null image leaves both blank.
    virtual void setMapPicture(const QImage& picture) = 0;
    // One-pixel outlines drawn into the canvas over what is there, cut at its
    // edges: the ring of radius r around centre, and the box between two
    // corner pixels, both included.
    virtual void drawRing(QPoint centre, int radius, QRgb colour) = 0;
    virtual void drawBox(QPoint corner, QPoint oppositeCorner, QRgb colour) = 0;

    virtual void setMapLine(const QString& caption) = 0;          // Label14
    virtual void setHiddenObjectCount(const QString& caption) = 0; // Label15
    virtual void setMonsterCount(const QString& caption) = 0;      // Label2

    virtual void setMonsterMarkers(QList<MonsterMarker> markers) = 0;
    virtual void setExitMarkers(QList<ExitMarker> markers) = 0;
};

} // namespace mapview
