#include "data/bitmap_layout.h"
#include "data/world_index.h"
#include "data/stamp_digest.h"
#include "data/world_index_builder.h"
#include "data/world_index_bytes.h"
#include "scene/map_picture.h"
#include "tests/data/data_test_support.h"
#include "tests/support/test_world.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <sys/stat.h>

using namespace mapview;

static_assert(kMaxMapPictureFileBytes == kLargestMapPictureFile,
              "the index and the loader must refuse the same picture files");

namespace {

QString Describe(const std::optional<QSize>& size)
{
    return size ? QStringLiteral("%1x%2").arg(size->width()).arg(size->height()) : QStringLiteral("none");
}

// The figures of one catalogue line, as the atlas shows them.
QString Figures(const WorldMap& m)
{
    return QStringLiteral("%1 [%2] size %3 monsters %4/%5 exp %6 guards %7 hidden %8/%9 exits %10/%11 entrances %12")
        .arg(m.Number)
        .arg(m.CatalogueLine, Describe(m.PictureSize))
        .arg(m.StoredMonsters)
        .arg(m.ReadMonsters)
        .arg(m.Experience)
        .arg(m.Guards)
        .arg(m.StoredHiddenObjects)
        .arg(m.ReadHiddenObjects)
        .arg(m.StoredExits)
        .arg(m.Exits.size())
        .arg(m.Entrances);
}

QStringList AllFigures(const WorldIndex& index)
{
    QStringList lines;
    for (const WorldMap& map : index.Maps)
        lines.append(Figures(map));
    return lines;
}

// How a build is handed the index before it: as it is, or as a later run
// has it, read back from its bytes and checked against one listing's stamps.
enum class Previous { AsBuilt, ThroughBytes };

WorldIndex Build(const QString& folder, const WorldIndex* previous = nullptr, Previous as = Previous::AsBuilt)
{
    std::optional<WorldIndex> kept;
    FolderStamps stamps;
    WorldIndexHooks hooks;
    if (previous && as == Previous::ThroughBytes) {
        kept = WorldIndexFromBytes(WorldIndexBytes(*previous));
        if (!kept)
            qFatal("an index did not read back from its bytes");
        previous = &*kept;
        StampDigest().addFolder(folder, &stamps);
        hooks.Stamps = &stamps;
    }
    std::optional<WorldIndex> index = BuildWorldIndex(folder, previous, hooks);
    if (!index)
        qFatal("the build was not cancelled, yet gave no index");
    return *index;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QVERIFY(WriteFileBytes(path, bytes));
}

// Threads of the index builder still alive; they carry a name of their own.
int IndexThreads()
{
    int count = 0;
    for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "world index")
            ++count;
    }
    return count;
}

} // namespace

class WorldIndexTest : public QObject {
    Q_OBJECT

private slots:
    void figuresOfASmallWorld();
    void catalogueLinesAndUnlistedMaps();
    void pictureSizeAgreesWithTheLoadersCheck_data();
    void pictureSizeAgreesWithTheLoadersCheck();
    void rebuildReadsOnlyChangedMaps_data();
    void rebuildReadsOnlyChangedMaps();
    void indexBytesReadBackOrNotAtAll();
    void cancelledBuildGivesNothing();
    void builderDeliversMapsInCatalogueOrder();
    void destroyingTheBuilderStopsItsThread();
    void cancelReturnsWhileTheThreadIsHeld_data();
    void cancelReturnsWhileTheThreadIsHeld();
    void buildStopsWhenTheLastWatcherLetsGo();
};

