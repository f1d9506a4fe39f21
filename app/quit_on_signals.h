#pragma once

#include <QObject>

class QSocketNotifier;

namespace mapview {

// Ends the event loop on SIGTERM, SIGINT and SIGHUP, as closing the main
// window does, so that the windows' destructors stop their work: layout
// children are killed, builds cancelled and joined. Without it those signals
// end the process at once and a running layout child lives on. The handler
// only writes a byte to a pipe; the loop reads it. One at a time.
class QuitOnSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

    // The signal that ended the loop, 0 while none has.
    int received() const { return received_; }

private:
    void readSignal();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    int received_ = 0;
};

} // namespace mapview
