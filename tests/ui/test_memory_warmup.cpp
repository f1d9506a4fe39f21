#include "data/big_buffer.h"
#include "scene/big_image.h"
#include "ui/map_session.h"
#include "ui/memory_warmup.h"
#include "tests/support/test_world.h"

#include <QTest>

using namespace mapview;

namespace {

void AddMap(const TestWorld& world, MapNumber n, QSize size)
{
    TestMap map;
    map.Picture = GradientPicture(size.width(), size.height());
    map.Monsters = QList<MonsterEntry>{Monster(1, 10, 10)};
    world.addMap(n, map);
}

} // namespace

class TestMemoryWarmup : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { SetKeptBigMemory(0); }
    void memoryIsReadyForTheLargestMapBeforeItIsShown();
    void nothingIsTouchedForAFolderWithoutPictures();
    void memoryTouchedAheadIsBounded();
};

void TestMemoryWarmup::memoryIsReadyForTheLargestMapBeforeItIsShown()
{
    TestWorld world;
    AddMap(world, 1, QSize(100, 80));
    AddMap(world, 2, QSize(1200, 1000)); // 4.8 MB of pixels
    MapSession session(world.maps());
    MemoryWarmup warmup(session);
    QCOMPARE(KeptBigMemoryBudget(), 0U); // nothing before a map is shown

    session.showMap(1);
    QVERIFY(warmup.waitForWorker(10000));
    // The picture, the record buffer (a small file: no big block) and the
    // whole-map rendering, each in whole huge pages.
    const std::size_t budget = KeptBigMemoryBudget();
    QCOMPARE(budget, 2 * BigBlockCapacity(1200 * 1000 * 4));
    QCOMPARE(KeptBigMemory(), budget);

    // The largest map's picture is cut from that memory.
    session.showMap(2);
    QVERIFY(IsBigImage(session.shownMap().Picture));
    QCOMPARE(KeptBigMemory(), budget - BigBlockCapacity(1200 * 1000 * 4));
    // Its picture, let go when a smaller map is shown, is kept for the next.
    session.showMap(1);
    QVERIFY(warmup.waitForWorker(10000));
    QCOMPARE(KeptBigMemory(), budget);

    // A larger map comes with a patch: measured again at the next load.
    AddMap(world, 3, QSize(2000, 1500));
    session.refreshCatalogue();
    session.showMap(2);
    QVERIFY(warmup.waitForWorker(10000));
    QCOMPARE(KeptBigMemoryBudget(), 2 * BigBlockCapacity(2000 * 1500 * 4));
    QCOMPARE(KeptBigMemory(), KeptBigMemoryBudget());
}

void TestMemoryWarmup::nothingIsTouchedForAFolderWithoutPictures()
{
    TestWorld world;
    TestMap titleOnly;
    titleOnly.Title = QStringLiteral("Пусто");
    world.addMap(4, titleOnly);
    MapSession session(world.maps());
    MemoryWarmup warmup(session);
    session.showMap(4);
    QVERIFY(warmup.waitForWorker(10000));
    QCOMPARE(KeptBigMemoryBudget(), 0U);
    QCOMPARE(KeptBigMemory(), 0U);
}

void TestMemoryWarmup::memoryTouchedAheadIsBounded()
{
    TestWorld world;
    AddMap(world, 1, QSize(100, 80));
    AddMap(world, 2, QSize(1200, 1000));
    MapSession session(world.maps());
    // A bound below what the largest map takes, as a huge picture would be.
    constexpr std::size_t bound = std::size_t(4) << 20;
    MemoryWarmup warmup(session, nullptr, bound);
    session.showMap(1);
    QVERIFY(warmup.waitForWorker(10000));
    QCOMPARE(KeptBigMemoryBudget(), bound);
    QCOMPARE(KeptBigMemory(), bound);
    // The map still loads whole, partly in memory of its own.
    session.showMap(2);
    QCOMPARE(session.shownMap().Picture.size(), QSize(1200, 1000));
}

QTEST_MAIN(TestMemoryWarmup)
#include "test_memory_warmup.moc"
