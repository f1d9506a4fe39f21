/*
 * Drives a window that draws the world in four scopes, switched by radio buttons: the shown map's
 * neighbourhood, the whole graph, the lands and the terrain. Showing the window, a change of
 * scope, radius or shown map, and a finished index lead to relayout(), which picks the page, sees
 * that the world graph exists and asks the session's layout job for what is missing. The answer
 * arrives in onLaidOut(), which accepts just the ticket last asked for and hands it to
 * applyLayout() or applyLands(). ticket_ and ticketScope_ describe the request on its way; the
 * laidOut fields describe what view_ holds or is about to hold, so cancelling a request may mean
 * clearing them too.
 */
#include "ui/world_map_window.h"

#include "data/world_index_builder.h"
#include "graph/graphviz_layout.h"
#include "ui/map_session.h"
#include "ui/terrain_view.h"
#include "ui/thumbnail_cache.h"
#include "ui/route_status.h"
#include "ui/session_windows.h"
#include "ui/world_map_view.h"
#include "ui/world_map_work.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mapview {

namespace {

// A thumbnail with a line for its label below, in layout points.
const QSizeF kThumbnailNode(130, 112);
// Must stay smaller than kThumbnailNode: 130 - 120 leaves 10 across and 112 - 90 leaves 22 down
// for the label.
const QSize kThumbnailSize(120, 90);
// A land's thumbnail with its title and count below.
const QSizeF kLandNode(172, 150);
// Held against kLandNode this leaves 172 - 160 = 12 across and 150 - 112 = 38 down, more than a
// map's node has, since two texts go below.
const QSize kLandThumbnailSize(160, 112);

} // namespace

WorldMapWindow::WorldMapWindow(MapSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), builder_(session.worldIndex()),
      layouts_(session.worldMapWork().layouts()), thumbnails_(session.worldMapWork().thumbnails()),
      items_(std::make_unique<ItemNames>(session.dataFolder()))
{
    // Comes before the connections: view_ and landView_ are null until it has run, and both
    // receive signals below.
    buildControls();
    connect(&builder_, &WorldIndexBuilder::finished, this, &WorldMapWindow::onIndexFinished);
    connect(&builder_, &WorldIndexBuilder::started, this, &WorldMapWindow::updateBusy);
    connect(&session_, &MapSession::mapShown, this, &WorldMapWindow::onMapShown);
    connect(&layouts_, &WorldLayoutJob::finished, this, &WorldMapWindow::onLaidOut);
    connect(&layouts_, &WorldLayoutJob::busyChanged, this, &WorldMapWindow::updateBusy);
    connect(&thumbnails_, &ThumbnailCache::thumbnailReady, view_, &WorldMapView::setThumbnail);
    // Lands are keyed by a MapNumber as maps are, so their pictures come by a signal of their own
    // and go to a view of their own; in one view the numbers could collide.
    connect(&thumbnails_, &ThumbnailCache::landThumbnailReady, landView_, &WorldMapView::setThumbnail);
}

// Cancels here as well as in closeEvent(): once the base destructor runs, this class's
// closeEvent() can no longer be reached, so a window deleted while open would leave its requests
// running.
WorldMapWindow::~WorldMapWindow()
{
    // The work is the session's, which outlives the window: what was asked
    // for the window is dropped, the child killed.
    layouts_.cancel();
    thumbnails_.cancel();
}

void WorldMapWindow::setLayoutProgram(const QString& path)
{
    // The path is handed to the session's job and not kept in the window.
    layouts_.setLayoutProgram(path);
}

