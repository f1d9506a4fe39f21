#include "ui/world_map_window.h"

#include "data/world_index_builder.h"
#include "graph/graphviz_layout.h"
#include "scene/map_picture.h"
#include "ui/map_session.h"
#include "ui/result_mailbox.h"
#include "ui/route_status.h"
#include "ui/session_windows.h"
#include "ui/world_map_view.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QThreadPool>
#include <QVBoxLayout>

#include <atomic>
#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace mapview {

namespace {

// A thumbnail with a line for its label below, in layout points.
const QSizeF kThumbnailNode(130, 112);
const QSize kThumbnailSize(120, 90);

} // namespace

// Where pool threads hand their results to the window, and learn whether
// their thumbnails are still wanted.
struct WorldMapWindow::Mailbox : ResultMailbox<WorldMapWindow> {
    using ResultMailbox::ResultMailbox;
    std::atomic<quint64> ThumbnailGeneration{0};

    bool alive(quint64 thumbnailGeneration) const
    {
        return isOpen() && ThumbnailGeneration.load() == thumbnailGeneration;
    }
};

WorldMapWindow::WorldMapWindow(MapSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), builder_(session.worldIndex()),
      mailbox_(std::make_shared<Mailbox>(this)), pool_(std::make_unique<QThreadPool>()),
      program_(QCoreApplication::applicationFilePath()),
      items_(std::make_unique<ItemNames>(session.dataFolder()))
{
    // A layout and the thumbnails after it; a pool of its own, so that the
    // window's end waits for its work only, and the program's for none.
    pool_->setMaxThreadCount(2);
    pool_->setObjectName(QStringLiteral("world map"));
    buildControls();
    connect(&builder_, &WorldIndexBuilder::finished, this, &WorldMapWindow::onIndexFinished);
    connect(&builder_, &WorldIndexBuilder::started, this, &WorldMapWindow::updateBusy);
    connect(&session_, &MapSession::mapShown, this, &WorldMapWindow::onMapShown);
}

WorldMapWindow::~WorldMapWindow()
{
    mailbox_->letGo();
    stopWholeWorld();
    // Waiting pool work is dropped; what runs stops at its next check
    // (thumbnails between pictures) or, for a layout Graphviz cannot be
    // interrupted in, ends with the neighbourhood's bounded size.
    pool_->clear();
    pool_->waitForDone();
}

void WorldMapWindow::buildControls()
{
    setObjectName(QStringLiteral("WorldMap"));
    setWindowTitle(QStringLiteral("Карта мира"));
    resize(900, 680);

    neighbours_ = new QRadioButton(QStringLiteral("Соседи"), this);
    neighbours_->setObjectName(QStringLiteral("neighbours"));
    neighbours_->setChecked(true);
    wholeWorld_ = new QRadioButton(QStringLiteral("Весь мир"), this);
    wholeWorld_->setObjectName(QStringLiteral("wholeWorld"));
    radius_ = new QSpinBox(this);
    radius_->setObjectName(QStringLiteral("radius"));
    radius_->setRange(1, 5);
    radius_->setValue(2);
    radius_->setPrefix(QStringLiteral("на "));
    radius_->setSuffix(QStringLiteral(" перех."));
    withoutItems_ = new QCheckBox(QStringLiteral("без предметов"), this);
    withoutItems_->setObjectName(QStringLiteral("withoutItems"));
    withoutLevelLimits_ = new QCheckBox(QStringLiteral("без ограничений по уровню"), this);
    withoutLevelLimits_->setObjectName(QStringLiteral("withoutLevelLimits"));
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(QStringLiteral("Название или номер карты, затем Enter"));
    search_->setClearButtonEnabled(true);
    busy_ = new QProgressBar(this);
    busy_->setObjectName(QStringLiteral("busy"));
    busy_->setRange(0, 0);
    busy_->setMaximumWidth(120);
    busy_->hide();
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextFormat(Qt::PlainText);
    view_ = new WorldMapView(this);
    view_->nodeTooltip = [this](int row) { return nodeTooltip(row); };
    view_->edgeTooltip = [this](int row) { return edgeTooltip(row); };

    auto* controls = new QHBoxLayout;
    controls->addWidget(neighbours_);
    controls->addWidget(radius_);
    controls->addWidget(wholeWorld_);
    controls->addSpacing(12);
    controls->addWidget(withoutItems_);
    controls->addWidget(withoutLevelLimits_);
    controls->addStretch();
    controls->addWidget(busy_);
    controls->addWidget(NewZoomLabel(view_, this));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addLayout(controls);
    layout->addWidget(view_, 1);
    layout->addWidget(status_);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    auto* toSearch = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    connect(toSearch, &QShortcut::activated, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });

    connect(neighbours_, &QRadioButton::toggled, this, &WorldMapWindow::relayout);
    connect(radius_, &QSpinBox::valueChanged, this, &WorldMapWindow::relayout);
    connect(search_, &QLineEdit::returnPressed, this, &WorldMapWindow::onSearch);
    connect(view_, &WorldMapView::nodeClicked, &session_,
            [this](MapNumber n) { session_.chooseMap(n, MapSession::Cause::WorldMap); });
    connect(view_, &WorldMapView::nodeHovered, this, &WorldMapWindow::onHovered);
    // A node's menu has the session follow a route there; every menu lists
    // the session's windows.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        QMenu menu(this);
        if (const int node = view_->nodeAt(at); node >= 0) {
            const MapNumber n = view_->layout().Nodes[node].Map;
            QAction* lead = menu.addAction(tr("Вести сюда"));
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
        const QSignalBlocker quietItems(withoutItems_);
        const QSignalBlocker quietLevels(withoutLevelLimits_);
        withoutItems_->setChecked(options.NoItems);
        withoutLevelLimits_->setChecked(options.NoLevelLimits);
        onHovered(view_->hovered());
    };
    followOptions();
    connect(&session_, &MapSession::routeOptionsChanged, this, followOptions);
    const auto setOptions = [this] {
        session_.setRouteOptions({withoutItems_->isChecked(), withoutLevelLimits_->isChecked()});
    };
    connect(withoutItems_, &QCheckBox::toggled, this, setOptions);
    connect(withoutLevelLimits_, &QCheckBox::toggled, this, setOptions);
}

