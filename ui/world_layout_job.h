#pragma once

#include "data/world_graph.h"
#include "graph/graph_layout.h"
#include "graph/graphviz_layout.h"
#include "scene/task_pool.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace mapview {

class LayoutCache;

// Lays world graphs out without holding the GUI thread. A neighbourhood is
// laid out on a pool of the job's own (Graphviz cannot be interrupted, but a
// neighbourhood is bounded: at most a few hundred milliseconds), the whole
// world by a child process of the viewer, killed as soon as its result is no
// longer wanted, and kept on disk (LayoutCache) so that an unchanged world
// is read back instead of laid out again. Only the newest request counts:
// each one makes every earlier one's result undeliverable. No widget.
class WorldLayoutJob : public QObject {
    Q_OBJECT
public:
    struct Result {
        quint64 Ticket = 0;
        std::optional<GraphLayout> Layout; // nothing on failure
        QString Error;
        bool FromCache = false;
        qint64 Milliseconds = 0; // from the request to the result
    };

    explicit WorldLayoutJob(QObject* parent = nullptr);
    // Kills the child and waits for what runs on the pool: at most one
    // neighbourhood's layout, or one whole world's reading or writing.
    ~WorldLayoutJob() override;

    // The program run for the whole world; the running program by default.
    void setLayoutProgram(const QString& path) { program_ = path; }
    // Where whole worlds are kept; none keeps nothing.
    void setCache(std::shared_ptr<LayoutCache> cache) { cache_ = std::move(cache); }

    // Lays graph out on the pool; a request made while another runs waits
    // for it, replacing any that waited before. Returns the request's ticket.
    quint64 layOut(std::shared_ptr<const WorldGraph> graph, GraphDrawing drawing);
    // The whole world of dataFolder, whose graph is world: kept, or laid out
    // by the child. Returns the request's ticket.
    quint64 layOutWholeWorld(const QString& dataFolder, std::shared_ptr<const WorldGraph> world);
    // Nothing asked so far is delivered; the child is killed.
    void cancel();

    bool isBusy() const;
    // The layout child's process id while it runs, else 0.
    qint64 childProcessId() const;

    // What the whole world's layout is filed under in the cache.
    static QByteArray WholeWorldKey(const WorldGraph& world);

signals:
    // Once for the newest request, unless cancelled first.
    void finished(const mapview::WorldLayoutJob::Result& result);
    // isBusy() changed.
    void busyChanged(bool busy);

private:
    struct Mailbox;
    struct Pending {
        quint64 Ticket = 0;
        std::shared_ptr<const WorldGraph> Graph;
        GraphDrawing Drawing;
    };

    void startPooled(Pending request);
    void startChild(quint64 ticket, const QString& dataFolder, std::shared_ptr<const WorldGraph> world, QByteArray key);
    void stopChild();
    void deliver(Result result);
    void noteBusy();

    std::shared_ptr<Mailbox> mailbox_;
    std::shared_ptr<LayoutCache> cache_;
    QString program_;
    quint64 ticket_ = 0;
    bool pooledRunning_ = false;
    bool wasBusy_ = false;
    std::optional<Pending> waiting_;
    // The whole world's request: looked up, laid out by the child, or read.
    int wholeWorldSteps_ = 0;
    QProcess* child_ = nullptr;
    // Last, so that it is destroyed, and its threads joined, first.
    TaskPool pool_;
};

} // namespace mapview
