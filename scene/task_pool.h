#pragma once

#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mapview {

// A pool of threads whose tasks reach their thread through a lock that
// ThreadSanitizer sees. Qt hands a task to its thread under its own locks,
// invisible in a Qt not built with the sanitizer, and a closure too large for
// std::function's inline storage is then written on one thread and read on
// another in no order the sanitizer knows of. Here Qt's pool is given only a
// pointer, and the task itself passes through a std::mutex. Tasks begin in
// the order they were started; destruction drops those not yet begun and
// waits for those running, so that none outlives its owner.
class TaskPool {
public:
    TaskPool() = default;
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;
    ~TaskPool()
    {
        clear();
        pool_.waitForDone();
    }

    void setMaxThreadCount(int count) { pool_.setMaxThreadCount(count); }
    int maxThreadCount() const { return pool_.maxThreadCount(); }
    void setObjectName(const QString& name) { pool_.setObjectName(name); }

    void start(std::function<void()> task)
    {
        {
            const std::lock_guard lock(queue_->Lock);
            queue_->Tasks.push_back(std::move(task));
        }
        // Each start adds one runner and one task; a runner takes whichever
        // task is first, and finds none when clear() took it.
        pool_.start([queue = queue_.get()] {
            std::function<void()> next;
            {
                const std::lock_guard lock(queue->Lock);
                if (queue->Tasks.empty())
                    return;
                next = std::move(queue->Tasks.front());
                queue->Tasks.pop_front();
            }
            next();
        });
    }

    // Drops the tasks not yet begun; those running go on.
    void clear()
    {
        pool_.clear();
        const std::lock_guard lock(queue_->Lock);
        queue_->Tasks.clear();
    }

    // Waits until no task runs or is queued, up to msecs; false on timeout.
    bool waitForDone(int msecs = -1) { return pool_.waitForDone(msecs); }

private:
    struct Queue {
        std::mutex Lock;
        std::deque<std::function<void()>> Tasks;
    };
    // Declared before the pool, so that it outlives the pool's threads.
    std::unique_ptr<Queue> queue_ = std::make_unique<Queue>();
    QThreadPool pool_;
};

} // namespace mapview