void WorldMapWindow::buildControls()
{
    setObjectName(QStringLiteral("WorldMap"));
    setWindowTitle(tr("Карта мира"));
    resize(900, 680);

    neighbours_ = new QRadioButton(tr("Соседи"), this);
    neighbours_->setObjectName(QStringLiteral("neighbours"));
    // Radio buttons under one parent exclude each other, which scope() relies on. This one is
    // checked before toggled is connected, so building the window asks for no layout.
    neighbours_->setChecked(true);
    wholeWorld_ = new QRadioButton(tr("Весь мир"), this);
    wholeWorld_->setObjectName(QStringLiteral("wholeWorld"));
    landsScope_ = new QRadioButton(tr("Земли"), this);
    landsScope_->setObjectName(QStringLiteral("lands"));
    terrainScope_ = new QRadioButton(tr("Местность"), this);
    terrainScope_->setObjectName(QStringLiteral("terrain"));
    radius_ = new QSpinBox(this);
    radius_->setObjectName(QStringLiteral("radius"));
    radius_->setRange(1, 5);
    radius_->setValue(2);
    radius_->setPrefix(tr("на "));
    radius_->setSuffix(tr(" перех."));
    withoutItems_ = new QCheckBox(tr("без предметов"), this);
    withoutItems_->setObjectName(QStringLiteral("withoutItems"));
    withoutLevelLimits_ = new QCheckBox(tr("без ограничений по уровню"), this);
    withoutLevelLimits_->setObjectName(QStringLiteral("withoutLevelLimits"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(tr("Название или номер карты, затем Enter"));
    search_->setClearButtonEnabled(true);
    busy_ = new QProgressBar(this);
    busy_->setObjectName(QStringLiteral("busy"));
    // An empty range makes the bar show endless motion instead of a percentage; a layout reports
    // no progress to show.
    busy_->setRange(0, 0);
    busy_->setMaximumWidth(120);
    busy_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // The status can hold the text typed into the search or a layout's error message; as plain
    // text, markup in them is shown and not interpreted.
    status_->setTextFormat(Qt::PlainText);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("pages"));
    view_ = new WorldMapView(pages_);
    view_->nodeTooltip = [this](int row) { return nodeTooltip(row); };
    view_->edgeTooltip = [this](int row) { return edgeTooltip(row); };
    landView_ = new WorldMapView(pages_);
    landView_->setObjectName(QStringLiteral("landGraph"));
    landView_->nodeTooltip = [this](int row) { return landTooltip(row); };
    terrainPage_ = MakeTerrainPage(session_, pages_);
    pages_->addWidget(view_);
    pages_->addWidget(landView_);
    pages_->addWidget(terrainPage_);

    auto* controls = new QHBoxLayout;
    controls->addWidget(neighbours_);
    controls->addWidget(radius_);
    controls->addWidget(wholeWorld_);
    controls->addWidget(landsScope_);
    controls->addWidget(terrainScope_);
    controls->addSpacing(12);
    controls->addWidget(withoutItems_);
    controls->addWidget(withoutLevelLimits_);
    controls->addStretch();
    controls->addWidget(busy_);
    controls->addWidget(NewZoomLabel(view_, this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addLayout(controls);
    layout->addWidget(pages_, 1);
    layout->addWidget(status_);

    // Escape goes through close(), so closeEvent() drops the pending work as it does for the title
    // bar's button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* toSearch = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(toSearch, &QShortcut::activated, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });

    // One of the four is checked at a time: a change is two toggles, and
    // the checked one's lays out.
    for (QRadioButton* scope : {neighbours_, wholeWorld_, landsScope_, terrainScope_}) {
        connect(scope, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                relayout();
        });
    }
    // Each step of the box asks at once. A newer request replaces ticket_, so a late answer for
    // the radius before is ignored in onLaidOut().
    connect(radius_, &QSpinBox::valueChanged, this, &WorldMapWindow::relayout);
    connect(search_, &QLineEdit::returnPressed, this, &WorldMapWindow::onSearch);
    // The click only tells the session. The graph follows when the session reports the map through
    // mapShown, the same way as for a map chosen elsewhere.
    connect(view_, &WorldMapView::nodeClicked, &session_,
            [this](MapNumber n) { session_.chooseMap(n, MapSession::Cause::WorldMap); });
    connect(view_, &WorldMapView::nodeHovered, this, &WorldMapWindow::onHovered);
    connect(landView_, &WorldMapView::nodeClicked, this, &WorldMapWindow::onLandClicked);
    // A node's menu has the session follow a route there; every menu lists
    // the session's windows.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu(this);
        // The row is turned into a map number before the menu opens, and the action captures the
        // number: exec() runs an event loop in which a new layout can arrive and give the rows
        // other meanings.
        if (const int node = view_->nodeAt(at); node >= 0) {
            const MapNumber n = view_->layout().Nodes[node].Map;
            QAction* lead = menu.addAction(tr("Вести сюда"));
            // Enabled only when some map is shown and it is not this one, as a route needs two
            // different ends.
            lead->setEnabled(session_.shownNumber() && session_.shownNumber() != n);
            connect(lead, &QAction::triggered, &session_, [this, n] { session_.followRoute(n); });
            menu.addSeparator();
        }
        AddRouteActions(menu, session_);
        menu.addActions(SessionWindows::menuActionsOf(*this));
        menu.exec(view_->viewport()->mapToGlobal(at));
    });
    // The options are the session's, shown and changed here as in every view
    // that finds routes.
    const auto followOptions = [this] {
        const RouteOptions options = session_.routeOptions();
        // Without the blockers the first setChecked() would run setOptions() while the second box
        // still had its old state. A change from neither option to both would then be written back
        // to the session as items only.
        const QSignalBlocker quietItems(withoutItems_);
        const QSignalBlocker quietLevels(withoutLevelLimits_);
        withoutItems_->setChecked(options.NoItems);
        withoutLevelLimits_->setChecked(options.NoLevelLimits);
        // The route under the pointer was found with the old options, so it is found again without
        // waiting for the pointer to move.
        onHovered(view_->hovered());
    };
    // Called once by hand for the options the session has already; after that the signal does it.
    followOptions();
    connect(&session_, &MapSession::routeOptionsChanged, this, followOptions);
    const auto setOptions = [this] {
        session_.setRouteOptions({withoutItems_->isChecked(), withoutLevelLimits_->isChecked()});
    };
    connect(withoutItems_, &QCheckBox::toggled, this, setOptions);
    connect(withoutLevelLimits_, &QCheckBox::toggled, this, setOptions);
}

