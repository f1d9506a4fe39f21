#include "ui/map_session.h"

#include "data/item_database.h"
#include "data/world_index_builder.h"
#include "scene/map_rendering.h"
#include "ui/world_map_work.h"

namespace mapview {

MapSession::MapSession(QString dataFolder, QObject* parent)
    : QObject(parent), dataFolder_(std::move(dataFolder)), itemRoot_(ItemRoot(dataFolder_)),
      catalogue_(BuildMapCatalogue(dataFolder_)), loader_(dataFolder_)
{ }

MapSession::~MapSession() = default;

WorldMapWork& MapSession::worldMapWork()
{
    if (!worldMapWork_)
        worldMapWork_ = new WorldMapWork(this);
    return *worldMapWork_;
}

WorldIndexBuilder& MapSession::worldIndex()
{
    if (!world_)
        world_ = new WorldIndexBuilder(dataFolder_, this);
    return *world_;
}

void MapSession::showMap(MapNumber n)
{
    // Chosen again, the map shown as chosen would look the same: nothing is
    // read again. One entered through an exit loses its arrival ring.
    if (shownNumber_ == n && !shown_.Arrival)
        return;
    load(n, std::nullopt, Arrival::Chosen);
}

void MapSession::travelThrough(int exit)
{
    if (exit < 1 || exit > shown_.Exits.Entries.size())
        return;
    // Read before the load replaces the exit table.
    const ExitEntry through = shown_.Exits.Entries.at(exit - 1);
    load(through.TargetMap, QPoint(through.ArrivalX, through.ArrivalY), Arrival::Travelled);
}

void MapSession::travelTo(MapNumber n, QPoint arrival)
{
    load(n, arrival, Arrival::Travelled);
}

void MapSession::refreshCatalogue()
{
    catalogue_ = BuildMapCatalogue(dataFolder_);
    emit catalogueChanged();
}

void MapSession::reloadShownMap()
{
    if (shownNumber_)
        load(*shownNumber_, shown_.Arrival, Arrival::Reloaded);
}

void MapSession::load(MapNumber n, std::optional<QPoint> arrival, Arrival how)
{
    // The map being left goes back to the loader first, so that the picture
    // memory nobody shows any more takes the new map's pixels.
    loader_.recycle(std::move(shown_));
    shown_ = loader_.load(n, arrival);
    shownNumber_ = n;
    RenderOptions whole;
    whole.MinimumSize = kCanvasSize;
    markers_.reset(shown_, RenderingSize(shown_, whole));
    // The hovered markers named markers of the map left; keeping them would
    // hide the update for the new map's marker with the same index.
    hoveredExit_ = 0;
    hoveredMonster_ = {};
    emit mapShown(n, how);
}

void MapSession::setPlain(bool plain)
{
    if (plain == plain_)
        return;
    plain_ = plain;
    emit plainChanged(plain_);
}

void MapSession::hoverMarker(MarkerHit hit)
{
    if (!markers_.holds(hit))
        return;
    emit markerPointed(hit);
    if (hit.isMonster()) {
        if (hit == hoveredMonster_)
            return;
        hoveredMonster_ = hit;
        emit monsterHovered(hit.Index);
        return;
    }
    // Moves arrive continuously; the item panel changes, and the item
    // database is read, only when another exit is entered. Leaving an exit
    // changes nothing, so coming straight back to it reads nothing again.
    if (hit.Index == hoveredExit_)
        return;
    hoveredExit_ = hit.Index;
    emit exitHovered(hit.Index);
}

void MapSession::pointAt(QPoint mapPixel)
{
    emit pointedAt(mapPixel);
}

void MapSession::revealMarker(MarkerHit hit)
{
    if (markers_.holds(hit))
        emit markerRevealed(hit);
}

void MapSession::revealPoint(QPoint mapPixel)
{
    if (shownNumber_)
        emit pointRevealed(mapPixel);
}

} // namespace mapview
