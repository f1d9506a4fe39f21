#pragma once

#include "data/big_buffer.h"
#include "data/map_files.h"
#include "scene/loaded_map.h"

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace mapview {

// Loads one map into a value, step by step in a fixed order: picture, title,
// hidden objects, monsters, arrival ring, exits. Each step reads its own file
// and a step that fails leaves the others untouched.
//
// The loader is meant to live as long as the window: a large map is many
// megabytes, and fresh memory costs a page fault per page on every load, so
// the file buffer and, when handed back, the previous picture are reused.
class MapLoader {
public:
    explicit MapLoader(QString dataFolder);

    // arrival is the arrival point of the exit the map is entered through,
    // taken from that exit before anything else is loaded; none when the map
    // is chosen from a list.
    LoadedMap load(MapNumber n, std::optional<QPoint> arrival);
    // Gives back a map that is no longer shown, so a later load may decode
    // into its picture's memory. Only memory nobody else holds is reused: a
    // view that still shows the map lets go of it at its next map, so the
    // load after that reuses it.
    void recycle(LoadedMap&& done);

    void LoadMapPicture(LoadedMap& map);
    void ShowMapTitle(LoadedMap& map);
    void DrawHiddenObjects(LoadedMap& map);
    void DrawMonsters(LoadedMap& map);
    void DrawArrivalRing(LoadedMap& map, std::optional<QPoint> arrival);
    void DrawExits(LoadedMap& map);

private:
    QString path(MapNumber n, MapFile file) const;
    QImage takeSparePicture();
    void reserveRecordBuffer(MapNumber n);

    QString dataFolder_;
    // Pictures and record files are read into it in turn; big memory, since
    // a larger map than any before would otherwise fault in its pages.
    BigBuffer fileBuffer_;
    // Pictures of maps handed back, the latest last.
    std::vector<QImage> sparePictures_;
};

} // namespace mapview
