#pragma once

#include "scene/map_view.h"

#include <QStringList>

namespace mapview {

// Writes down every call the map scene makes, in order, in a form a test can
// compare: "ring 10,20 r6 #ff0000", "box 8,8 12,12 #ff00ff", "line ...".
class RecordingView final : public MapView {
public:
    QStringList calls;
    QImage picture;
    QList<MonsterMarker> monsterMarkers;
    QList<ExitMarker> exitMarkers;

    // The calls of one kind, without the kind's word.
    QStringList callsOf(const QString& kind) const;

    void setMapPicture(const QImage& p) override;
    void drawRing(QPoint centre, int radius, QRgb colour) override;
    void drawBox(QPoint corner, QPoint oppositeCorner, QRgb colour) override;
    void setMapLine(const QString& caption) override;
    void setHiddenObjectCount(const QString& caption) override;
    void setMonsterCount(const QString& caption) override;
    void setMonsterMarkers(QList<MonsterMarker> markers) override;
    void setExitMarkers(QList<ExitMarker> markers) override;
};

} // namespace mapview
