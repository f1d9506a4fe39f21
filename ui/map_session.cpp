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
    if (!world_) {
        world_ = new WorldIndexBuilder(dataFolder_, this);
        connect(world_, &WorldIndexBuilder::finished, this, [this] {
            if (!routePending_)
                return;
            routePending_ = false;
            world_->letGo(this);
            if (!routeTarget_ || !shownNumber_)
                return;
            const MapNumber target = *routeTarget_;
            // Walked there while the maps were read.
            if (*shownNumber_ == target) {
                endRoute(target, true);
                emit routeArrived(target);
                return;
            }
            if (findRoute()) {
                emit routeStarted(target);
            } else {
                endRoute(target, false);
                emit routeLost(target);
            }
        });
    }
    return *world_;
}

void MapSession::showMap(MapNumber n)
{
    chooseMap(n, Cause::List);
}

void MapSession::chooseMap(MapNumber n, Cause cause)
{
    // Chosen again, the map shown as chosen would look the same: nothing is
    // read again. One entered through an exit loses its arrival ring.
    if (shownNumber_ == n && !shown_.Arrival)
        return;
    load(n, std::nullopt, Arrival::Chosen, cause);
}

void MapSession::travelThrough(int exit)
{
    if (exit < 1 || exit > shown_.Exits.Entries.size())
        return;
    // Read before the load replaces the exit table.
    const ExitEntry through = shown_.Exits.Entries.at(exit - 1);
    const RouteStep taken{.Map = *shownNumber_, .Exit = exit, .Entry = through};
    load(through.TargetMap, QPoint(through.ArrivalX, through.ArrivalY), Arrival::Travelled, Cause::Exit, taken);
}

void MapSession::travelTo(MapNumber n, QPoint arrival)
{
    load(n, arrival, Arrival::Travelled, Cause::Route);
}

void MapSession::refreshCatalogue()
{
    catalogue_ = BuildMapCatalogue(dataFolder_);
    emit catalogueChanged();
}

void MapSession::reloadShownMap()
{
    if (shownNumber_)
        load(*shownNumber_, shown_.Arrival, Arrival::Reloaded, Cause::Reload);
}

void MapSession::goBack()
{
    if (!canGoBack())
        return;
    --historyAt_;
    const Step step = history_.at(historyAt_);
    load(step.Number, step.Arrival, step.Arrival ? Arrival::Travelled : Arrival::Chosen, Cause::History);
}

void MapSession::goForward()
{
    if (!canGoForward())
        return;
    ++historyAt_;
    const Step step = history_.at(historyAt_);
    load(step.Number, step.Arrival, step.Arrival ? Arrival::Travelled : Arrival::Chosen, Cause::History);
}

void MapSession::load(MapNumber n, std::optional<QPoint> arrival, Arrival how, Cause cause,
                      std::optional<RouteStep> taken)
{
    // The map being left goes back to the loader first, so that the picture
    // memory nobody shows any more takes the new map's pixels.
    loader_.recycle(std::move(shown_));
    shown_ = loader_.load(n, arrival);
    shownNumber_ = n;
    shownCause_ = cause;
    RenderOptions whole;
    whole.MinimumSize = kCanvasSize;
    markers_.reset(shown_, RenderingSize(shown_, whole));
    // The hovered markers named markers of the map left; keeping them would
    // hide the update for the new map's marker with the same index.
    hoveredExit_ = 0;
    hoveredMonster_ = {};
    revealedMarker_ = {};
    revealedPoint_.reset();
    routeNote_.clear();

    // Going back and forward walks the steps; reading the map again is no
    // step. A new step after going back drops the ones ahead, as a browser
    // does, and choosing the map shown as it is shown adds none.
    bool historyMoved = cause == Cause::History;
    if (cause != Cause::History && cause != Cause::Reload) {
        const Step step{n, shown_.Arrival};
        const bool same = historyAt_ >= 0 && history_.at(historyAt_).Number == step.Number &&
            history_.at(historyAt_).Arrival == step.Arrival;
        if (!same) {
            history_.resize(historyAt_ + 1);
            history_.append(step);
            // A long walk forgets its oldest steps rather than grow for as
            // long as the program runs.
            if (history_.size() > kHistoryLimit)
                history_.remove(0, history_.size() - kHistoryLimit);
            historyAt_ = history_.size() - 1;
            historyMoved = true;
        }
    }

    // The route is brought up to the new map before any view draws it; its
    // signal follows the map's.
    enum class RouteChange { None, Advanced, Lost, Arrived } change = RouteChange::None;
    const std::optional<MapNumber> target = routeTarget_;
    if (target && cause != Cause::Reload && !routePending_) {
        if (n == *target) {
            endRoute(*target, true);
            change = RouteChange::Arrived;
        } else if (taken && !routeSteps_.isEmpty() && routeSteps_.first().Map == taken->Map &&
                   routeSteps_.first().Exit == taken->Exit) {
            routeSteps_.removeFirst();
            // The exit taken may arrive elsewhere than the index said, after
            // the files changed.
            if (routeSteps_.isEmpty() || routeSteps_.first().Map != n) {
                if (findRoute()) {
                    change = RouteChange::Advanced;
                } else {
                    endRoute(*target, false);
                    change = RouteChange::Lost;
                }
            } else {
                change = RouteChange::Advanced;
            }
        } else if (findRoute()) {
            change = RouteChange::Advanced;
        } else {
            endRoute(*target, false);
            change = RouteChange::Lost;
        }
    }

    emit mapShown(n, how, cause);
    if (historyMoved)
        emit historyChanged();
    switch (change) {
    case RouteChange::None:
        break;
    case RouteChange::Advanced:
        emit routeAdvanced();
        break;
    case RouteChange::Lost:
        emit routeLost(*target);
        break;
    case RouteChange::Arrived:
        emit routeArrived(*target);
        break;
    }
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
    if (!markers_.holds(hit))
        return;
    revealedMarker_ = hit;
    revealedPoint_.reset();
    emit markerRevealed(hit);
}

