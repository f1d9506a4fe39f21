#include "ui/memory_warmup.h"

#include "data/big_buffer.h"
#include "scene/map_memory.h"
#include "ui/map_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace mapview {

MemoryWarmup::MemoryWarmup(MapSession& session, QObject* parent, std::size_t mostKeptAhead)
    : QObject(parent), session_(session), mostKeptAhead_(mostKeptAhead), worker_(std::make_unique<QThread>()),
      workerContext_(std::make_unique<QObject>())
{
    connect(&session_, &MapSession::mapShown, this, &MemoryWarmup::mapShown);
    connect(&session_, &MapSession::catalogueChanged, this, &MemoryWarmup::catalogueChanged);
    workerContext_->moveToThread(worker_.get());
    // One thread for the session's life, idle between steps: a thread per
    // step would cost its start each time. Idle priority: it uses only time
    // nothing else wants, and a load the player waits on never waits for it.
    worker_->start(QThread::IdlePriority);
}

MemoryWarmup::~MemoryWarmup()
{
    stop_ = true;
    worker_->quit();
    worker_->wait();
    // A touch stopped half-way: the pieces go back all the same.
    GiveBackOrdinaryMemory(heapPieces_);
}

bool MemoryWarmup::waitForWorker(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (busy_) {
        // The worker reports each step's end here, as the event loop would
        // deliver it; a step that follows is waited for too.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (!busy_)
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

void MemoryWarmup::mapShown()
{
    // A load while the worker is busy is looked at by the next load's check.
    if (busy_)
        return;
    if (!measured_) {
        measured_ = true;
        run(
            [this, folder = session_.dataFolder(), files = session_.catalogue().Files] {
                const LargestMapMemory largest = MeasureLargestMap(folder, files, stopped());
                if (stop_)
                    return;
                largestPicture_ = largest.PictureBytes;
                listBytes_ = std::min(largest.ListBytes, kMostHeapAhead);
                SetKeptBigMemory(std::min(largest.Bytes, mostKeptAhead_));
                FillKeptBigMemory(stopped());
            },
            &MemoryWarmup::warmHeap);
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
        run([this] { FillKeptBigMemory(stopped()); });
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
    if (!heapPieces_.empty())
        run([this] { TouchOrdinaryMemory(heapPieces_, stopped()); }, &MemoryWarmup::giveBackHeap);
}

void MemoryWarmup::giveBackHeap()
{
    GiveBackOrdinaryMemory(heapPieces_);
}

std::function<bool()> MemoryWarmup::stopped() const
{
    return [this] { return stop_.load(std::memory_order_relaxed); };
}

void MemoryWarmup::run(std::function<void()> step, void (MemoryWarmup::*then)())
{
    busy_ = true;
    // The step reads copies and atomics only: the session belongs to this
    // thread. Its end comes back here.
    QMetaObject::invokeMethod(workerContext_.get(), [this, step = std::move(step), then] {
        step();
        QMetaObject::invokeMethod(
            this,
            [this, then] {
                busy_ = false;
                if (then)
                    (this->*then)();
            },
            Qt::QueuedConnection);
    });
}

} // namespace mapview