void WorldIndexTest::figuresOfASmallWorld()
{
    TestWorld world;
    // Map 1: experience beyond 16 bits, guard flags 1, 2 and 1, an exit to
    // itself, two exits to map 3.
    world.addMap(1,
                 {.Picture = GradientPicture(200, 150),
                  .Title = QStringLiteral("Деревня"),
                  .HiddenObjects = QList<HiddenObject>{{1, 2}, {3, 4}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 32767, 1), Monster(1, 2, 2, 32767, 2),
                                                  Monster(2, 3, 3, -5, 1)},
                  .Exits = QList<ExitEntry>{Exit(1, 1, 2), Exit(2, 2, 3), Exit(3, 3, 1), Exit(4, 4, 3)}});
    world.addMap(2,
                 {.Picture = GradientPicture(40, 30),
                  .Variant = BitmapVariant::Rgb24TopDown,
                  .Title = QStringLiteral("Замок"),
                  .Exits = QList<ExitEntry>{Exit(5, 5, 1)}});
    // Stored counts that promise more, or less, than the files hold.
    Write(MapFilePath(world.maps(), 2, MapFile::Monsters), MonsterFileBytes({Monster(0, 1, 1, 7, 1)}, 5));
    Write(MapFilePath(world.maps(), 2, MapFile::HiddenObjects), HiddenObjectFileBytes({{1, 1}}, -1));
    // Map 3: a picture cut inside its pixels, no title, and a pipe where its
    // monsters would be: the build must neither read garbage nor wait.
    world.addMap(3, {.Picture = GradientPicture(10, 10)});
    QFile picture(MapFilePath(world.maps(), 3, MapFile::Picture));
    QVERIFY(picture.resize(picture.size() - 1));
    QCOMPARE(::mkfifo(QFile::encodeName(MapFilePath(world.maps(), 3, MapFile::Monsters)).constData(), 0600), 0);
    // Map 4: paletted, nothing else.
    world.addMap(4, {.Picture = GradientPicture(7, 3), .Variant = BitmapVariant::Paletted8});

    const WorldIndex index = Build(world.maps());
    QCOMPARE(AllFigures(index),
             (QStringList{
                 "1 [Деревня(1)] size 200x150 monsters 3/3 exp 65529 guards 2 hidden 2/2 exits 4/4 entrances 1",
                 "2 [Замок(2)] size 40x30 monsters 5/1 exp 7 guards 1 hidden -1/0 exits 1/1 entrances 1",
                 "3 [(3)] size none monsters 0/0 exp 0 guards 0 hidden 0/0 exits 0/0 entrances 2",
                 "4 [(4)] size 7x3 monsters 0/0 exp 0 guards 0 hidden 0/0 exits 0/0 entrances 0",
             }));
    QCOMPARE(index.Maps[0].Exits, (QList<ExitEntry>{Exit(1, 1, 2), Exit(2, 2, 3), Exit(3, 3, 1), Exit(4, 4, 3)}));
    QCOMPARE(index.MapsRead, 4);
}

void WorldIndexTest::catalogueLinesAndUnlistedMaps()
{
    TestWorld world;
    // 05.map.full is listed under its own title file but shows map 5's files;
    // a name without a number is no map.
    Write(world.maps() + QStringLiteral("/05.map.full"), EncodeMapPicture(GradientPicture(8, 8), {}));
    Write(world.maps() + QStringLiteral("/05.map"), TitleFileBytes(EncodeWindows1251(QStringLiteral("Ноль пять"))));
    Write(world.maps() + QStringLiteral("/notes.full"), QByteArray(100, 'x'));
    world.addMap(5,
                 {.Picture = GradientPicture(9, 9),
                  .Title = QStringLiteral("Пять"),
                  .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 3)},
                  .Exits = QList<ExitEntry>{Exit(1, 1, -3), Exit(2, 2, 8)}});
    // Map 8 has no picture, so it is not listed, but its exits are used: the
    // viewer enters it through map 5's exit. Map -3 has no files at all.
    world.addMap(8, {.Exits = QList<ExitEntry>{Exit(1, 1, 5), Exit(2, 2, 8), Exit(3, 3, 9)}});
    world.addMap(9, {.Exits = QList<ExitEntry>{Exit(1, 1, 5)}});

    const WorldIndex index = Build(world.maps());
    QCOMPARE(AllFigures(index),
             (QStringList{
                 "5 [Ноль пять(05)] size 9x9 monsters 1/1 exp 3 guards 0 hidden 0/0 exits 2/2 entrances 2",
                 "5 [Пять(5)] size 9x9 monsters 1/1 exp 3 guards 0 hidden 0/0 exits 2/2 entrances 2",
             }));
    QCOMPARE(index.lineOf(5), QStringLiteral("Ноль пять(05)"));
    QCOMPARE(index.lineOf(8), QStringLiteral("(8)"));
    QCOMPARE(index.lineOf(-3), QStringLiteral("(-3)"));
    QCOMPARE(index.exitsOf(8).size(), 3);
    QCOMPARE(index.exitsOf(9).size(), 1); // reached through map 8
    QVERIFY(index.exitsOf(-3).isEmpty());

    // A map nothing leads to is read when asked for.
    world.addMap(20, {.Exits = QList<ExitEntry>{Exit(1, 1, 5)}});
    WorldIndex extended = index;
    QVERIFY(extended.exitsOf(20).isEmpty());
    extended.addUnlistedMaps(world.maps(), {20});
    QCOMPARE(extended.exitsOf(20).size(), 1);
    QCOMPARE(extended.Maps[0].Entrances, 3);
}

