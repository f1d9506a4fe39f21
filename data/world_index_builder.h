#pragma once

#include "data/world_index.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace mapview {

// Builds the world index on a thread of its own and hands the maps to the
// thread the builder lives on as they are read. Cancelling, or destroying the
// builder, never waits for that thread: it may be inside a slow read of a
// folder of a hundred thousand maps on a share. The thread owns all it uses,
// stops at its next step and its results are dropped; it is joined later,
// out of the way (finished threads whenever another is let go, the rest
// when the program ends: see joinCancelledBuilds).
class WorldIndexBuilder : public QObject {
    Q_OBJECT
public:
    explicit WorldIndexBuilder(QString dataFolder, QObject* parent = nullptr);
    ~WorldIndexBuilder() override;

    // Builds anew, keeping the maps of the last complete index whose files are
    // unchanged. Does nothing while a build is running.
    void start();
    // Stops a running build at once; its maps are dropped and nothing more of
    // it is signalled.
    void cancel();
    // The windows that show what a build brings. Several share one builder,
    // so none may cancel a build another waits for: each lets go when it
    // closes, and a running build is cancelled when the last one has, since
    // nobody would see what its disk reads bring. A watcher destroyed lets go.
    void watch(QObject* watcher);
    void letGo(QObject* watcher);

    // Waits for the threads of every build cancelled so far, builders
    // destroyed included; each stops before its next map. For the program's
    // end, once the builders are gone, so that no thread runs on into the
    // teardown.
    static void joinCancelledBuilds();

    bool isBuilding() const { return building_; }
    bool hasIndex() const { return hasIndex_; }
    // The last complete index.
    const WorldIndex& index() const { return index_; }
    const QString& dataFolder() const { return dataFolder_; }

    // For tests: called on the building thread before each step of the builds
    // started from now on (see WorldIndexHooks::BeforeStep).
    void setBeforeStepForTesting(std::function<void(WorldIndexPhase phase)> beforeStep);

signals:
    void started();
    void progress(int done, int total);
    void mapsRead(const QList<mapview::WorldMap>& maps);
    void finished();

private:
    struct Build;

    const QString dataFolder_;
    std::thread worker_;
    // Shared with the running build's thread.
    std::shared_ptr<Build> build_;
    std::function<void(WorldIndexPhase)> beforeStep_;
    // Results of a cancelled build may still be queued when the next one
    // starts; they carry the generation they belong to.
    quint64 generation_ = 0;
    QList<QObject*> watchers_;
    bool building_ = false;
    bool hasIndex_ = false;
    WorldIndex index_;
};

} // namespace mapview
