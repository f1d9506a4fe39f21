#include "data/world_index_builder.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <vector>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace mapview {

struct WorldIndexBuilder::Build {
    std::atomic<bool> Cancelled = false;
    // Set by the thread as its very last step.
    std::atomic<bool> Done = false;
    std::mutex Mutex;
    // Where results go; null once the build is cancelled, and so before the
    // builder is gone. Results are queued only while holding Mutex, so none
    // is ever queued to a builder that is being destroyed.
    WorldIndexBuilder* Receiver = nullptr;
};

namespace {

// Threads of cancelled builds. Joining one on cancel would hold up the
// window until its current step returns; they are joined here once done,
// and all of them, whatever they are doing, at the program's end.
class Reaper {
public:
    static Reaper& instance()
    {
        static Reaper reaper;
        return reaper;
    }

    template <typename Build>
    void adopt(std::thread thread, std::shared_ptr<Build> build)
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(threads_, [](Entry& entry) {
            if (!entry.Done())
                return false;
            entry.Thread.join(); // past its last step: returns at once
            return true;
        });
        threads_.push_back({std::move(thread), [build] { return build->Done.load(); }});
    }

    // A cancelled build stops before its next map, so this waits for one
    // map's files at most. Never detached: a thread left running would go
    // on during the program's teardown.
    void joinAll()
    {
        std::vector<Entry> threads;
        {
            const std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (Entry& entry : threads)
            entry.Thread.join();
    }

    ~Reaper() { joinAll(); }

private:
    struct Entry {
        std::thread Thread;
        std::function<bool()> Done;
    };
    std::mutex mutex_;
    std::vector<Entry> threads_;
};

} // namespace

WorldIndexBuilder::WorldIndexBuilder(QString dataFolder, QObject* parent)
    : QObject(parent), dataFolder_(std::move(dataFolder))
{ }

WorldIndexBuilder::~WorldIndexBuilder()
{
    cancel();
}

void WorldIndexBuilder::joinCancelledBuilds()
{
    Reaper::instance().joinAll();
}

void WorldIndexBuilder::setBeforeStepForTesting(std::function<void(WorldIndexPhase)> beforeStep)
{
    beforeStep_ = std::move(beforeStep);
}

void WorldIndexBuilder::start()
{
    if (building_)
        return;
    cancel(); // a thread that is not joined yet is let go
    building_ = true;
    const quint64 generation = ++generation_;
    build_ = std::make_shared<Build>();
    build_->Receiver = this;

    // The thread owns copies of all it reads and reaches the builder only
    // through Build.
    auto previous = hasIndex_ ? std::make_shared<const WorldIndex>(index_) : nullptr;
    worker_ = std::thread([folder = dataFolder_, previous = std::move(previous), build = build_, generation,
                           beforeStep = beforeStep_]() mutable {
        const auto post = [&build, generation](auto call) {
            const std::lock_guard lock(build->Mutex);
            WorldIndexBuilder* receiver = build->Receiver;
            if (!receiver)
                return;
            QMetaObject::invokeMethod(
                receiver,
                [receiver, generation, build, call = std::move(call)]() mutable {
                    // Taken after the thread let it go: the order Qt's
                    // event queue gives is then plain to ThreadSanitizer,
                    // which cannot see inside Qt.
                    {
                        const std::lock_guard lock(build->Mutex);
                    }
                    if (generation == receiver->generation_ && receiver->building_)
                        call(receiver);
                },
                Qt::QueuedConnection);
        };
        WorldIndexHooks hooks;
        hooks.Cancelled = &build->Cancelled;
        hooks.BeforeStep = std::move(beforeStep);
        hooks.Progress = [&](int done, int total) {
            post([done, total](WorldIndexBuilder* builder) { emit builder->progress(done, total); });
        };
        hooks.Delivered = [&](QList<WorldMap> maps) {
            post([maps = std::move(maps)](WorldIndexBuilder* builder) { emit builder->mapsRead(maps); });
        };
        std::optional<WorldIndex> index = BuildWorldIndex(folder, previous.get(), hooks);
        previous.reset(); // freed here, not while the builder waits for the join
        if (index) {
            // Queued last, after every batch and progress report.
            post([index = std::move(*index)](WorldIndexBuilder* builder) mutable {
                builder->worker_.join(); // this was its last step
                builder->build_.reset();
                builder->index_ = std::move(index);
                builder->hasIndex_ = true;
                builder->building_ = false;
                emit builder->finished();
            });
        }
        build->Done = true;
    });
#ifdef Q_OS_LINUX
    // Named, so that it can be told apart in a debugger and in tests.
    pthread_setname_np(worker_.native_handle(), "world index");
#endif
    // After the thread is set up: a slot may cancel at once.
    emit started();
}

void WorldIndexBuilder::cancel()
{
    building_ = false;
    if (!build_)
        return;
    build_->Cancelled = true;
    {
        const std::lock_guard lock(build_->Mutex);
        build_->Receiver = nullptr;
    }
    if (worker_.joinable())
        Reaper::instance().adopt(std::move(worker_), build_);
    build_.reset();
}

void WorldIndexBuilder::watch(QObject* watcher)
{
    if (!watcher || watchers_.contains(watcher))
        return;
    watchers_.append(watcher);
    connect(watcher, &QObject::destroyed, this, [this, watcher] { letGo(watcher); });
}

void WorldIndexBuilder::letGo(QObject* watcher)
{
    if (!watchers_.removeOne(watcher))
        return;
    disconnect(watcher, &QObject::destroyed, this, nullptr);
    if (watchers_.isEmpty())
        cancel();
}

} // namespace mapview