// The buttons themselves are the state, with no copy kept. Neighbours is the answer when none of
// the other three is checked.
WorldMapWindow::Scope WorldMapWindow::scope() const
{
    if (wholeWorld_->isChecked())
        return Scope::WholeWorld;
    if (landsScope_->isChecked())
        return Scope::Lands;
    if (terrainScope_->isChecked())
        return Scope::Terrain;
    return Scope::Neighbours;
}

// Checking a button emits toggled, so relayout() runs before this returns. Setting the scope that
// is already checked emits nothing and lays out nothing.
void WorldMapWindow::setScope(Scope scope)
{
    switch (scope) {
    case Scope::Neighbours:
        neighbours_->setChecked(true);
        break;
    case Scope::WholeWorld:
        wholeWorld_->setChecked(true);
        break;
    case Scope::Lands:
        landsScope_->setChecked(true);
        break;
    case Scope::Terrain:
        terrainScope_->setChecked(true);
        break;
    }
}

int WorldMapWindow::radius() const
{
    return radius_->value();
}

void WorldMapWindow::setRadius(int radius)
{
    // The box clamps to its range of 1 to 5, so 9 becomes 5; a value equal to the present one
    // emits no signal and causes no layout.
    radius_->setValue(radius);
}

bool WorldMapWindow::isBusy() const
{
    // A rebuild of the index counts only while there is no world graph yet; with one already in
    // hand the window stays usable and shows no busy bar for it.
    return layouts_.isBusy() || (!world_ && builder_.isBuilding());
}

qint64 WorldMapWindow::layoutProcessId() const
{
    return layouts_.childProcessId();
}

QString WorldMapWindow::status() const
{
    return status_->text();
}

// Visibility is worked out afresh from isBusy(), so it has to be called after a change to world_
// or to the requests that no connected signal reports.
void WorldMapWindow::updateBusy()
{
    busy_->setVisible(isBusy());
}

