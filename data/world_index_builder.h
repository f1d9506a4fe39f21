#pragma once

#include "data/world_index.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

namespace mapview {

// Builds the world index on a thread of its own and hands the maps to the
// thread the builder lives on as they are read. Closing the window that owns
// it, or destroying it, stops a build in progress at the next map; the thread
// is always joined before the builder is gone.
class WorldIndexBuilder : public QObject {
    Q_OBJECT
public:
    explicit WorldIndexBuilder(QString dataFolder, QObject* parent = nullptr);
    ~WorldIndexBuilder() override;

    // Builds anew, keeping the maps of the last complete index whose files are
    // unchanged. Does nothing while a build is running.
    void start();
    // Stops a running build and waits for its thread; its maps are dropped.
    void cancel();

    bool isBuilding() const { return building_; }
    bool hasIndex() const { return hasIndex_; }
    // The last complete index.
    const WorldIndex& index() const { return index_; }
    const QString& dataFolder() const { return dataFolder_; }

signals:
    void started();
    void progress(int done, int total);
    void mapsRead(const QList<mapview::WorldMap>& maps);
    void finished();

private:
    void join();

    const QString dataFolder_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    // Results of a cancelled build may still be queued when the next one
    // starts; they carry the generation they belong to.
    quint64 generation_ = 0;
    bool building_ = false;
    bool hasIndex_ = false;
    WorldIndex index_;
};

} // namespace mapview
