#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace mapview {

class MapSession;

// Keeps memory ready for the session folder's largest map, so that the first
// time a player opens a larger map than any before it shows about as quickly
// as the next time (data/big_buffer.h says what fresh memory costs).
//
// After the first map shown from a folder listing, a worker thread at idle
// priority measures the largest map and touches as much memory ahead as
// showing it takes, kept for the big blocks to come; then, in the heap of
// the thread the session runs on, as much of malloc's memory as the map's
// lists take. Loads of smaller maps may take some of the kept memory; after
// such a load the worker touches again what they took. Once a map as large as the largest has been shown, its memory is in
// use and is kept from load to load: nothing more is touched until the
// folder's list changes.
class MemoryWarmup : public QObject {
    Q_OBJECT
public:
    // Memory touched ahead is bounded: a folder whose largest picture is
    // hundreds of megabytes must not make the viewer hold that much for a map
    // the player may never open. Beyond the bound, the first load of such a
    // map pays for its memory as before.
    static constexpr std::size_t kMostKeptAhead = std::size_t(64) << 20;
    static constexpr std::size_t kMostHeapAhead = std::size_t(16) << 20;

    explicit MemoryWarmup(MapSession& session, QObject* parent = nullptr, std::size_t mostKeptAhead = kMostKeptAhead);
    // Stops the worker between two steps and waits for it to end.
    ~MemoryWarmup() override;

    // Waits at most ms for the worker's steps, delivering their ends; true
    // when it is idle.
    bool waitForWorker(int ms);

private:
    void mapShown();
    void catalogueChanged();
    void warmHeap();
    void giveBackHeap();
    std::function<bool()> stopped() const;
    // Runs step on the worker, then `then` on this thread.
    void run(std::function<void()> step, void (MemoryWarmup::*then)() = nullptr);

    MapSession& session_;
    const std::size_t mostKeptAhead_;
    std::unique_ptr<QThread> worker_;
    // Lives in the worker, so that the steps run there.
    std::unique_ptr<QObject> workerContext_;
    bool busy_ = false;
    std::atomic<bool> stop_{false};
    // The largest picture's bytes, once measured; -1 before.
    std::atomic<qint64> largestPicture_{-1};
    // Ordinary memory the largest map's lists take, for this thread to warm
    // once the worker has measured it.
    std::atomic<std::size_t> listBytes_{0};
    // Heap memory the worker touches; this thread's own between the steps.
    std::vector<void*> heapPieces_;
    bool measured_ = false;
    bool reached_ = false;
};

} // namespace mapview
