#include "ui/world_layout_job.h"

#include "graph/layout_cache.h"
#include "graph/spread_layout.h"
#include "ui/result_mailbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace mapview {

namespace {

GraphDrawing WholeWorldDrawing(const WorldGraph& world)
{
    // As the child draws it: `--world-graph -` chooses the same engine.
    GraphDrawing drawing;
    drawing.Engine = EngineFor(world);
    return drawing;
}

// The child read its own index of the folder: its layout is the world's
// only when it has the same maps.
bool SameMaps(const GraphLayout& layout, const WorldGraph& world)
{
    if (layout.Nodes.size() != world.Nodes.size())
        return false;
    for (qsizetype i = 0; i < layout.Nodes.size(); ++i) {
        if (layout.Nodes[i].Map != world.Nodes[i].Map)
            return false;
    }
    return true;
}

} // namespace

struct WorldLayoutJob::Mailbox : ResultMailbox<WorldLayoutJob> {
    using ResultMailbox::ResultMailbox;
};

WorldLayoutJob::WorldLayoutJob(QObject* parent)
    : QObject(parent), mailbox_(std::make_shared<Mailbox>(this)), program_(QCoreApplication::applicationFilePath())
{
    // Graphviz runs one layout at a time in a process anyway.
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("world layout"));
}

WorldLayoutJob::~WorldLayoutJob()
{
    mailbox_->letGo();
    stopChild();
    pool_.clear();
    pool_.waitForDone();
}

QByteArray WorldLayoutJob::WholeWorldKey(const WorldGraph& world)
{
    return LayoutCache::Key(world, LayoutSettings(WholeWorldDrawing(world)));
}

bool WorldLayoutJob::isBusy() const
{
    return pooledRunning_ || wholeWorldSteps_ > 0;
}

qint64 WorldLayoutJob::childProcessId() const
{
    return child_ ? child_->processId() : 0;
}

void WorldLayoutJob::cancel()
{
    ++ticket_;
    waiting_.reset();
    stopChild();
    noteBusy();
}

void WorldLayoutJob::deliver(Result result)
{
    noteBusy();
    if (result.Ticket != ticket_)
        return;
    emit finished(result);
}

void WorldLayoutJob::noteBusy()
{
    if (isBusy() == wasBusy_)
        return;
    wasBusy_ = !wasBusy_;
    emit busyChanged(wasBusy_);
}

quint64 WorldLayoutJob::layOut(std::shared_ptr<const WorldGraph> graph, GraphDrawing drawing)
{
    cancel();
    Pending request{ticket_, std::move(graph), std::move(drawing)};
    // One layout at a time: only the newest request is worth running next.
    if (pooledRunning_)
        waiting_ = std::move(request);
    else
        startPooled(std::move(request));
    noteBusy();
    return ticket_;
}

void WorldLayoutJob::startPooled(Pending request)
{
    pooledRunning_ = true;
    pool_.start([mailbox = mailbox_, request = std::move(request)] {
        QElapsedTimer clock;
        clock.start();
        Result result;
        result.Ticket = request.Ticket;
        result.Layout = LayOutWorldGraph(*request.Graph, request.Drawing, &result.Error);
        result.Milliseconds = clock.elapsed();
        mailbox->post([result = std::move(result)](WorldLayoutJob& job) mutable {
            job.pooledRunning_ = false;
            if (job.waiting_) {
                Pending next = std::move(*job.waiting_);
                job.waiting_.reset();
                job.startPooled(std::move(next));
            }
            job.deliver(std::move(result));
        });
    });
}

