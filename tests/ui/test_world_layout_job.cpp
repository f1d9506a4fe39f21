/*
 * Drives a WorldLayoutJob through QtTest and judges it by its finished signal, its busy flag and
 * the id of its child process. Small graphs go in through layOut, while folder-based requests go
 * through layOutWholeWorld with a layout program and, in one case, a disk cache. A request returns
 * at once, so the tests spin the event loop until the job is idle, a signal has arrived or a
 * process has gone. A signal spy collects the results, and their tickets tie each one to the
 * request that caused it.
 */
#include "data/world_graph.h"
#include "data/world_index.h"
#include "graph/layout_cache.h"
#include "tests/support/process_census.h"
#include "tests/support/test_world.h"
#include "ui/world_layout_job.h"

#include <QDir>
#include <QFile>
#include <QLineF>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// 1 -> 2 -> 3 and 3 -> 1, each with a picture.
void WriteRing(const TestWorld& world)
{
    world.addMap(1,
                 {.Picture = GradientPicture(30, 20),
                  .Title = QStringLiteral("Деревня"),
                  .Exits = QList<ExitEntry>{Exit(1, 1, 2)}});
    world.addMap(2,
                 {.Picture = GradientPicture(30, 20),
                  .Title = QStringLiteral("Поле"),
                  .Exits = QList<ExitEntry>{Exit(1, 1, 3)}});
    world.addMap(3,
                 {.Picture = GradientPicture(30, 20),
                  .Title = QStringLiteral("Замок"),
                  .Exits = QList<ExitEntry>{Exit(1, 1, 1)}});
}

std::shared_ptr<const WorldGraph> GraphOf(const QString& folder)
{
    const std::optional<WorldIndex> index = BuildWorldIndex(folder);
    return std::make_shared<const WorldGraph>(BuildWorldGraph(*index));
}

// Builds a path of n nodes and n - 1 edges in memory, with no world folder: Chain(3) has maps 1,
// 2, 3 and edges 1-2, 2-3. The node count therefore tells which request a result belongs to. The
// graph stays mutable until finish() has run, and is handed out as const after that.
std::shared_ptr<const WorldGraph> Chain(int n)
{
    auto graph = std::make_shared<WorldGraph>();
    for (int i = 1; i <= n; ++i)
        graph->Nodes.append({.Map = MapNumber(i), .Label = QStringLiteral("(%1)").arg(i)});
    for (int i = 1; i < n; ++i)
        graph->Edges.append({.A = MapNumber(i), .B = MapNumber(i + 1), .Forward = {}, .Backward = {}});
    graph->finish();
    return graph;
}

// Gives the tickets in order of arrival, so comparing the whole list catches a missing, extra or
// misordered result at once.
QList<quint64> Tickets(const QSignalSpy& spy)
{
    QList<quint64> tickets;
    for (const QList<QVariant>& call : spy)
        tickets.append(call.first().value<WorldLayoutJob::Result>().Ticket);
    return tickets;
}

// The spy must hold at least one signal, so callers wait for one first.
WorldLayoutJob::Result Last(const QSignalSpy& spy)
{
    return spy.last().first().value<WorldLayoutJob::Result>();
}

// A program that never answers stands for a layout that runs long.
QString SlowProgram(const QTemporaryDir& folder)
{
    // An empty path is returned when the script can't be written. With exec, the shell is replaced
    // by sleep under the same process id, so killing that id ends the sleep itself and leaves no
    // grandchild behind. The owner needs read permission as well as execute, because the shell has
    // to read the script.
    const QString slow = folder.filePath(QStringLiteral("slow-layout"));
    QFile file(slow);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexec sleep 600\n") < 0)
        return {};
    file.close();
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::ExeOwner);
    return slow;
}

} // namespace

class WorldLayoutJobTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this before the other slots, so world_ is filled by the time they use it. Each
    // _data slot supplies the rows for the test of the same name.
    void initTestCase();
    void onlyTheNewestRequestIsDelivered_data();
    void onlyTheNewestRequestIsDelivered();
    void wholeWorldIsKeptAndLaidOutAgainWhenItChanges();
    void cancelledOrDestroyedChildIsGone_data();
    void cancelledOrDestroyedChildIsGone();

private:
    std::unique_ptr<TestWorld> world_;
};

void WorldLayoutJobTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteRing(*world_);
}

void WorldLayoutJobTest::onlyTheNewestRequestIsDelivered_data()
{
    // Requests made in a row before the event loop runs; cancelled after the
    // one at cancelAfter (-1: none).
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("cancelAfter");
    QTest::newRow("one") << 1 << -1;
    QTest::newRow("three in a row: the running one's and the replaced one's are dropped") << 3 << -1;
    QTest::newRow("cancelled, then asked again") << 2 << 0;
}

void WorldLayoutJobTest::onlyTheNewestRequestIsDelivered()
{
    QFETCH(int, requests);
    QFETCH(int, cancelAfter);
    WorldLayoutJob job;
    QSignalSpy spy(&job, &WorldLayoutJob::finished);
    QSignalSpy busy(&job, &WorldLayoutJob::busyChanged);
    quint64 last = 0;
    for (int i = 0; i < requests; ++i) {
        GraphDrawing drawing;
        // Each request gets a chain one node longer than the one before. Three requests ask for 3,
        // 4 and 5 nodes, so the delivered layout must have 3 + 3 - 1 = 5; in the cancelled row the
        // survivor has 4.
        last = job.layOut(Chain(3 + i), drawing);
        if (i == cancelAfter)
            job.cancel();
    }
    QVERIFY(job.isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!job.isBusy(), 10000);
    QCOMPARE(Tickets(spy), QList<quint64>{last});
    const WorldLayoutJob::Result result = Last(spy);
    QVERIFY(result.Layout);
    QCOMPARE(result.Layout->Nodes.size(), 3 + requests - 1);
    QVERIFY(!result.FromCache);
    QCOMPARE(busy.last().first().toBool(), false);

    // Another request's result comes after any stray copy of the first.
    const quint64 next = job.layOut(Chain(2), GraphDrawing());
    QTRY_VERIFY_WITH_TIMEOUT(!job.isBusy(), 10000);
    QCOMPARE(Tickets(spy), (QList<quint64>{last, next}));
}

