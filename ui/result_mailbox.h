#pragma once

#include <QMetaObject>

#include <mutex>

namespace mapview {

// Where worker threads hand results to a QObject living on another thread.
// Shared by the receiver and its workers; the receiver lets go of it first
// thing in its destructor. The receiver is read only under the lock that
// letting go takes, so no worker ever holds a pointer to a receiver being
// destroyed; a call posted before that is queued to the receiver, and Qt
// drops it with the receiver.
template <typename Receiver>
class ResultMailbox {
public:
    explicit ResultMailbox(Receiver* receiver) : receiver_(receiver) { }

    // On the receiver's thread, before anything a posted call uses goes.
    void letGo()
    {
        const std::lock_guard hold(lock_);
        receiver_ = nullptr;
    }

    // False once the receiver let go: a worker's cue to stop.
    bool isOpen() const
    {
        const std::lock_guard hold(lock_);
        return receiver_ != nullptr;
    }

    // Runs call(Receiver&) on the receiver's thread, unless it is gone by
    // then. False, and nothing queued, once the receiver let go.
    template <typename F>
    bool post(F call)
    {
        const std::lock_guard hold(lock_);
        Receiver* receiver = receiver_;
        if (!receiver)
            return false;
        QMetaObject::invokeMethod(
            receiver,
            [this, receiver, call = std::move(call)]() mutable {
                // Taken after the worker let go of it: the order Qt's event
                // queue gives is then plain to ThreadSanitizer, which cannot
                // see inside Qt. The mailbox outlives the receiver's calls:
                // the receiver holds it.
                {
                    const std::lock_guard order(lock_);
                }
                call(*receiver);
            },
            Qt::QueuedConnection);
        return true;
    }

private:
    mutable std::mutex lock_;
    Receiver* receiver_;
};

} // namespace mapview
