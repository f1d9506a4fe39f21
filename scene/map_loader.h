#pragma once

#include "data/map_files.h"
#include "scene/map_view.h"
#include "scene/map_view_state.h"

#include <QString>

namespace mapview {

// Loads one map into the view, step by step in a fixed order: picture, title,
// hidden objects, monsters, arrival ring, exits. Each step reads its own file
// and a step that fails leaves the others untouched.
class MapLoader {
public:
    MapLoader(QString dataFolder, MapViewState& state, MapView& view);

    // arrivalExit is the index, in the exit table of the map being left, of
    // the exit the map is entered through; 0 when chosen from a list.
    void load(MapNumber n, int16_t arrivalExit);

    void LoadMapPicture(MapNumber n);
    void ShowMapTitle(MapNumber n);
    void DrawHiddenObjects(MapNumber n);
    void DrawMonsters(MapNumber n);
    void DrawArrivalRing(int16_t arrivalExit);
    void DrawExits(MapNumber n);

private:
    QString path(MapNumber n, MapFile file) const;

    QString dataFolder_;
    MapViewState& state_;
    MapView& view_;
    // Label14 as ShowMapTitle left it, for DrawMonsters to append to.
    QString mapLine_;
};

} // namespace mapview
