#include "data/world_index.h"
#include "data/world_lands.h"
#include "tests/support/test_world.h"

#include <QTest>

using namespace mapview;

namespace {

ExitEntry Edge(int x, int y, MapNumber target, int arrivalX, int arrivalY)
{
    return Exit(int16_t(x), int16_t(y), target, int16_t(arrivalX), int16_t(arrivalY));
}

// "1@0,0#0 2@100,30#1": map, place and the order it was placed in.
QString Describe(const Land& land)
{
    QStringList maps;
    for (const LandMap& map : land.Maps)
        maps.append(QStringLiteral("%1@%2,%3#%4").arg(map.Map).arg(map.X).arg(map.Y).arg(map.Placed));
    return maps.join(QLatin1Char(' '));
}

QStringList Conflicts(const WorldLands& lands)
{
    QStringList out;
    for (const LandConflict& c : lands.Conflicts)
        out.append(QStringLiteral("%1:%2>%3 %4,%5").arg(c.Map).arg(c.Index).arg(c.Target).arg(c.Dx).arg(c.Dy));
    return out;
}

QStringList Overlaps(const WorldLands& lands)
{
    QStringList out;
    for (const LandOverlap& o : lands.Overlaps)
        out.append(QStringLiteral("%1/%2").arg(o.A).arg(o.B));
    return out;
}

QString EdgeName(std::optional<EdgeJoin> join)
{
    if (!join)
        return QStringLiteral("none");
    static const char* const names[] = {"west", "east", "north", "south"};
    return QStringLiteral("%1 %2,%3").arg(QLatin1String(names[int(join->Edge)])).arg(join->Dx).arg(join->Dy);
}

} // namespace

class WorldLandsTest : public QObject {
    Q_OBJECT

private slots:
    void edgeExit_data();
    void edgeExit();
    void breadthFirstFromTheSmallestMap();
    void conflict_data();
    void conflict();
    void overlap_data();
    void overlap();
    void landsAndTheirOrder();
    void firstCatalogueLineOfANumberCounts();
    void fromTheWorldIndex();
};

void WorldLandsTest::edgeExit_data()
{
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QPoint>("arrival");
    QTest::addColumn<QString>("expected");

    const QSize a(100, 80);
    const QSize b(60, 50);
    // 32 pixels from an edge joins, 33 does not: at the exit and at the arrival.
    QTest::newRow("east at 32") << a << QPoint(67, 40) << b << QPoint(32, 10) << "east 100,30";
    QTest::newRow("east at 33") << a << QPoint(66, 40) << b << QPoint(0, 10) << "none";
    QTest::newRow("arrival at 33 from west edge") << a << QPoint(99, 40) << b << QPoint(33, 10) << "none";
    QTest::newRow("west") << a << QPoint(0, 10) << b << QPoint(59, 5) << "west -60,5";
    QTest::newRow("west, arrival 32 from east edge") << a << QPoint(32, 40) << b << QPoint(27, 5) << "west -60,35";
    QTest::newRow("north at 32") << a << QPoint(50, 32) << b << QPoint(10, 17) << "north 40,-50";
    QTest::newRow("north at 33") << a << QPoint(50, 33) << b << QPoint(10, 49) << "none";
    QTest::newRow("south") << a << QPoint(20, 79) << b << QPoint(5, 0) << "south 15,80";
    QTest::newRow("south at 32") << a << QPoint(50, 47) << b << QPoint(25, 32) << "south 25,80";
    // The arrival must lie at the opposite edge, not merely at some edge.
    QTest::newRow("east exit, arrival at north") << a << QPoint(99, 40) << b << QPoint(40, 0) << "none";
    // Ties: west, east, north, south; the nearest edge alone counts.
    QTest::newRow("west before north") << a << QPoint(5, 5) << b << QPoint(59, 40) << "west -60,-35";
    QTest::newRow("west before north, arrival south") << a << QPoint(5, 5) << b << QPoint(10, 49) << "none";
    QTest::newRow("east before south") << a << QPoint(94, 74) << b << QPoint(0, 40) << "east 100,34";
    QTest::newRow("west before east") << QSize(11, 80) << QPoint(5, 40) << b << QPoint(59, 40) << "west -60,0";
    QTest::newRow("north before south") << QSize(100, 11) << QPoint(50, 5) << b << QPoint(10, 49) << "north 40,-50";
    QTest::newRow("nearer north beats west") << a << QPoint(6, 5) << b << QPoint(10, 49) << "north -4,-50";
    // Stairs in the middle, points off the picture.
    QTest::newRow("middle") << a << QPoint(50, 40) << b << QPoint(0, 10) << "none";
    QTest::newRow("exit off the picture") << a << QPoint(-1, 40) << b << QPoint(59, 10) << "none";
    QTest::newRow("exit just past the east edge") << a << QPoint(100, 40) << b << QPoint(0, 10) << "none";
    QTest::newRow("arrival off the picture") << a << QPoint(99, 40) << b << QPoint(-1, 10) << "none";
    QTest::newRow("arrival below the picture") << a << QPoint(99, 40) << b << QPoint(0, 50) << "none";
}