void WorldMapWindow::open()
{
    show();
    raise();
    activateWindow();
    search_->setFocus();
    search_->selectAll();
}

void WorldMapWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous event comes from the window system, as when a minimised window is restored;
    // nothing was dropped then, so nothing is asked for again.
    if (!event->spontaneous()) {
        search_->setFocus();
        // Paired with letGo() in closeEvent().
        builder_.watch(this);
        // The widget already counts as visible while it handles its show event, so relayout() does
        // not stop at its visibility test.
        relayout();
    }
}

void WorldMapWindow::closeEvent(QCloseEvent* event)
{
    // Nobody looks at what is on its way: the child is killed and the
    // results are dropped; the next opening lays out again what is missing.
    layouts_.cancel();
    thumbnails_.cancel();
    // With no ticket scope, a result already queued is ignored by onLaidOut(). The cleared marks
    // below make the next opening lay out again, while world_ and lands_ are kept, as they depend
    // on the index alone.
    ticketScope_.reset();
    laidOutCentre_.reset();
    laidOutScope_.reset();
    landsLaidOut_ = false;
    dirty_ = true;
    builder_.letGo(this);
    updateBusy();
    QWidget::closeEvent(event);
}

void WorldMapWindow::onIndexFinished()
{
    world_ = std::make_shared<const WorldGraph>(BuildWorldGraph(builder_.index()));
    // The lands were placed from the old index and are computed again when next wanted. The marks
    // are cleared before relayout(), which would otherwise take the old drawing for current and
    // return early.
    lands_.reset();
    landsLaidOut_ = false;
    laidOutScope_.reset();
    laidOutCentre_.reset();
    relayout();
    updateBusy();
}

// The number is not needed: relayout() asks the session for the shown map itself.
void WorldMapWindow::onMapShown(MapNumber)
{
    relayout();
}

// Brings the window in line with the scope, radius and shown map, doing only what is missing, so
// it can be called freely. The tests run in order: hidden, terrain (which needs no graph), no
// world graph yet, then the remaining scopes.
void WorldMapWindow::relayout()
{
    // Nothing is lost by returning: showEvent() calls this again.
    if (!isVisible()) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    const Scope shownScope = scope();
    pages_->setCurrentWidget(shownScope == Scope::Lands         ? static_cast<QWidget*>(landView_)
                                 : shownScope == Scope::Terrain ? terrainPage_
                                                                : view_);
    radius_->setEnabled(shownScope == Scope::Neighbours);
    const std::optional<MapNumber> shown = session_.shownNumber();
    view_->setHighlighted(shown);
    // Handled before the world graph is looked for, so the terrain page does not wait for an
    // index.
    if (shownScope == Scope::Terrain) {
        // The terrain page does its own work, and only while shown.
        stopWholeWorld();
        if (ticketScope_ == Scope::Neighbours || ticketScope_ == Scope::Lands) {
            layouts_.cancel();
            ticketScope_.reset();
            // Neighbours is marked as laid out when it is requested, not when it arrives. If the
            // mark outlived the cancelled request, coming back with the same map and radius would
            // return early and draw nothing.
            if (laidOutScope_ == Scope::Neighbours)
                laidOutScope_.reset();
        }
        thumbnails_.cancel();
        updateBusy();
        return;
    }
    // The graph is made on first need, from the builder's index if there is one. Otherwise this
    // gives up for now, and onIndexFinished() makes the graph and calls back.
    if (!world_) {
        if (builder_.hasIndex()) {
            world_ = std::make_shared<const WorldGraph>(BuildWorldGraph(builder_.index()));
        } else {
            // The builder is the session's, so a build may already be running for someone else.
            if (!builder_.isBuilding())
                builder_.start();
            status_->setText(tr("Читаются карты мира…"));
            updateBusy();
            return;
        }
    }

    if (shownScope == Scope::Lands) {
        stopWholeWorld();
        relayoutLands();
        return;
    }

    if (shownScope == Scope::WholeWorld) {
        // The whole world's layout does not depend on the shown map, so a change of map only
        // scrolls. While the layout is still on its way, the test below likewise keeps it from
        // being started over.
        if (laidOutScope_ == Scope::WholeWorld) {
            if (shown)
                view_->centreOn(*shown);
            return;
        }
        if (ticketScope_ != Scope::WholeWorld)
            startWholeWorld();
        return;
    }

    stopWholeWorld();
    // All three must match: going from radius 2 to 3 on the same map lays out anew, and so does
    // coming back from the whole world, which took over view_ and the mark.
    if (laidOutScope_ == Scope::Neighbours && laidOutCentre_ == shown && laidOutRadius_ == radius())
        return;
    // Either no map is shown or the graph does not have it. The request is cancelled and its scope
    // cleared along with the view, so that a late result cannot fill it again.
    if (!shown || !world_->contains(*shown)) {
        layouts_.cancel();
        ticketScope_.reset();
        view_->clear();
        laidOutScope_.reset();
        status_->setText(shown ? tr("Карты %1 нет на карте мира.").arg(*shown)
                               : tr("В главном окне не показана карта."));
        updateBusy();
        return;
    }
    // The part is shared with the job, so it stays alive there whatever happens to world_
    // meanwhile.
    auto part = std::make_shared<const WorldGraph>(world_->around(*shown, radius()));
    GraphDrawing drawing;
    drawing.Engine = EngineFor(*part);
    drawing.NodeSize = kThumbnailNode;
    drawing.Highlighted = shown;
    // Marked before the layout is ready, so a repeated call for the same map and radius returns
    // above instead of starting again. applyLayout() takes the mark back on failure.
    laidOutScope_ = Scope::Neighbours;
    laidOutCentre_ = shown;
    laidOutRadius_ = radius();
    ticket_ = layouts_.layOut(std::move(part), std::move(drawing));
    ticketScope_ = Scope::Neighbours;
    updateBusy();
}