WorldMapWindow::Scope WorldMapWindow::scope() const
{
    return wholeWorld_->isChecked() ? Scope::WholeWorld : Scope::Neighbours;
}

void WorldMapWindow::setScope(Scope scope)
{
    (scope == Scope::WholeWorld ? wholeWorld_ : neighbours_)->setChecked(true);
}

int WorldMapWindow::radius() const
{
    return radius_->value();
}

void WorldMapWindow::setRadius(int radius)
{
    radius_->setValue(radius);
}

bool WorldMapWindow::isBusy() const
{
    return neighbourhoodRunning_ || child_ != nullptr || parsing_ || (!world_ && builder_.isBuilding());
}

qint64 WorldMapWindow::layoutProcessId() const
{
    return child_ ? child_->processId() : 0;
}

QString WorldMapWindow::status() const
{
    return status_->text();
}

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
    if (!event->spontaneous()) {
        search_->setFocus();
        builder_.watch(this);
        relayout();
    }
}

void WorldMapWindow::closeEvent(QCloseEvent* event)
{
    // Nobody looks at what is on its way: the child is killed and the pool's
    // results are dropped; the next opening lays out again what is missing.
    stopWholeWorld();
    ++generation_;
    mailbox_->ThumbnailGeneration = ++thumbnailGeneration_;
    pending_.reset();
    laidOutCentre_.reset();
    laidOutScope_.reset();
    dirty_ = true;
    builder_.letGo(this);
    updateBusy();
    QWidget::closeEvent(event);
}

void WorldMapWindow::onIndexFinished()
{
    world_ = std::make_shared<const WorldGraph>(BuildWorldGraph(builder_.index()));
    laidOutScope_.reset();
    laidOutCentre_.reset();
    relayout();
    updateBusy();
}

void WorldMapWindow::onMapShown(MapNumber)
{
    relayout();
}

void WorldMapWindow::relayout()
{
    if (!isVisible()) {
        dirty_ = true;
        return;
    }
    dirty_ = false;
    const std::optional<MapNumber> shown = session_.shownNumber();
    view_->setHighlighted(shown);
    if (!world_) {
        if (builder_.hasIndex()) {
            world_ = std::make_shared<const WorldGraph>(BuildWorldGraph(builder_.index()));
        } else {
            if (!builder_.isBuilding())
                builder_.start();
            status_->setText(QStringLiteral("Читаются карты мира…"));
            updateBusy();
            return;
        }
    }

    if (scope() == Scope::WholeWorld) {
        radius_->setEnabled(false);
        if (laidOutScope_ == Scope::WholeWorld) {
            if (shown)
                view_->centreOn(*shown);
            return;
        }
        if (!child_ && !parsing_)
            startWholeWorld();
        return;
    }

    radius_->setEnabled(true);
    stopWholeWorld();
    if (laidOutScope_ == Scope::Neighbours && laidOutCentre_ == shown && laidOutRadius_ == radius())
        return;
    ++generation_;
    if (!shown || !world_->contains(*shown)) {
        pending_.reset();
        view_->clear();
        laidOutScope_.reset();
        status_->setText(shown ? QStringLiteral("Карты %1 нет на карте мира.").arg(*shown)
                               : QStringLiteral("В главном окне не показана карта."));
        updateBusy();
        return;
    }
    Request request;
    request.Generation = generation_;
    request.Graph = std::make_shared<const WorldGraph>(world_->around(*shown, radius()));
    request.Centre = shown;
    laidOutScope_ = Scope::Neighbours;
    laidOutCentre_ = shown;
    laidOutRadius_ = radius();
    startNeighbourhood(std::move(request));
}

