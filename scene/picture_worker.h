#pragma once

#include "scene/picture_cache.h"
#include "scene/task_pool.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mapview {

// Makes pyramids and thumbnails of many map pictures at once, on a pool of
// its own with a thread per core, through a PictureCache. Results come back as
// signals on the thread the worker lives in, one per requested path, in the
// order they are done; an empty pyramid or a null thumbnail means the picture
// could not be decoded. Nothing is delivered after cancel() or destruction.
// Destruction stops what runs at its next band of rows and waits for it: at
// most one band per thread.
class PictureWorker : public QObject {
    Q_OBJECT
public:
    explicit PictureWorker(std::shared_ptr<PictureCache> cache, QObject* parent = nullptr);
    ~PictureWorker() override;

    void requestPyramids(const QStringList& paths);
    void requestThumbnails(const QStringList& paths, QSize fit);
    // Forgets every request made so far.
    void cancel();

    // Waits until no task runs or is queued, up to msecs; false on timeout.
    // Results of tasks that were still running wait in the event queue.
    bool waitForDone(int msecs = -1) { return pool_.waitForDone(msecs); }

    // Requests not yet delivered.
    int pending() const { return pending_; }
    int threadCount() const { return pool_.maxThreadCount(); }

signals:
    void pyramidReady(const QString& path, const QList<QImage>& levels);
    void thumbnailReady(const QString& path, const QImage& thumbnail);
    // The last pending request was delivered.
    void allDelivered();

private slots:
    void deliverResults();

private:
    struct Result {
        quint64 Generation = 0;
        std::function<void(PictureWorker*)> Deliver;
    };
    // Results waiting for this thread.
    struct Mailbox {
        std::mutex Mutex;
        std::deque<Result> Results;
    };

    template <typename Make, typename Deliver>
    void start(const QString& path, Make make, Deliver deliver);

    std::shared_ptr<PictureCache> cache_;
    // Set when the requests of its generation are cancelled; each request
    // holds the flag of the generation it was made in.
    std::shared_ptr<std::atomic<bool>> stop_;
    quint64 generation_ = 0;
    int pending_ = 0;
    std::unique_ptr<Mailbox> mailbox_;
    // Last, so that it is destroyed, and its threads joined, first.
    TaskPool pool_;
};

} // namespace mapview
