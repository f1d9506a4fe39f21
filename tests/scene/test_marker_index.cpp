#include "scene/marker_index.h"
#include "tests/support/test_world.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace mapview;

class TestMarkerIndex : public QObject {
    Q_OBJECT

private slots:
    void topmostMarker_data();
    void topmostMarker();
    void smallerMapReusesTheTable();
    void zoomedHitsAreWhatIsDrawn_data();
    void zoomedHitsAreWhatIsDrawn();
};

namespace {

// Monster 1 at (20, 20) covers 17..23; monster 2 at (22, 22) covers 19..25
// and lies over it; exit 1 at (21, 21) covers 21..25 and lies over both.
// Monster 3 straddles the first tile's corner, exit 2 the right edge.
LoadedMap Crowded()
{
    LoadedMap map;
    map.Monsters.Entries = {Monster(0, 20, 20), Monster(1, 22, 22), Monster(2, 128, 128)};
    map.Exits.Entries = {Exit(21, 21, 1), Exit(297, 40, 1)};
    return map;
}

} // namespace

void TestMarkerIndex::topmostMarker_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<MarkerHit>("hit");
    QTest::newRow("first monster alone") << QPoint(17, 17) << MarkerHit::monster(1);
    QTest::newRow("later monster over earlier") << QPoint(19, 19) << MarkerHit::monster(2);
    QTest::newRow("exit over monsters") << QPoint(21, 21) << MarkerHit::exit(1);
    QTest::newRow("exit's far corner") << QPoint(25, 25) << MarkerHit::exit(1);
    QTest::newRow("next to it") << QPoint(26, 26) << MarkerHit();
    QTest::newRow("before the tile corner") << QPoint(125, 125) << MarkerHit::monster(3);
    QTest::newRow("past the tile corner") << QPoint(131, 131) << MarkerHit::monster(3);
    QTest::newRow("exit cut at the area's edge") << QPoint(299, 44) << MarkerHit::exit(2);
    QTest::newRow("outside the area") << QPoint(300, 40) << MarkerHit();
    QTest::newRow("negative") << QPoint(-1, 20) << MarkerHit();
}

void TestMarkerIndex::topmostMarker()
{
    QFETCH(QPoint, pixel);
    QFETCH(MarkerHit, hit);
    MarkerIndex index;
    index.reset(Crowded(), QSize(300, 200));
    QCOMPARE(index.at(pixel), hit);
    if (hit)
        QVERIFY(index.areaOf(hit).contains(pixel));
}

// A narrower map takes the larger one's table with rows of another width:
// no hit of the map before may show through.
void TestMarkerIndex::smallerMapReusesTheTable()
{
    MarkerIndex index;
    index.reset(Crowded(), QSize(300, 200));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x)
            index.at(QPoint(x, y));
    }
    LoadedMap small;
    small.Exits.Entries = {Exit(100, 3, 1)};
    index.reset(small, QSize(150, 140));
    for (int y = 0; y < 140; ++y) {
        for (int x = 0; x < 150; ++x) {
            const MarkerHit expected = QRect(100, 3, 5, 5).contains(QPoint(x, y)) ? MarkerHit::exit(1) : MarkerHit();
            QVERIFY2(index.at(QPoint(x, y)) == expected, qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
        }
    }
    QCOMPARE(index.exitCount(), 1);
    QCOMPARE(index.monsterCount(), 0);
}

void TestMarkerIndex::zoomedHitsAreWhatIsDrawn_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1/2") << 0.5;
    QTest::newRow("1/4") << 0.25;
    QTest::newRow("1/8") << 0.125;
    QTest::newRow("fitted 0.37") << 0.37;
    QTest::newRow("fitted 1/20") << 0.05;
}

// Below 1:1 every pixel of the zoomed map must name the marker drawn topmost
// there, exits keeping their square's size and monsters at least a pixel:
// the markers painted in drawing order, the last one standing, is the answer.
// The map crowds markers over tile edges, into one another and against the
// area's edges, where an exit's square reaches past the map pixels it covers,
// and has exits just off the area, which its zoomed squares would reach.
void TestMarkerIndex::zoomedHitsAreWhatIsDrawn()
{
    QFETCH(double, zoom);
    constexpr int kTile = MarkTiles::kTileSize;
    LoadedMap map = Crowded();
    map.Monsters.Entries += {Monster(3, kTile - 1, 5), Monster(4, 3, 197), Monster(5, 299, 100), Monster(6, 130, 60)};
    map.Exits.Entries += {Exit(kTile - 2, kTile - 2, 1), Exit(131, 61, 1), Exit(-3, 150, 1), Exit(296, 196, 1),
                          Exit(kTile + 1, 0, 1),         Exit(-6, 100, 1), Exit(300, 20, 1)};
    const QSize area(300, 200);
    MarkerIndex index;
    index.reset(map, area);

    const QSize zoomed(int(std::ceil(area.width() * zoom)), int(std::ceil(area.height() * zoom)));
    std::vector<MarkerHit> drawn(size_t(zoomed.width()) * size_t(zoomed.height()));
    const auto paint = [&](QRect where, MarkerHit hit) {
        const QRect part = where.intersected(QRect(QPoint(0, 0), zoomed));
        for (int y = part.top(); y <= part.bottom(); ++y) {
            for (int x = part.left(); x <= part.right(); ++x)
                drawn[size_t(y) * size_t(zoomed.width()) + size_t(x)] = hit;
        }
    };
    for (int i = 1; i <= index.monsterCount(); ++i)
        paint(ZoomedMonsterArea(MonsterMarkerArea(index.monster(i)), zoom), MarkerHit::monster(i));
    for (int i = 1; i <= index.exitCount(); ++i) {
        // One wholly off the map is drawn at no zoom.
        if (ExitMarkerArea(index.exit(i)).intersects(QRect(QPoint(0, 0), area)))
            paint(ZoomedExitArea(ExitMarkerArea(index.exit(i)), zoom), MarkerHit::exit(i));
    }

    for (int y = -1; y <= zoomed.height(); ++y) {
        for (int x = -1; x <= zoomed.width(); ++x) {
            const bool inside = x >= 0 && y >= 0 && x < zoomed.width() && y < zoomed.height();
            const MarkerHit expected = inside ? drawn[size_t(y) * size_t(zoomed.width()) + size_t(x)] : MarkerHit();
            const MarkerHit found = index.atZoomed(QPoint(x, y), zoom);
            QVERIFY2(found == expected,
                     qPrintable(QStringLiteral("at %1,%2: %3 %4 instead of %5 %6")
                                    .arg(x)
                                    .arg(y)
                                    .arg(int(found.Type))
                                    .arg(found.Index)
                                    .arg(int(expected.Type))
                                    .arg(expected.Index)));
        }
    }
}

QTEST_GUILESS_MAIN(TestMarkerIndex)
#include "test_marker_index.moc"