void WorldMapWindow::startNeighbourhood(Request request)
{
    // One layout at a time: Graphviz takes one lock for the process anyway,
    // and only the newest request is worth running next.
    if (neighbourhoodRunning_) {
        pending_ = std::move(request);
        return;
    }
    neighbourhoodRunning_ = true;
    updateBusy();
    pool_->start([mailbox = mailbox_, request = std::move(request)] {
        GraphDrawing drawing;
        drawing.Engine = EngineFor(*request.Graph);
        drawing.NodeSize = kThumbnailNode;
        drawing.Highlighted = request.Centre;
        QString error;
        std::optional<GraphLayout> layout = LayOutWorldGraph(*request.Graph, drawing, &error);
        mailbox->post([generation = request.Generation, layout = std::move(layout),
                       error](WorldMapWindow& window) mutable {
            window.neighbourhoodRunning_ = false;
            window.applyLayout(generation, std::move(layout), error, true);
            if (window.pending_) {
                Request next = std::move(*window.pending_);
                window.pending_.reset();
                window.startNeighbourhood(std::move(next));
            }
            window.updateBusy();
        });
    });
}

void WorldMapWindow::startWholeWorld()
{
    stopWholeWorld();
    ++generation_;
    pending_.reset();
    laidOutScope_ = Scope::WholeWorld;
    status_->setText(QStringLiteral("Раскладывается весь мир…"));
    child_ = new QProcess(this);
    child_->setProgram(program_);
    child_->setArguments({session_.dataFolder(), QStringLiteral("--world-graph"), QStringLiteral("-")});
#ifdef Q_OS_LINUX
    // The layout may run for minutes: it must not outlive a viewer killed
    // outright, which has no chance to kill it. The death signal follows the
    // thread that forks, this one, which lives as long as the program.
    const pid_t viewer = ::getpid();
    child_->setChildProcessModifier([viewer] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Killed between the fork and the line above: no signal will come.
        if (::getppid() != viewer)
            ::_exit(127);
    });
#endif
    const quint64 generation = generation_;
    wholeWorldClock_.start();
    connect(child_, &QProcess::finished, this, [this, generation](int code, QProcess::ExitStatus how) {
        QProcess* child = child_;
        child_ = nullptr;
        child->deleteLater();
        if (generation != generation_)
            return;
        if (how != QProcess::NormalExit || code != 0) {
            const QString reason = QString::fromLocal8Bit(child->readAllStandardError()).trimmed();
            status_->setText(
                QStringLiteral("Весь мир не разложен: %1").arg(reason.isEmpty() ? child->errorString() : reason));
            laidOutScope_.reset();
            updateBusy();
            return;
        }
        parsing_ = true;
        pool_->start([mailbox = mailbox_, dot = child->readAllStandardOutput(), generation] {
            QString error;
            std::optional<GraphLayout> layout = ReadLaidOutDot(dot, &error);
            mailbox->post([generation, layout = std::move(layout), error](WorldMapWindow& window) mutable {
                window.parsing_ = false;
                window.applyLayout(generation, std::move(layout), error, false);
                if (generation == window.generation_)
                    window.status_->setText(QStringLiteral("Весь мир разложен за %1 с.")
                                                .arg(double(window.wholeWorldClock_.elapsed()) / 1000, 0, 'f', 1));
                window.updateBusy();
            });
        });
        updateBusy();
    });
    connect(child_, &QProcess::errorOccurred, this, [this, generation](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || generation != generation_ || !child_)
            return;
        status_->setText(QStringLiteral("Весь мир не разложен: %1").arg(child_->errorString()));
        child_->deleteLater();
        child_ = nullptr;
        laidOutScope_.reset();
        updateBusy();
    });
    child_->start(QIODevice::ReadOnly);
    updateBusy();
}

void WorldMapWindow::stopWholeWorld()
{
    if (!child_)
        return;
    QProcess* child = child_;
    child_ = nullptr;
    child->disconnect(this);
    // Killed, not asked: a layout cannot be interrupted. The process is
    // reaped when the event loop hears of its end.
    child->kill();
    connect(child, &QProcess::finished, child, &QObject::deleteLater);
    if (laidOutScope_ == Scope::WholeWorld && !parsing_)
        laidOutScope_.reset();
    updateBusy();
}