void WorldMapWindow::relayoutLands()
{
    // The lands do not depend on the shown map, so a request on its way stays good when the map
    // changes.
    if (ticketScope_ == Scope::Lands)
        return;
    // A neighbourhood on its way is dropped by the request below: it is to
    // be laid out again when its scope comes back.
    if (ticketScope_ == Scope::Neighbours)
        laidOutScope_.reset();
    // landView_ is shared with no other scope and still holds its drawing. Only the thumbnails are
    // asked for again, since another scope may have cancelled them.
    if (landsLaidOut_ && lands_) {
        // Those made already come at once; the rest go on being made.
        thumbnails_.requestLands(session_.dataFolder(), lands_->Lands, kLandThumbnailSize);
        return;
    }
    if (!lands_) {
        // Milliseconds for ten thousand maps: the lands' placement reads
        // nothing, the index holds every size and exit.
        lands_ = LayOutLands(builder_.index());
        landGraph_ = BuildLandGraph(builder_.index(), *lands_);
    }
    GraphDrawing drawing;
    const auto graph = std::make_shared<const WorldGraph>(AsWorldGraph(landGraph_, Wording::Window));
    drawing.Engine = EngineFor(*graph);
    drawing.NodeSize = kLandNode;
    ticket_ = layouts_.layOut(graph, std::move(drawing));
    ticketScope_ = Scope::Lands;
    status_->setText(tr("Раскладываются земли…"));
    updateBusy();
}

void WorldMapWindow::startWholeWorld()
{
    // view_ is about to be taken over. Clearing the mark here also means that if this request is
    // stopped, relayout() lays the neighbourhood out again.
    laidOutScope_.reset();
    status_->setText(tr("Раскладывается весь мир…"));
    ticket_ = layouts_.layOutWholeWorld(session_.dataFolder(), world_);
    ticketScope_ = Scope::WholeWorld;
    updateBusy();
}

// Stops only a whole-world layout still on its way; a finished one stays in view_ with its mark,
// and other requests are left alone.
void WorldMapWindow::stopWholeWorld()
{
    if (ticketScope_ != Scope::WholeWorld)
        return;
    layouts_.cancel();
    ticketScope_.reset();
    updateBusy();
}