void WorldIndexTest::pictureSizeAgreesWithTheLoadersCheck_data()
{
    QTest::addColumn<QByteArray>("file");

    const QImage picture = GradientPicture(13, 5);
    const struct {
        const char* name;
        BitmapVariant variant;
    } variants[] = {{"24-bit", BitmapVariant::Rgb24BottomUp},
                    {"top-down", BitmapVariant::Rgb24TopDown},
                    {"paletted", BitmapVariant::Paletted8},
                    {"32-bit", BitmapVariant::Rgb32}};
    for (const auto& v : variants) {
        const QByteArray whole = EncodeMapPicture(picture, v.variant);
        // Cut everywhere the check might look: inside the header, at its end,
        // inside the palette and inside the pixels.
        for (qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(12), qsizetype(47), qsizetype(48), qsizetype(49),
                                 qsizetype(52), qsizetype(100), whole.size() - 1, whole.size()}) {
            if (length <= whole.size())
                QTest::addRow("%s, %lld bytes", v.name, qlonglong(length)) << whole.first(length);
        }
        QByteArray farOffset = whole;
        PutInt16(farOffset, 8, int16_t(whole.size() + 10));
        QTest::addRow("%s, pixel offset past the end", v.name) << farOffset;
        QByteArray zeroWidth = whole;
        PutInt16(zeroWidth, 16, 0);
        PutInt16(zeroWidth, 18, 0);
        QTest::addRow("%s, width 0", v.name) << zeroWidth;
        QByteArray hugeHeight = whole;
        PutInt16(hugeHeight, 20, 0x4000);
        QTest::addRow("%s, height beyond the file", v.name) << hugeHeight;
    }
}

void WorldIndexTest::pictureSizeAgreesWithTheLoadersCheck()
{
    QFETCH(QByteArray, file);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("1.map.full"));
    Write(path, file);
    const BitmapLayout loader = InspectMapPicture(ReadMapPictureFile(path));
    const WorldIndex index = Build(dir.path());
    QCOMPARE(index.Maps.size(), 1);
    const std::optional<QSize> size = index.Maps[0].PictureSize;
    QCOMPARE(size.has_value(), loader.PixelData != BitmapLayout::Pixels::Unusable);
    if (size)
        QCOMPARE(*size, QSize(loader.Width, loader.Height));
}

void WorldIndexTest::rebuildReadsOnlyChangedMaps_data()
{
    QTest::addColumn<Previous>("as");
    QTest::newRow("previous index as built") << Previous::AsBuilt;
    QTest::newRow("previous index from its bytes, stamps from a listing") << Previous::ThroughBytes;
}

