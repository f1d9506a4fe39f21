#include "ui/memory_warmup.h"

#include "data/big_buffer.h"
#include "scene/map_memory.h"
#include "ui/map_session.h"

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
}

bool MemoryWarmup::waitForWorker(int ms)
{
    return !worker_ || worker_->wait(QDeadlineTimer(ms));
}

void MemoryWarmup::mapShown()
{
    // A load while the worker runs is looked at by the next load's check.
    if (worker_ && worker_->isRunning())
        return;
    if (!measured_) {
        measured_ = true;
        startWorker(true);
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
        startWorker(false);
}

void MemoryWarmup::catalogueChanged()
{
    // The largest map may have come or gone: measured again at the next load.
    measured_ = false;
    reached_ = false;
}

void MemoryWarmup::warmHeap()
{
    // malloc's memory is per thread: the lists are made on this one. Twice
    // what they take: whatever this thread keeps from now on (a window
    // opened, a cache filled) is cut from the same free memory first.
    if (const std::size_t bytes = listBytes_.exchange(0); bytes > 0)
        WarmOrdinaryMemory(2 * bytes);
}

void MemoryWarmup::startWorker(bool measure)
{
    if (worker_)
        worker_->wait();
    auto stopped = [this] { return stop_.load(std::memory_order_relaxed); };
    // Copies: the worker must not read the session, which the player's
    // thread changes.
    worker_.reset(QThread::create(
        [this, stopped, measure, folder = session_.dataFolder(), files = session_.catalogue().Files] {
            if (measure) {
                const LargestMapMemory largest = MeasureLargestMap(folder, files, stopped);
                if (stopped())
                    return;
                largestPicture_ = largest.PictureBytes;
                listBytes_ = largest.ListBytes;
                SetKeptBigMemory(largest.Bytes);
            }
            FillKeptBigMemory(stopped);
        }));
    if (measure)
        connect(worker_.get(), &QThread::finished, this, &MemoryWarmup::warmHeap);
    // Idle priority: the worker uses only time nothing else wants, and a load
    // the player waits on never waits for it.
    worker_->start(QThread::IdlePriority);
}

} // namespace mapview
