#include "scene/picture_worker.h"

#include <QThread>

namespace mapview {

PictureWorker::PictureWorker(std::shared_ptr<PictureCache> cache, QObject* parent)
    : QObject(parent), cache_(std::move(cache)), stop_(std::make_shared<std::atomic<bool>>(false)),
      mailbox_(std::make_unique<Mailbox>())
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
    const std::lock_guard lock(mailbox_->Mutex);
    mailbox_->Results.clear();
}

template <typename Make, typename Deliver>
void PictureWorker::start(const QString& path, Make make, Deliver deliver)
{
    ++pending_;
    // Results come back through the mailbox's lock, which the thread
    // sanitizer sees, and not through the event queue's, which it does not:
    // Qt is not built with it. The pool hands the job over likewise. The
    // mailbox outlives every job, since the destructor waits for them.
    pool_.start([this, mailbox = mailbox_.get(), cache = cache_, stop = stop_, generation = generation_, path, make,
                 deliver] {
        if (stop->load())
            return;
        auto result = make(*cache, path, stop.get());
        if (stop->load())
            return;
        {
            const std::lock_guard lock(mailbox->Mutex);
            mailbox->Results.push_back({generation, [path, deliver, result = std::move(result)](PictureWorker* worker) {
                                            deliver(worker, path, result);
                                        }});
        }
        // By name, so that nothing of ours is handed over with the call.
        QMetaObject::invokeMethod(this, "deliverResults", Qt::QueuedConnection);
    });
}

void PictureWorker::deliverResults()
{
    std::deque<Result> results;
    {
        const std::lock_guard lock(mailbox_->Mutex);
        results.swap(mailbox_->Results);
    }
    for (const Result& result : results) {
        // A cancel since may have come from a slot of an earlier result.
        if (result.Generation != generation_)
            continue;
        --pending_;
        result.Deliver(this);
        if (pending_ == 0)
            emit allDelivered();
    }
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
