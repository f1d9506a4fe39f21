#pragma once

class QWidget;

namespace mapview {

class MapSession;

// The world map's "Местность" page: the land of the session's shown map as
// one picture. Made once, when the window is built; it does no work while
// hidden.
QWidget* MakeTerrainPage(MapSession& session, QWidget* parent);

} // namespace mapview