void WorldLayoutJobTest::wholeWorldIsKeptAndLaidOutAgainWhenItChanges()
{
    // A folder of its own keeps the entry count below down to what this test stores.
    QTemporaryDir cacheFolder;
    auto cache = std::make_shared<LayoutCache>(std::make_shared<DiskCache>(cacheFolder.path()));
    WorldLayoutJob job;
    job.setLayoutProgram(QStringLiteral(MAPVIEWER_PROGRAM));
    job.setCache(cache);
    QSignalSpy spy(&job, &WorldLayoutJob::finished);
    // Clearing the spy makes the wait end on this request's signal and not an earlier one. A
    // timeout gives an empty Result, so the caller's check of Layout fails instead of Last reading
    // an empty spy.
    const auto wholeWorld = [&](std::shared_ptr<const WorldGraph> graph) {
        spy.clear();
        job.layOutWholeWorld(world_->maps(), graph);
        if (!QTest::qWaitFor([&] { return !spy.isEmpty(); }, 20000))
            return WorldLayoutJob::Result();
        return Last(spy);
    };
    const std::shared_ptr<const WorldGraph> graph = GraphOf(world_->maps());

    // First time: the child lays it out, and the layout is kept.
    const WorldLayoutJob::Result first = wholeWorld(graph);
    QVERIFY2(first.Layout, qPrintable(first.Error));
    QVERIFY(!first.FromCache);
    QCOMPARE(first.Layout->Nodes.size(), 3);
    QCOMPARE(first.Layout->Edges.size(), 3);
    // The child is already gone by the time its result has been handled.
    QCOMPARE(job.childProcessId(), 0);

    // Unchanged: read back, the same places.
    const WorldLayoutJob::Result again = wholeWorld(graph);
    QVERIFY(again.Layout && again.FromCache);
    for (qsizetype i = 0; i < 3; ++i)
        QVERIFY(QLineF(again.Layout->Nodes[i].Centre, first.Layout->Nodes[i].Centre).length() < 0.01);

    // The world changed (here, a map's title): laid out again.
    auto renamed = std::make_shared<WorldGraph>(*graph);
    renamed->Nodes[0].Label = QStringLiteral("Город(1)");
    const WorldLayoutJob::Result changed = wholeWorld(renamed);
    QVERIFY(changed.Layout && !changed.FromCache);
    QVERIFY(wholeWorld(renamed).FromCache);

    // A damaged entry: laid out again, and whole after.
    const QStringList entries = QDir(cacheFolder.path()).entryList(QDir::Files);
    // Two versions of the world have been stored by now, yet one file remains: the newer layout
    // took the place of the older.
    QCOMPARE(entries.size(), 1);
    QFile entry(cacheFolder.filePath(entries.first()));
    QVERIFY(entry.open(QIODevice::ReadWrite));
    // Half the file is cut off, so the entry still exists and can be opened but is incomplete.
    QVERIFY(entry.resize(entry.size() / 2));
    entry.close();
    const WorldLayoutJob::Result repaired = wholeWorld(renamed);
    QVERIFY(repaired.Layout && !repaired.FromCache);
    QVERIFY(wholeWorld(renamed).FromCache);
}

void WorldLayoutJobTest::cancelledOrDestroyedChildIsGone_data()
{
    QTest::addColumn<bool>("destroy");
    QTest::newRow("cancelled") << false;
    QTest::newRow("destroyed") << true;
}

void WorldLayoutJobTest::cancelledOrDestroyedChildIsGone()
{
    QFETCH(bool, destroy);
    QTemporaryDir folder;
    auto job = std::make_unique<WorldLayoutJob>();
    job->setLayoutProgram(SlowProgram(folder));
    QSignalSpy spy(job.get(), &WorldLayoutJob::finished);
    job->layOutWholeWorld(world_->maps(), GraphOf(world_->maps()));
    // The child's id may not be there when the request returns, so it is waited for. It is copied
    // before the job is cancelled or destroyed, since the job can't supply it afterwards.
    QTRY_VERIFY(job->childProcessId() != 0);
    const qint64 pid = job->childProcessId();
    if (destroy) {
        job.reset();
    } else {
        job->cancel();
        // Checked without running the event loop: cancel() itself must clear the id and the busy
        // state.
        QCOMPARE(job->childProcessId(), 0);
        QVERIFY(!job->isBusy());
    }
    // Killed and reaped; a zombie left unreaped is still our child.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(pid) && !ChildrenOfThisProcess().contains(pid), 5000);
    // The pointer is empty after reset(), so the destroyed row ends here.
    if (job) {
        // Nothing came of it: the next request's result is the only one.
        const quint64 next = job->layOut(Chain(2), GraphDrawing());
        QTRY_VERIFY_WITH_TIMEOUT(!job->isBusy(), 10000);
        QCOMPARE(Tickets(spy), QList<quint64>{next});
    }
}

QTEST_GUILESS_MAIN(WorldLayoutJobTest)
#include "test_world_layout_job.moc"
