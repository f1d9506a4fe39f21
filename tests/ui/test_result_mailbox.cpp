#include "ui/result_mailbox.h"

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace mapview;

namespace {

// Stands for a window: lets go of its mailbox first thing when destroyed,
// and what posted calls change is its own.
class Receiver : public QObject {
public:
    Receiver() : mailbox(std::make_shared<ResultMailbox<Receiver>>(this)) { }
    ~Receiver() override { mailbox->letGo(); }

    std::shared_ptr<ResultMailbox<Receiver>> mailbox;
    QList<int> results;
};

} // namespace

class TestResultMailbox : public QObject {
    Q_OBJECT

private slots:
    void workersPostWhileTheReceiverGoes();
};

// Workers keep posting while the receiver takes some results and is then
// destroyed: every result that runs, runs on a live receiver in the order
// posted, and once the receiver let go nothing more is taken. Run under
// ThreadSanitizer, a receiver read outside the lock shows as a race with
// the destructor.
void TestResultMailbox::workersPostWhileTheReceiverGoes()
{
    auto* receiver = new Receiver;
    const std::shared_ptr<ResultMailbox<Receiver>> mailbox = receiver->mailbox;
    constexpr int kWorkers = 3;
    std::atomic<int> refused = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([mailbox, w, &refused] {
            for (int n = 0;; ++n) {
                const bool taken = mailbox->post([value = w * 1000000 + n](Receiver& to) { to.results.append(value); });
                if (!taken) {
                    ++refused;
                    return;
                }
                if (n % 64 == 0)
                    std::this_thread::yield();
            }
        });
    }
    QTRY_VERIFY(receiver->results.size() > 1000);
    // Each worker's results came in its order.
    QList<int> last(kWorkers, -1);
    for (int value : std::as_const(receiver->results)) {
        QVERIFY(value > last[value / 1000000]);
        last[value / 1000000] = value;
    }
    delete receiver;
    QVERIFY(!mailbox->isOpen());
    for (std::thread& worker : workers)
        worker.join();
    QCOMPARE(refused.load(), kWorkers);
    // Calls queued before the receiver went are dropped with it.
    QCoreApplication::processEvents();
    QVERIFY(!mailbox->post([](Receiver&) { QFAIL("posted to a receiver that let go"); }));
}

QTEST_GUILESS_MAIN(TestResultMailbox)
#include "test_result_mailbox.moc"