quint64 WorldLayoutJob::layOutWholeWorld(const QString& dataFolder, std::shared_ptr<const WorldGraph> world)
{
    cancel();
    const quint64 ticket = ticket_;
    ++wholeWorldSteps_;
    QElapsedTimer clock;
    clock.start();
    // Hashing the graph and reading a kept layout take tens of milliseconds
    // for a large world: on the pool too.
    pool_.start([mailbox = mailbox_, cache = cache_, dataFolder, world, ticket, clock] {
        const QByteArray key = WholeWorldKey(*world);
        std::optional<GraphLayout> kept = cache ? cache->get(dataFolder, key) : std::nullopt;
        if (kept && !SameMaps(*kept, *world))
            kept.reset();
        mailbox->post([kept = std::move(kept), dataFolder, world, ticket, key, clock](WorldLayoutJob& job) mutable {
            --job.wholeWorldSteps_;
            if (ticket != job.ticket_) {
                job.noteBusy();
                return;
            }
            if (!kept) {
                job.startChild(ticket, dataFolder, std::move(world), key);
                return;
            }
            job.deliver({ticket, std::move(kept), {}, true, clock.elapsed()});
        });
    });
    noteBusy();
    return ticket;
}

void WorldLayoutJob::startChild(quint64 ticket, const QString& dataFolder, std::shared_ptr<const WorldGraph> world,
                                QByteArray key)
{
    stopChild();
    ++wholeWorldSteps_;
    child_ = new QProcess(this);
    child_->setProgram(program_);
    child_->setArguments({dataFolder, QStringLiteral("--world-graph"), QStringLiteral("-")});
#ifdef Q_OS_LINUX
    // The layout must not outlive a viewer killed outright, which has no
    // chance to kill it. The death signal follows the thread that forks,
    // this one, which lives as long as the program.
    const pid_t viewer = ::getpid();
    child_->setChildProcessModifier([viewer] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Killed between the fork and the line above: no signal will come.
        if (::getppid() != viewer)
            ::_exit(127);
    });
#endif
    QElapsedTimer clock;
    clock.start();
    QProcess* child = child_;
    connect(child, &QProcess::finished, this,
            [this, child, ticket, dataFolder, world, key, clock](int code, QProcess::ExitStatus how) {
                child_ = nullptr;
                child->deleteLater();
                if (how != QProcess::NormalExit || code != 0) {
                    --wholeWorldSteps_;
                    const QString reason = QString::fromLocal8Bit(child->readAllStandardError()).trimmed();
                    deliver({ticket, std::nullopt, reason.isEmpty() ? child->errorString() : reason, false,
                             clock.elapsed()});
                    return;
                }
                pool_.start([mailbox = mailbox_, cache = cache_, dot = child->readAllStandardOutput(), dataFolder,
                             world, key, ticket, clock] {
                    Result result;
                    result.Ticket = ticket;
                    const bool spread = EngineFor(*world) == LayoutEngine::Spread;
                    result.Layout =
                        spread ? ReadLaidOutDotNodes(dot, &result.Error) : ReadLaidOutDot(dot, &result.Error);
                    if (result.Layout && spread)
                        DrawStraightEdges(*result.Layout, *world);
                    // Kept even when no longer wanted: the next opening
                    // draws it at once.
                    if (result.Layout && cache && SameMaps(*result.Layout, *world))
                        cache->put(dataFolder, key, *result.Layout);
                    result.Milliseconds = clock.elapsed();
                    mailbox->post([result = std::move(result)](WorldLayoutJob& job) mutable {
                        --job.wholeWorldSteps_;
                        job.deliver(std::move(result));
                    });
                });
            });
    connect(child, &QProcess::errorOccurred, this, [this, child, ticket](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || child_ != child)
            return;
        child_ = nullptr;
        child->deleteLater();
        --wholeWorldSteps_;
        deliver({ticket, std::nullopt, child->errorString(), false, 0});
    });
    child->start(QIODevice::ReadOnly);
}

void WorldLayoutJob::stopChild()
{
    if (!child_)
        return;
    QProcess* child = child_;
    child_ = nullptr;
    --wholeWorldSteps_;
    child->disconnect(this);
    // Killed, not asked: a layout cannot be interrupted. The process is
    // reaped when the event loop hears of its end.
    child->kill();
    connect(child, &QProcess::finished, child, &QObject::deleteLater);
}

} // namespace mapview