void WorldLandsTest::edgeExit()
{
    QFETCH(QSize, from);
    QFETCH(QPoint, at);
    QFETCH(QSize, target);
    QFETCH(QPoint, arrival);
    QFETCH(QString, expected);
    const ExitEntry exit = Edge(at.x(), at.y(), 2, arrival.x(), arrival.y());
    QCOMPARE(EdgeName(EdgeExit(from, exit, 1, target)), expected);
    // No picture to join, or the map itself.
    QCOMPARE(EdgeName(EdgeExit(from, exit, 1, std::nullopt)), QStringLiteral("none"));
    QCOMPARE(EdgeName(EdgeExit(from, exit, 2, target)), QStringLiteral("none"));
}

// 4 and 5 are placed by the inverse rule through their exits into 1, after
// 1's own exits and in the order of their numbers; 3 is reached from 2 only.
// The land is then moved so that its top-left corner is at (0, 0).
void WorldLandsTest::breadthFirstFromTheSmallestMap()
{
    const QSize size(100, 80);
    const QList<LandSource> maps = {
        {5, size, {Edge(50, 0, 1, 50, 79)}},                        // south of 1, its exit leads north into 1
        {1, size, {Edge(99, 10, 2, 0, 20), Edge(50, 40, 9, 0, 0)}}, // 2 east; stairs to 9
        {2, size, {Edge(60, 79, 3, 10, 0)}},                        // 3 south of 2
        {3, size, {}},
        {4, size, {Edge(99, 30, 1, 0, 25)}}, // 4 lies west of 1
        {9, size, {}},
    };
    const WorldLands lands = LayOutLands(maps);
    QCOMPARE(lands.Lands.size(), 2);
    const Land& land = lands.Lands[0];
    QCOMPARE(land.Number, MapNumber(1));
    // 1 at (0,0); 2 at (100,-10); 4 at (-100,-5); 5 at (0,80); 3 at (150,70).
    // Then shifted right by 100 and down by 10.
    QCOMPARE(Describe(land), QStringLiteral("1@100,10#0 2@200,0#1 3@250,80#4 4@0,5#2 5@100,90#3"));
    QCOMPARE(land.Width, 350);
    QCOMPARE(land.Height, 170);
    QCOMPARE(Describe(lands.Lands[1]), QStringLiteral("9@0,0#0"));
    QVERIFY(lands.Conflicts.isEmpty());
    QVERIFY(lands.Overlaps.isEmpty());
}

void WorldLandsTest::conflict_data()
{
    QTest::addColumn<int>("stray");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("in line") << 0 << QStringList();
    QTest::newRow("8 down") << 8 << QStringList();
    QTest::newRow("8 up") << -8 << QStringList();
    QTest::newRow("9 down") << 9 << QStringList{"2:2>1 0,9"};
    QTest::newRow("9 up") << -9 << QStringList{"2:2>1 0,-9"};
}

// 2's way back to 1 is its second exit and arrives `stray` pixels lower than
// the way there: beyond 8 it is listed, and never moves what 1's exit placed.
void WorldLandsTest::conflict()
{
    QFETCH(int, stray);
    QFETCH(QStringList, expected);
    const QSize size(100, 80);
    const QList<LandSource> maps = {
        {1, size, {Edge(99, 30, 2, 0, 20)}},
        {2, size, {Edge(50, 50, 7, 0, 0), Edge(0, 20 + stray, 1, 99, 30)}},
    };
    const WorldLands lands = LayOutLands(maps);
    QCOMPARE(Describe(lands.Lands[0]), QStringLiteral("1@0,0#0 2@100,10#1"));
    QCOMPARE(Conflicts(lands), expected);
}

void WorldLandsTest::overlap_data()
{
    QTest::addColumn<int>("width3");
    QTest::addColumn<int>("rise");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("9 by 100") << 100 << 9 << QStringList{"2/4"};
    QTest::newRow("8 by 100") << 100 << 8 << QStringList();
    QTest::newRow("9 by 9") << 191 << 9 << QStringList{"2/4"};
    QTest::newRow("9 by 8") << 192 << 9 << QStringList();
    QTest::newRow("edge to edge") << 100 << 0 << QStringList();
}