void WorldIndexTest::rebuildReadsOnlyChangedMaps()
{
    QFETCH(Previous, as);
    TestWorld world;
    for (MapNumber n : {1, 2, 3})
        world.addMap(n,
                     {.Picture = GradientPicture(4, 4),
                      .Title = QStringLiteral("Карта"),
                      .Exits = QList<ExitEntry>{Exit(1, 1, MapNumber(n % 3 + 1))}});
    const WorldIndex first = Build(world.maps());
    QCOMPARE(first.MapsRead, 3);

    const WorldIndex unchanged = Build(world.maps(), &first, as);
    QCOMPARE(unchanged.MapsRead, 0);
    QCOMPARE(AllFigures(unchanged), AllFigures(first));

    // One changed exit file, one new map, one picture gone.
    world.addMap(2, {.Exits = QList<ExitEntry>{Exit(1, 1, 3), Exit(2, 2, 3)}});
    world.addMap(4, {.Picture = GradientPicture(6, 6), .Exits = QList<ExitEntry>{Exit(1, 1, 3)}});
    QVERIFY(QFile::remove(MapFilePath(world.maps(), 1, MapFile::Picture)));
    const WorldIndex changed = Build(world.maps(), &first, as);
    QCOMPARE(changed.MapsRead, 2);
    QCOMPARE(AllFigures(changed),
             (QStringList{
                 "2 [Карта(2)] size 4x4 monsters 0/0 exp 0 guards 0 hidden 0/0 exits 2/2 entrances 1",
                 "3 [Карта(3)] size 4x4 monsters 0/0 exp 0 guards 0 hidden 0/0 exits 1/1 entrances 3",
                 "4 [(4)] size 6x6 monsters 0/0 exp 0 guards 0 hidden 0/0 exits 1/1 entrances 0",
             }));
    // Map 1 lost its picture but map 3 still leads there, so its exits stay
    // part of the world.
    QCOMPARE(changed.exitsOf(1).size(), 1);

    // A title rewritten in place with the same length is told by its time;
    // the clock behind file times may not have moved since the last write.
    const QString title = MapFilePath(world.maps(), 3, MapFile::Title);
    Write(title, TitleFileBytes(EncodeWindows1251(QStringLiteral("Замок"))));
    QFile titleFile(title);
    QVERIFY(titleFile.open(QIODevice::ReadWrite));
    QVERIFY(titleFile.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    titleFile.close();
    const WorldIndex retitled = Build(world.maps(), &changed, as);
    QCOMPARE(retitled.MapsRead, 1);
    QCOMPARE(retitled.Maps[1].CatalogueLine, QStringLiteral("Замок(3)"));
}

void WorldIndexTest::indexBytesReadBackOrNotAtAll()
{
    TestWorld world;
    world.addMap(5,
                 {.Picture = GradientPicture(9, 7),
                  .Title = QStringLiteral("Пять"),
                  .HiddenObjects = QList<HiddenObject>{{3, 4}, {5, 6}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 1, 1, 3), Monster(2, 4, 5, 6)},
                  .Exits = QList<ExitEntry>{Exit(1, 1, 8)}});
    world.addMap(6, {.Title = QStringLiteral("Без картинки"), .Exits = QList<ExitEntry>{Exit(2, 2, 5)}});
    world.addMap(8, {.Exits = QList<ExitEntry>{Exit(1, 1, 5), Exit(3, 3, 6)}});
    Write(world.maps() + QStringLiteral("/7.map.full"), QByteArray(10, 'x')); // listed, no size
    const WorldIndex index = Build(world.maps());
    const QByteArray bytes = WorldIndexBytes(index);

    const std::optional<WorldIndex> back = WorldIndexFromBytes(bytes);
    QVERIFY(back);
    QCOMPARE(AllFigures(*back), AllFigures(index));
    QCOMPARE(back->Maps.size(), index.Maps.size());
    for (qsizetype i = 0; i < index.Maps.size(); ++i) {
        const WorldMap& a = index.Maps[i];
        const WorldMap& b = back->Maps[i];
        QCOMPARE(b.PictureFileName, a.PictureFileName);
        QCOMPARE(b.Title, a.Title);
        QVERIFY(b.Monsters == a.Monsters && b.HiddenObjects == a.HiddenObjects && b.Exits == a.Exits);
        QVERIFY(b.Stamps == a.Stamps);
    }
    QCOMPARE(back->Unlisted.size(), index.Unlisted.size());
    QCOMPARE(back->exitsOf(8), index.exitsOf(8));
    QCOMPARE(back->MapsRead, 0);
    QCOMPARE(WorldIndexBytes(*back), bytes);
    std::stop_source stopped;
    stopped.request_stop();
    QVERIFY(!WorldIndexFromBytes(bytes, stopped.get_token()));

    // Cut anywhere, or with a byte more, it is nothing; a damaged count never
    // reads past the end (the sanitizer build would tell).
    for (qsizetype size = 0; size < bytes.size(); ++size)
        QVERIFY2(!WorldIndexFromBytes(QByteArrayView(bytes).first(size)), qPrintable(QString::number(size)));
    QVERIFY(!WorldIndexFromBytes(bytes + 'x'));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray damaged = bytes;
        damaged[at] = char(damaged[at] ^ 0x80);
        WorldIndexFromBytes(damaged);
    }
}