void MapSession::revealPoint(QPoint mapPixel)
{
    if (!shownNumber_)
        return;
    revealedMarker_ = {};
    revealedPoint_ = mapPixel;
    emit pointRevealed(mapPixel);
}

void MapSession::setRouteOptions(RouteOptions options)
{
    if (options.NoItems == routeOptions_.NoItems && options.NoLevelLimits == routeOptions_.NoLevelLimits)
        return;
    routeOptions_ = options;
    emit routeOptionsChanged();
    if (!routeTarget_ || routePending_)
        return;
    const MapNumber target = *routeTarget_;
    if (findRoute()) {
        emit routeAdvanced();
    } else {
        endRoute(target, false);
        emit routeLost(target);
    }
}

std::optional<RouteStep> MapSession::nextRouteStep() const
{
    if (!routeTarget_ || routeSteps_.isEmpty() || routeSteps_.first().Map != shownNumber_)
        return std::nullopt;
    return routeSteps_.first();
}

QString MapSession::routeText() const
{
    if (!routeTarget_)
        return routeNote_;
    if (routePending_)
        return tr("Маршрут ищется: карты ещё читаются…");
    const std::optional<RouteStep> next = nextRouteStep();
    if (!next || !world_)
        return {};
    const WorldIndex& index = world_->index();
    QString itemName;
    if (next->Entry.RequiredItem > 0)
        itemName = ItemNames(dataFolder_).name(next->Entry.RequiredItem);
    return tr("До %1, переходов: %n. Следующий: %2", nullptr, int(routeSteps_.size()))
        .arg(OnOneLine(index.lineOf(*routeTarget_)), RouteStepText(index, *next, itemName, Wording::Window));
}

void MapSession::followRoute(MapNumber target)
{
    if (!shownNumber_ || *shownNumber_ == target)
        return;
    routeNote_.clear();
    routeTarget_ = target;
    routeSteps_.clear();
    WorldIndexBuilder& world = worldIndex();
    if (!world.hasIndex()) {
        // Found when the build ends; the session waits for it as a window
        // would, so that no window closing cancels it.
        routePending_ = true;
        world.watch(this);
        if (!world.isBuilding())
            world.start();
        return;
    }
    if (findRoute()) {
        emit routeStarted(target);
    } else {
        endRoute(target, false);
        emit routeLost(target);
    }
}

void MapSession::stopRoute()
{
    if (!routeTarget_)
        return;
    endRoute();
    emit routeStopped();
}

bool MapSession::findRoute()
{
    if (!world_ || !world_->hasIndex() || !shownNumber_ || !routeTarget_)
        return false;
    std::optional<QList<RouteStep>> route = FindRoute(world_->index(), *shownNumber_, *routeTarget_, routeOptions_);
    if (!route || route->isEmpty())
        return false;
    routeSteps_ = std::move(*route);
    return true;
}

void MapSession::endRoute(std::optional<MapNumber> ended, bool arrived)
{
    // What became of it is said until the next map.
    routeNote_.clear();
    if (ended) {
        const QString line =
            world_ && world_->hasIndex() ? OnOneLine(world_->index().lineOf(*ended)) : QString::number(*ended);
        routeNote_ = arrived ? tr("Маршрут пройден: %1.").arg(line)
                             : tr("Маршрут до %1 потерян: отсюда туда не пройти.").arg(line);
    }
    routeTarget_.reset();
    routeSteps_.clear();
    if (std::exchange(routePending_, false) && world_)
        world_->letGo(this);
}

} // namespace mapview