// 1, 2 side by side above 3, 4; 4 is placed through 3, `rise` pixels up
// into 2 and, as 3 widens, further right.
void WorldLandsTest::overlap()
{
    QFETCH(int, width3);
    QFETCH(int, rise);
    QFETCH(QStringList, expected);
    const QSize size(100, 100);
    const QList<LandSource> maps = {
        {1, size, {Edge(99, 50, 2, 0, 50), Edge(50, 99, 3, 50, 0)}},
        {2, size, {}},
        {3, QSize(width3, 100), {Edge(width3 - 1, 50, 4, 0, 50 + rise)}},
        {4, size, {}},
    };
    const WorldLands lands = LayOutLands(maps);
    QCOMPARE(lands.Lands.size(), 1);
    QCOMPARE(Overlaps(lands), expected);
    QVERIFY(lands.Conflicts.isEmpty());
}

// Most maps first, then by number; maps without a picture or without edge
// exits are lands of their own, even when edge exits lead to them.
void WorldLandsTest::landsAndTheirOrder()
{
    const QSize size(100, 80);
    const QList<LandSource> maps = {
        {30, size, {Edge(99, 10, 31, 0, 10)}},
        {31, size, {}},
        {-5, size, {Edge(0, 10, -4, 99, 10)}},
        {-4, size, {Edge(99, 10, 8, 0, 10)}}, // 8 has no picture
        {8, std::nullopt, {Edge(0, 10, -4, 99, 10)}},
        {2, size, {Edge(50, 40, 30, 0, 10)}}, // stairs in the middle
        {7, size, {Edge(99, 10, 40, 0, 10)}}, // 40 is no map
        {20, size, {Edge(0, 10, 21, 99, 10), Edge(99, 10, 22, 0, 10)}},
        {21, size, {}},
        {22, size, {}},
    };
    const WorldLands lands = LayOutLands(maps);
    QStringList described;
    for (const Land& land : lands.Lands)
        described.append(QString::number(land.Number) + QLatin1String(": ") + Describe(land));
    QCOMPARE(described,
             (QStringList{
                 "20: 20@100,0#0 21@0,0#1 22@200,0#2",
                 "-5: -5@100,0#0 -4@0,0#1",
                 "30: 30@0,0#0 31@100,0#1",
                 "2: 2@0,0#0",
                 "7: 7@0,0#0",
                 "8: 8@0,0#0",
             }));
    QVERIFY(!lands.Lands[5].Maps[0].Size);
    QCOMPARE(lands.landOf(31), 2);
    QCOMPARE(lands.landOf(40), -1);
}

void WorldLandsTest::firstCatalogueLineOfANumberCounts()
{
    const QSize size(100, 80);
    const QList<LandSource> maps = {
        {1, size, {Edge(99, 10, 2, 0, 10)}},
        {2, size, {}},
        {1, QSize(300, 300), {}},
    };
    const WorldLands lands = LayOutLands(maps);
    QCOMPARE(lands.Lands.size(), 1);
    QCOMPARE(Describe(lands.Lands[0]), QStringLiteral("1@0,0#0 2@100,0#1"));
}

// Sizes come from the pictures' headers as the index reads them; a picture
// that cannot be read leaves its map alone.
void WorldLandsTest::fromTheWorldIndex()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(40, 30), .Exits = QList<ExitEntry>{Edge(39, 5, 2, 0, 9)}});
    world.addMap(2, {.Picture = GradientPicture(20, 30), .Exits = QList<ExitEntry>{Edge(19, 5, 3, 0, 5)}});
    world.addMap(3, {.Exits = QList<ExitEntry>{Edge(0, 5, 2, 19, 5)}});
    WriteFileBytes(MapFilePath(world.maps(), 3, MapFile::Picture), QByteArray("not a picture"));
    const std::optional<WorldIndex> index = BuildWorldIndex(world.maps());
    QVERIFY(index);
    const WorldLands lands = LayOutLands(*index);
    QCOMPARE(lands.Lands.size(), 2);
    QCOMPARE(Describe(lands.Lands[0]), QStringLiteral("1@0,4#0 2@40,0#1"));
    QCOMPARE(lands.Lands[0].Maps[1].Size, QSize(20, 30));
    QCOMPARE(Describe(lands.Lands[1]), QStringLiteral("3@0,0#0"));
}

QTEST_GUILESS_MAIN(WorldLandsTest)
#include "test_world_lands.moc"