void WorldIndexTest::cancelledBuildGivesNothing()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(4, 4)});
    std::atomic<bool> cancelled = false;
    WorldIndexHooks hooks;
    hooks.Cancelled = &cancelled;
    hooks.Progress = [&](int, int) { cancelled = true; };
    QVERIFY(!BuildWorldIndex(world.maps(), nullptr, hooks));
}

void WorldIndexTest::builderDeliversMapsInCatalogueOrder()
{
    TestWorld world;
    for (int n = 1; n <= 30; ++n)
        world.addMap(MapNumber(n), {.Picture = GradientPicture(4, 4), .Exits = QList<ExitEntry>{Exit(1, 1, 1)}});
    WorldIndexBuilder builder(world.maps());
    QSignalSpy finished(&builder, &WorldIndexBuilder::finished);
    QList<MapNumber> delivered;
    connect(&builder, &WorldIndexBuilder::mapsRead, this, [&](const QList<WorldMap>& maps) {
        for (const WorldMap& map : maps)
            delivered.append(map.Number);
    });
    int lastDone = -1, lastTotal = -1;
    connect(&builder, &WorldIndexBuilder::started, this, [&] { lastDone = -1; });
    connect(&builder, &WorldIndexBuilder::progress, this, [&](int done, int total) {
        QVERIFY(done >= lastDone);
        lastDone = done;
        lastTotal = total;
    });
    builder.start();
    QVERIFY(builder.isBuilding());
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    QVERIFY(!builder.isBuilding());
    QCOMPARE(IndexThreads(), 0);
    QVERIFY(builder.hasIndex());
    QCOMPARE(lastDone, 30);
    QCOMPARE(lastTotal, 30);
    QList<MapNumber> listed;
    for (const WorldMap& map : builder.index().Maps)
        listed.append(map.Number);
    QCOMPARE(delivered, listed);
    QCOMPARE(builder.index().Maps[0].Entrances, 29);

    // Built again from the first index: nothing changed, nothing read.
    builder.start();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 10000);
    QCOMPARE(builder.index().MapsRead, 0);
    QCOMPARE(builder.index().Maps.size(), 30);
}

void WorldIndexTest::destroyingTheBuilderStopsItsThread()
{
    TestWorld world;
    for (int n = 1; n <= 1000; ++n)
        world.addMap(MapNumber(n), {.Picture = GradientPicture(4, 4), .Monsters = QList<MonsterEntry>(50)});
    {
        WorldIndexBuilder builder(world.maps());
        QSignalSpy finished(&builder, &WorldIndexBuilder::finished);
        builder.start();
        QCOMPARE(IndexThreads(), 1);
        builder.cancel();
        // The thread is not waited for; it stops at its next map.
        QTRY_COMPARE(IndexThreads(), 0);
        QVERIFY(!builder.isBuilding());
        QCoreApplication::processEvents(); // what the cancelled build had queued
        QCOMPARE(finished.size(), 0);
        QVERIFY(!builder.hasIndex());
        builder.start(); // and gone while running
    }
    QTRY_COMPARE(IndexThreads(), 0);
}

// A thread held inside one step of a phase, as a slow read on a share holds
// it. Cancelling, or destroying the builder, must return while it is still
// held; once let go, it must stop before its next step.
void WorldIndexTest::cancelReturnsWhileTheThreadIsHeld_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("destroy");
    const std::pair<const char*, WorldIndexPhase> phases[] = {{"listing", WorldIndexPhase::Listing},
                                                              {"catalogue maps", WorldIndexPhase::CatalogueMaps},
                                                              {"unlisted maps", WorldIndexPhase::UnlistedMaps}};
    for (const auto& [name, phase] : phases) {
        QTest::addRow("%s, cancel", name) << int(phase) << false;
        QTest::addRow("%s, destroy", name) << int(phase) << true;
    }
}