void WorldMapWindow::onLaidOut(const WorldLayoutJob::Result& result)
{
    // Answers to replaced requests carry another ticket, and a cancelled request leaves no scope;
    // both are dropped here.
    if (result.Ticket != ticket_ || !ticketScope_)
        return;
    // The result is used for the scope it was requested for, which need not be the one checked
    // now.
    const Scope scope = *ticketScope_;
    ticketScope_.reset();
    if (scope == Scope::Lands) {
        applyLands(result.Layout, result.Error);
    } else if (scope == Scope::WholeWorld) {
        // Set before applyLayout(), which clears it when there is no layout. The other way round a
        // failure would count as laid out, and relayout() would not try again.
        laidOutScope_ = Scope::WholeWorld;
        applyLayout(result.Layout, result.Error, false);
        // On failure the error text set by applyLayout() stays. Layout was passed by copy, so it
        // can still be tested here; 1234 milliseconds are shown as 1.2.
        if (result.Layout) {
            const QString seconds = QString::number(double(result.Milliseconds) / 1000, 'f', 1);
            status_->setText(result.FromCache ? tr("Весь мир разложен за %1 с. (сохранённая раскладка)").arg(seconds)
                                              : tr("Весь мир разложен за %1 с.").arg(seconds));
        }
    } else {
        applyLayout(result.Layout, result.Error, true);
    }
    updateBusy();
}

void WorldMapWindow::applyLayout(std::optional<GraphLayout> layout, const QString& error, bool thumbnails)
{
    if (!world_)
        return;
    if (!layout) {
        view_->clear();
        // With the mark gone, the next relayout() tries again.
        laidOutScope_.reset();
        status_->setText(tr("Граф не разложен: %1").arg(error));
        return;
    }
    QList<WorldMapView::NodeLook> looks;
    looks.reserve(layout->Nodes.size());
    for (const GraphLayout::Node& node : layout->Nodes) {
        const int row = world_->nodeIndex(node.Map);
        WorldMapView::NodeLook look;
        // A map of the layout that the graph does not have gets its number in brackets, as (57),
        // and a dashed frame.
        look.Label = row >= 0 ? world_->Nodes[row].Label : QStringLiteral("(%1)").arg(node.Map);
        look.Dashed = row < 0 || !world_->Nodes[row].HasPicture;
        looks.append(look);
    }
    QList<bool> dashed;
    dashed.reserve(layout->Edges.size());
    for (const GraphLayout::Edge& edge : layout->Edges) {
        bool isDashed = false;
        if (const int row = world_->nodeIndex(edge.A); row >= 0) {
            for (int32_t e : world_->edgesAt(row)) {
                const WorldGraphEdge& candidate = world_->Edges[e];
                // Looks only among the edges at one end, not through the whole graph. The ends are
                // compared in order, so an edge with A and B swapped would not match and would be
                // drawn solid.
                if (candidate.A == edge.A && candidate.B == edge.B)
                    isDashed = candidate.Dashed;
            }
        }
        dashed.append(isDashed);
    }
    // The layout is moved away here; from now on it has to be read through view_->layout().
    view_->setGraph(std::move(*layout), std::move(looks), std::move(dashed), thumbnails);
    const std::optional<MapNumber> shown = session_.shownNumber();
    view_->setHighlighted(shown);
    if (shown)
        view_->centreOn(*shown);
    if (thumbnails) {
        status_->setText(tr("Карт: %n", nullptr, int(view_->layout().Nodes.size())));
        requestThumbnails();
    } else {
        // The whole world is drawn without pictures, so those still being made for a neighbourhood
        // are given up.
        thumbnails_.cancel();
    }
    ++layoutsShown_;
    emit laidOut();
}

