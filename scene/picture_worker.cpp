#include "scene/picture_worker.h"

#include <QThread>

namespace mapview {

PictureWorker::PictureWorker(std::shared_ptr<PictureCache> cache, QObject* parent)
    : QObject(parent), cache_(std::move(cache)), stop_(std::make_shared<std::atomic<bool>>(false))
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

PictureWorker::~PictureWorker()
{
    cancel();
    pool_.waitForDone();
}

void PictureWorker::cancel()
{
    stop_->store(true);
    stop_ = std::make_shared<std::atomic<bool>>(false);
    ++generation_;
    pending_ = 0;
    pool_.clear();
}

template <typename Make, typename Deliver>
void PictureWorker::start(const QString& path, Make make, Deliver deliver)
{
    ++pending_;
    // The task holds the cache and its stop flag itself, and this object only
    // to post to: the destructor waits for every task before this is gone,
    // and the posted call is dropped with it.
    pool_.start([this, cache = cache_, stop = stop_, generation = generation_, path, make, deliver] {
        if (stop->load())
            return;
        auto result = make(*cache, path, stop.get());
        if (stop->load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, path, deliver, result = std::move(result)] {
                if (generation != generation_)
                    return;
                --pending_;
                deliver(this, path, result);
                if (pending_ == 0)
                    emit allDelivered();
            },
            Qt::QueuedConnection);
    });
}

void PictureWorker::requestPyramids(const QStringList& paths)
{
    for (const QString& path : paths) {
        start(
            path,
            [](PictureCache& cache, const QString& p, const std::atomic<bool>* stop) { return cache.pyramid(p, stop); },
            [](PictureWorker* worker, const QString& p, const QList<QImage>& levels) {
                emit worker->pyramidReady(p, levels);
            });
    }
}

void PictureWorker::requestThumbnails(const QStringList& paths, QSize fit)
{
    for (const QString& path : paths) {
        start(
            path,
            [fit](PictureCache& cache, const QString& p, const std::atomic<bool>* stop) {
                return cache.thumbnail(p, fit, stop);
            },
            [](PictureWorker* worker, const QString& p, const QImage& thumbnail) {
                emit worker->thumbnailReady(p, thumbnail);
            });
    }
}

} // namespace mapview
