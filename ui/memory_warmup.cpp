#include "ui/memory_warmup.h"

#include "data/big_buffer.h"
#include "scene/map_memory.h"
#include "ui/map_session.h"

#include <QCoreApplication>
#include <QThread>

namespace mapview {

MemoryWarmup::MemoryWarmup(MapSession& session, QObject* parent) : QObject(parent), session_(session)
{
    connect(&session_, &MapSession::mapShown, this, &MemoryWarmup::mapShown);
    connect(&session_, &MapSession::catalogueChanged, this, &MemoryWarmup::catalogueChanged);
}

MemoryWarmup::~MemoryWarmup()
{
    stop_ = true;
    if (worker_)
        worker_->wait();
    GiveBackOrdinaryMemory(heapPieces_);
}

bool MemoryWarmup::waitForWorker(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (worker_) {
        if (!worker_->wait(deadline))
            return false;
        // What the worker's end starts runs here, as the event loop would
        // run it; a step it starts is waited for too.
        const QThread* ended = worker_.get();
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (worker_.get() == ended)
            return true;
    }
    return true;
}

void MemoryWarmup::mapShown()
{
    // A load while the worker runs is looked at by the next load's check.
    if (worker_ && worker_->isRunning())
        return;
    if (!measured_) {
        measured_ = true;
        startWorker([this, folder = session_.dataFolder(), files = session_.catalogue().Files] {
            const LargestMapMemory largest = MeasureLargestMap(folder, files, stopped());
            if (stop_)
                return;
            largestPicture_ = largest.PictureBytes;
            listBytes_ = largest.ListBytes;
            SetKeptBigMemory(largest.Bytes);
            FillKeptBigMemory(stopped());
        });
        connect(worker_.get(), &QThread::finished, this, &MemoryWarmup::warmHeap);
        return;
    }
    const qint64 largest = largestPicture_;
    if (reached_ || largest < 0)
        return;
    if (session_.shownMap().Picture.sizeInBytes() >= largest) {
        reached_ = true;
        return;
    }
    if (KeptBigMemory() < KeptBigMemoryBudget())
        startWorker([this] { FillKeptBigMemory(stopped()); });
}

void MemoryWarmup::catalogueChanged()
{
    // The largest map may have come or gone: measured again at the next load.
    measured_ = false;
    reached_ = false;
}

void MemoryWarmup::warmHeap()
{
    // malloc gives each thread a heap of its own: the memory is taken from
    // this thread's, where the lists are made, and touched on the worker.
    // Twice what the lists take, since whatever this thread keeps from now
    // on (a window opened, a cache filled) is cut from the same memory first.
    const std::size_t bytes = listBytes_.exchange(0);
    if (bytes == 0 || stop_ || !heapPieces_.empty())
        return;
    heapPieces_ = TakeOrdinaryMemory(2 * bytes);
    if (heapPieces_.empty())
        return;
    startWorker([this] { TouchOrdinaryMemory(heapPieces_, stopped()); });
    connect(worker_.get(), &QThread::finished, this, [this] { GiveBackOrdinaryMemory(heapPieces_); });
}

std::function<bool()> MemoryWarmup::stopped() const
{
    return [this] { return stop_.load(std::memory_order_relaxed); };
}

void MemoryWarmup::startWorker(std::function<void()> work)
{
    if (worker_)
        worker_->wait();
    // The work reads copies and atomics only: the session belongs to the
    // player's thread.
    worker_.reset(QThread::create(std::move(work)));
    // Idle priority: the worker uses only time nothing else wants, and a load
    // the player waits on never waits for it.
    worker_->start(QThread::IdlePriority);
}

} // namespace mapview
