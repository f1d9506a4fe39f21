#include "data/world_index_builder.h"

#include <QMetaObject>

#ifdef Q_OS_LINUX
#include <pthread.h>
#endif

namespace mapview {

WorldIndexBuilder::WorldIndexBuilder(QString dataFolder, QObject* parent)
    : QObject(parent), dataFolder_(std::move(dataFolder))
{ }

WorldIndexBuilder::~WorldIndexBuilder()
{
    cancel();
}

void WorldIndexBuilder::start()
{
    if (building_)
        return;
    join(); // a finished build's thread may not have returned yet
    building_ = true;
    const quint64 generation = ++generation_;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    emit started();

    // The thread owns copies of all it reads; it talks back only through
    // queued calls, which are dropped with the builder if it goes first.
    auto previous = hasIndex_ ? std::make_shared<const WorldIndex>(index_) : nullptr;
    worker_ = std::thread([this, folder = dataFolder_, previous, cancelled = cancelled_, generation] {
        const auto post = [&](auto call) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, call = std::move(call)]() mutable {
                    if (generation == generation_ && building_)
                        call();
                },
                Qt::QueuedConnection);
        };
        WorldIndexHooks hooks;
        hooks.Cancelled = cancelled.get();
        hooks.Progress = [&](int done, int total) { post([this, done, total] { emit progress(done, total); }); };
        hooks.Delivered = [&](QList<WorldMap> maps) { post([this, maps = std::move(maps)] { emit mapsRead(maps); }); };
        std::optional<WorldIndex> index = BuildWorldIndex(folder, previous.get(), hooks);
        if (!index)
            return;
        // Queued last, after every batch and progress report.
        post([this, index = std::move(*index)]() mutable {
            join(); // this was its last step: no thread outlives a build
            index_ = std::move(index);
            hasIndex_ = true;
            building_ = false;
            emit finished();
        });
    });
#ifdef Q_OS_LINUX
    // Named, so that it can be told apart in a debugger and in tests.
    pthread_setname_np(worker_.native_handle(), "world index");
#endif
}

void WorldIndexBuilder::cancel()
{
    if (cancelled_)
        cancelled_->store(true);
    join();
    building_ = false;
}

void WorldIndexBuilder::join()
{
    if (worker_.joinable())
        worker_.join();
}

} // namespace mapview