void WorldMapWindow::applyLands(std::optional<GraphLayout> layout, const QString& error)
{
    if (!layout || !lands_) {
        landView_->clear();
        status_->setText(tr("Граф не разложен: %1").arg(error));
        return;
    }
    // Layout nodes carry numbers only, so the graph is made again as it was for the request to
    // look up labels and pictures by number.
    const WorldGraph graph = AsWorldGraph(landGraph_, Wording::Window);
    QList<WorldMapView::NodeLook> looks;
    looks.reserve(layout->Nodes.size());
    for (const GraphLayout::Node& node : layout->Nodes) {
        const int row = graph.nodeIndex(node.Map);
        looks.append({row >= 0 ? graph.Nodes[row].Label : QString(), row < 0 || !graph.Nodes[row].HasPicture});
    }
    QList<bool> dashed;
    for (const GraphLayout::Edge& edge : layout->Edges) {
        bool isDashed = false;
        // Goes through all land edges for each edge of the layout, so the cost is the product of
        // the two counts.
        for (const LandGraphEdge& candidate : std::as_const(landGraph_.Edges)) {
            if (candidate.A == edge.A && candidate.B == edge.B)
                isDashed = candidate.Dashed;
        }
        dashed.append(isDashed);
    }
    landView_->setGraph(std::move(*layout), std::move(looks), std::move(dashed), true);
    // Set only once the drawing is in the view; after a failure relayoutLands() asks again.
    landsLaidOut_ = true;
    status_->setText(tr("Земель: %n", nullptr, int(landGraph_.Nodes.size())));
    // Drawn from every map of each land: on the pool, the nearest first.
    thumbnails_.requestLands(session_.dataFolder(), lands_->Lands, kLandThumbnailSize);
    ++layoutsShown_;
    emit laidOut();
}

void WorldMapWindow::onLandClicked(MapNumber land)
{
    const int row = landGraph_.nodeIndex(land);
    if (row < 0)
        return;
    // The land's terrain, around the map that names it.
    session_.showMap(landGraph_.Nodes[row].Largest);
    setScope(Scope::Terrain);
}

QString WorldMapWindow::landTooltip(int row) const
{
    if (row < 0 || row >= landView_->layout().Nodes.size())
        return {};
    // A row of the layout is not a row of landGraph_; the land's number leads from one to the
    // other.
    const int node = landGraph_.nodeIndex(landView_->layout().Nodes[row].Map);
    return node < 0 ? QString() : LandTooltip(landGraph_.Nodes[node], Wording::Window);
}

// Reads the nodes from view_, so setGraph() must have run. Maps without a picture are left out.
void WorldMapWindow::requestThumbnails()
{
    QList<ThumbnailCache::MapPicture> maps;
    for (const GraphLayout::Node& node : view_->layout().Nodes) {
        const int row = world_->nodeIndex(node.Map);
        if (row < 0 || !world_->Nodes[row].HasPicture)
            continue;
        maps.append({node.Map, MapFilePath(session_.dataFolder(), node.Map, MapFile::Picture)});
    }
    // The shown map's neighbours first: they are what the view shows first.
    const std::optional<MapNumber> shown = session_.shownNumber();
    if (shown) {
        const int centre = view_->layout().nodeIndex(*shown);
        if (centre >= 0) {
            const QPointF at = view_->layout().Nodes[centre].Centre;
            // Squared distance is enough for ordering and saves the root: an offset of (3, 4)
            // gives 25 and comes before (6, 0) with 36. The lookup cannot miss, as the maps were
            // taken from this same layout.
            const auto distance = [&](const ThumbnailCache::MapPicture& map) {
                const QPointF d = view_->layout().Nodes[view_->layout().nodeIndex(map.Map)].Centre - at;
                return d.x() * d.x() + d.y() * d.y();
            };
            // A stable sort keeps maps at equal distance in the layout's order.
            std::stable_sort(maps.begin(), maps.end(),
                             [&](const auto& a, const auto& b) { return distance(a) < distance(b); });
        }
    }
    thumbnails_.request(maps, kThumbnailSize);
}

RouteOptions WorldMapWindow::routeOptions() const
{
    return session_.routeOptions();
}