void WorldMapWindow::applyLayout(quint64 generation, std::optional<GraphLayout> layout, const QString& error,
                                 bool thumbnails)
{
    if (generation != generation_ || !world_)
        return;
    if (!layout) {
        view_->clear();
        laidOutScope_.reset();
        status_->setText(QStringLiteral("Граф не разложен: %1").arg(error));
        return;
    }
    layout->index();
    QList<WorldMapView::NodeLook> looks;
    looks.reserve(layout->Nodes.size());
    for (const GraphLayout::Node& node : layout->Nodes) {
        const int row = world_->nodeIndex(node.Map);
        WorldMapView::NodeLook look;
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
                if (candidate.A == edge.A && candidate.B == edge.B)
                    isDashed = candidate.Dashed;
            }
        }
        dashed.append(isDashed);
    }
    view_->setGraph(std::move(*layout), std::move(looks), std::move(dashed), thumbnails);
    for (auto it = thumbnails_.cbegin(); thumbnails && it != thumbnails_.cend(); ++it)
        view_->setThumbnail(it.key(), it->Picture);
    const std::optional<MapNumber> shown = session_.shownNumber();
    view_->setHighlighted(shown);
    if (shown)
        view_->centreOn(*shown);
    if (thumbnails) {
        status_->setText(QStringLiteral("Карт: %1").arg(view_->layout().Nodes.size()));
        requestThumbnails();
    }
    ++layoutsShown_;
    emit laidOut();
}

void WorldMapWindow::requestThumbnails()
{
    struct Job {
        MapNumber Map;
        QString Path;
        FileStamp Known;
    };
    QList<Job> jobs;
    for (const GraphLayout::Node& node : view_->layout().Nodes) {
        const int row = world_->nodeIndex(node.Map);
        if (row < 0 || !world_->Nodes[row].HasPicture)
            continue;
        const auto cached = thumbnails_.constFind(node.Map);
        jobs.append({node.Map, MapFilePath(session_.dataFolder(), node.Map, MapFile::Picture),
                     cached == thumbnails_.cend() ? FileStamp{} : cached->Stamp});
    }
    const quint64 generation = ++thumbnailGeneration_;
    mailbox_->ThumbnailGeneration = generation;
    if (jobs.isEmpty())
        return;
    pool_->start([mailbox = mailbox_, jobs = std::move(jobs), generation] {
        for (const Job& job : jobs) {
            // Stops between pictures once the neighbourhood moved on or the
            // window is gone: the window's end waits for this pool.
            if (!mailbox->alive(generation))
                return;
            const FileStamp stamp = StampOfFile(job.Path);
            if (stamp.isFile() && stamp == job.Known)
                continue;
            QImage picture = DecodeMapPictureFile(job.Path, QImage());
            if (!picture.isNull())
                picture = picture.scaled(kThumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            mailbox->post([map = job.Map, stamp, picture](WorldMapWindow& window) {
                window.thumbnails_.insert(map, {stamp, picture});
                window.view_->setThumbnail(map, picture);
            });
        }
    });
}

RouteOptions WorldMapWindow::routeOptions() const
{
    return session_.routeOptions();
}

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
    QString text = NodeTooltip(builder_.index(), world_->Nodes[node]);
    const std::optional<MapNumber> shown = session_.shownNumber();
    const QList<MapNumber>& route = view_->route();
    if (shown && route.size() > 1 && route.last() == world_->Nodes[node].Map)
        text += QStringLiteral("\nПереходов от показанной карты: %1").arg(route.size() - 1);
    else if (shown && *shown != world_->Nodes[node].Map && route.isEmpty())
        text += QStringLiteral("\nПути от показанной карты нет");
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
    for (int32_t e : world_->edgesAt(node)) {
        const WorldGraphEdge& candidate = world_->Edges[e];
        if (candidate.A == edge.A && candidate.B == edge.B)
            return EdgeTooltip(builder_.index(), candidate, *items_);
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
    if (isNumber && world_->contains(MapNumber(number))) {
        found = MapNumber(number);
    } else if (builder_.hasIndex()) {
        // A title as written first, then a title holding the text.
        for (const WorldMap& map : builder_.index().Maps) {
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
        status_->setText(QStringLiteral("Карта «%1» не найдена.").arg(text));
        return;
    }
    view_->setSelected(found);
    view_->centreOn(*found);
    session_.chooseMap(*found, MapSession::Cause::WorldMap);
}

} // namespace mapview