void WorldIndexTest::cancelReturnsWhileTheThreadIsHeld()
{
    QFETCH(int, phase);
    QFETCH(bool, destroy);

    TestWorld world;
    // Maps 20 and 21 have no picture: they are read as unlisted maps.
    world.addMap(1, {.Picture = GradientPicture(4, 4), .Exits = QList<ExitEntry>{Exit(1, 1, 20)}});
    world.addMap(2, {.Picture = GradientPicture(4, 4)});
    world.addMap(20, {.Exits = QList<ExitEntry>{Exit(1, 1, 21)}});
    world.addMap(21, {.Exits = QList<ExitEntry>{Exit(1, 1, 1)}});

    struct Gate {
        std::mutex Mutex;
        std::condition_variable Changed;
        bool Held = false;
        bool Released = false;
        bool Left = false;
        QList<int> Steps; // phases of the steps begun
    };
    const auto gate = std::make_shared<Gate>();
    auto builder = std::make_unique<WorldIndexBuilder>(world.maps());
    QSignalSpy finished(builder.get(), &WorldIndexBuilder::finished);
    // Owns what it uses: the builder may be gone when it returns.
    builder->setBeforeStepForTesting([gate, phase](WorldIndexPhase step) {
        std::unique_lock lock(gate->Mutex);
        gate->Steps.append(int(step));
        if (int(step) != phase || gate->Held)
            return;
        gate->Held = true;
        gate->Changed.notify_all();
        // Bounded, so that a cancel that waits for the thread fails the test
        // instead of hanging it.
        gate->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->Released; });
        gate->Left = true;
    });
    builder->start();
    {
        std::unique_lock lock(gate->Mutex);
        QVERIFY(gate->Changed.wait_for(lock, std::chrono::seconds(20), [&] { return gate->Held; }));
    }

    if (destroy)
        builder.reset();
    else
        builder->cancel();
    {
        const std::lock_guard lock(gate->Mutex);
        QVERIFY2(!gate->Left, "cancelling waited for the thread");
        gate->Released = true;
        gate->Changed.notify_all();
    }
    // As the program's end does: the thread is waited for, not left to run
    // on into the teardown. Ended, it has let go of all it held, the hook
    // included.
    WorldIndexBuilder::joinCancelledBuilds();
    QCOMPARE(gate.use_count(), destroy ? 1 : 2);
    QTRY_COMPARE(IndexThreads(), 0);
    QCoreApplication::processEvents(); // anything the build queued is dropped
    if (!destroy) {
        QVERIFY(!builder->isBuilding());
        QVERIFY(!builder->hasIndex());
        QCOMPARE(finished.size(), 0);
    }
    // No step after the held one.
    const std::lock_guard lock(gate->Mutex);
    QCOMPARE(gate->Steps.last(), phase);
    QCOMPARE(gate->Steps.count(phase), 1);
}

QTEST_GUILESS_MAIN(WorldIndexTest)
void WorldIndexTest::buildStopsWhenTheLastWatcherLetsGo()
{
    // The atlas, the search and the world map share one builder: closing one
    // of them must not stop the build another still waits for.
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(4, 4)});
    WorldIndexBuilder builder(world.maps());
    QSignalSpy finished(&builder, &WorldIndexBuilder::finished);
    QObject atlas;
    QObject search;
    builder.watch(&atlas);
    builder.watch(&search);
    builder.watch(&search);
    builder.start();
    builder.letGo(&atlas);
    {
        QObject worldMap;
        builder.watch(&worldMap);
    }
    QVERIFY(builder.isBuilding());
    QVERIFY(finished.wait(10000));
    QVERIFY(builder.hasIndex());

    // Watched once however often it asked: one letting go is the last.
    builder.start();
    builder.letGo(&search);
    QVERIFY(!builder.isBuilding());
    // Once its thread is gone, all it ever queued is in the event queue.
    WorldIndexBuilder::joinCancelledBuilds();
    QTRY_COMPARE(IndexThreads(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(finished.size(), 1);
}

#include "test_world_index.moc"