// Also called when the route options change. The list given to the view has a meaning
// nodeTooltip() uses: empty for no route, otherwise the shown map followed by the target of each
// step.
void WorldMapWindow::onHovered(std::optional<MapNumber> map)
{
    const std::optional<MapNumber> shown = session_.shownNumber();
    if (!map || !shown || !builder_.hasIndex()) {
        view_->setRoute({});
        return;
    }
    const std::optional<QList<RouteStep>> route = FindRoute(builder_.index(), *shown, *map, routeOptions());
    QList<MapNumber> maps;
    if (route) {
        maps.append(*shown);
        for (const RouteStep& step : *route)
            maps.append(MapNumber(step.Entry.TargetMap));
    }
    view_->setRoute(maps);
}

QString WorldMapWindow::nodeTooltip(int row) const
{
    if (!world_ || !builder_.hasIndex() || row < 0 || row >= view_->layout().Nodes.size())
        return {};
    const int node = world_->nodeIndex(view_->layout().Nodes[row].Map);
    if (node < 0)
        return {};
    QString text = NodeTooltip(builder_.index(), world_->Nodes[node], Wording::Window);
    const std::optional<MapNumber> shown = session_.shownNumber();
    const QList<MapNumber>& route = view_->route();
    // The list counts maps, not steps: 4 maps are 3 transitions. Comparing the last map makes sure
    // the route leads to this node and not to one hovered before.
    if (shown && route.size() > 1 && route.last() == world_->Nodes[node].Map)
        text += QLatin1Char('\n') + tr("Переходов от показанной карты: %n", nullptr, int(route.size() - 1));
    else if (shown && *shown != world_->Nodes[node].Map && route.isEmpty())
        text += QLatin1Char('\n') + tr("Пути от показанной карты нет");
    return text;
}

QString WorldMapWindow::edgeTooltip(int row) const
{
    if (!world_ || !builder_.hasIndex() || row < 0 || row >= view_->layout().Edges.size())
        return {};
    const GraphLayout::Edge& edge = view_->layout().Edges[row];
    const int node = world_->nodeIndex(edge.A);
    if (node < 0)
        return {};
    // The layout's edge has just its two ends; the graph's edge, which the text is made from, is
    // found among those at A.
    for (int32_t e : world_->edgesAt(node)) {
        const WorldGraphEdge& candidate = world_->Edges[e];
        if (candidate.A == edge.A && candidate.B == edge.B)
            return EdgeTooltip(builder_.index(), candidate, *items_, Wording::Window);
    }
    return {};
}

void WorldMapWindow::onSearch()
{
    const QString text = search_->text().trimmed();
    if (text.isEmpty() || !world_)
        return;
    std::optional<MapNumber> found;
    bool isNumber = false;
    const int number = text.toInt(&isNumber);
    // A number counts only if the graph has such a map; otherwise the digits are looked for in the
    // titles like other text.
    if (isNumber && world_->contains(MapNumber(number))) {
        found = MapNumber(number);
    } else if (builder_.hasIndex()) {
        // A title as written first, then a title holding the text.
        for (const WorldMap& map : builder_.index().Maps) {
            // An exact title wins over a partial one wherever it stands: "port" finds "Port" even
            // if "Old Port" comes earlier. Among equals the first in the index is taken.
            if (map.Title.compare(text, Qt::CaseInsensitive) == 0) {
                found = map.Number;
                break;
            }
        }
        for (qsizetype i = 0; !found && i < builder_.index().Maps.size(); ++i) {
            if (builder_.index().Maps[i].Title.contains(text, Qt::CaseInsensitive))
                found = builder_.index().Maps[i].Number;
        }
    }
    if (!found) {
        status_->setText(tr("Карта «%1» не найдена.").arg(text));
        return;
    }
    // Selected and scrolled to in the present drawing first; the session's answer to the choice
    // may then bring a new layout.
    view_->setSelected(found);
    view_->centreOn(*found);
    session_.chooseMap(*found, MapSession::Cause::WorldMap);
}

} // namespace mapview
