#include "data/big_buffer.h"
#include "data/map_catalogue.h"
#include "scene/loaded_map.h"
#include "scene/map_memory.h"
#include "scene/map_rendering.h"
#include "tests/support/test_world.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

using namespace mapview;

namespace {

struct MapShape {
    MapNumber Number;
    QSize Size;
    BitmapVariant Variant;
    int Monsters;
};

} // namespace

Q_DECLARE_METATYPE(QList<MapShape>)

class TestMapMemory : public QObject {
    Q_OBJECT
private slots:
    void largestMapIsJudgedFromItsFiles_data();
    void largestMapIsJudgedFromItsFiles();
};

void TestMapMemory::largestMapIsJudgedFromItsFiles_data()
{
    QTest::addColumn<QList<MapShape>>("maps");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<int>("largest"); // map number, 0 for none
    QTest::addColumn<qint64>("pictureBytes");
    QTest::addColumn<QSize>("rendering");

    using V = BitmapVariant;
    QTest::newRow("no maps") << QList<MapShape>{} << false << 0 << 0LL << QSize();
    QTest::newRow("the largest picture, with its own records")
        << QList<MapShape>{{1, {600, 500}, V::Rgb24BottomUp, 7000}, {2, {100, 100}, V::Rgb24BottomUp, 9000}} << false
        << 1 << 600LL * 500 * 4 << QSize(600, 500);
    // The 24-bit file is the smaller but decodes to four bytes a pixel.
    QTest::newRow("paletted file larger, 24-bit picture larger")
        << QList<MapShape>{{1, {700, 700}, V::Paletted8, 0}, {2, {400, 400}, V::Rgb24TopDown, 0}} << false << 2
        << 400LL * 400 * 4 << QSize(400, 400);
    QTest::newRow("paletted picture: a byte a pixel, rows of whole words")
        << QList<MapShape>{{5, {801, 600}, V::Paletted8, 1}, {6, {100, 60}, V::Rgb24BottomUp, 0}} << false << 5
        << 804LL * 600 << QSize(801, 600);
    QTest::newRow("an unusable file is passed over; a small map renders at the canvas size")
        << QList<MapShape>{{3, {200, 100}, V::Rgb24BottomUp, 4}} << true << 3 << 200LL * 100 * 4 << kCanvasSize;
}

void TestMapMemory::largestMapIsJudgedFromItsFiles()
{
    QFETCH(QList<MapShape>, maps);
    QFETCH(bool, garbage);
    QFETCH(int, largest);
    QFETCH(qint64, pictureBytes);
    QFETCH(QSize, rendering);

    TestWorld world;
    for (const MapShape& shape : maps) {
        TestMap map;
        map.Picture = GradientPicture(shape.Size.width(), shape.Size.height());
        map.Variant = shape.Variant;
        map.Monsters = QList<MonsterEntry>(shape.Monsters, Monster(1, 5, 5));
        map.Exits = QList<ExitEntry>{Exit(1, 1, 1)};
        world.addMap(shape.Number, map);
    }
    if (garbage) {
        // The largest file of the folder, with a header that promises nothing.
        QFile file(world.maps() + QStringLiteral("/9.map.full"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(3 << 20, '\xff'));
    }

    const LargestMapMemory measured = MeasureLargestMap(world.maps(), ListMapPictureFiles(world.maps()));
    QCOMPARE(measured.PictureBytes, pictureBytes);
    if (largest == 0) {
        QCOMPARE(measured.Bytes, 0U);
        return;
    }
    // The record buffer holds the largest of the map's three record files.
    qint64 records = 0;
    for (MapFile file : {MapFile::HiddenObjects, MapFile::Monsters, MapFile::Exits})
        records = std::max(records, QFileInfo(MapFilePath(world.maps(), MapNumber(largest), file)).size());
    QVERIFY(records > 0);
    // Parts under a megabyte are not big blocks and come from elsewhere.
    const auto kept = [](qint64 bytes) {
        return bytes >= qint64(kBigBlockThreshold) ? BigBlockCapacity(std::size_t(bytes)) : 0;
    };
    QCOMPARE(measured.Bytes, kept(pictureBytes) + kept(records) + kept(qint64(rendering.width()) * rendering.height() * 4));

    // The lists: every record with its marker, and three words a mark for
    // sorting it into tiles; the files' sizes may promise one record more.
    const MapShape& shape = *std::find_if(maps.begin(), maps.end(), [&](const MapShape& m) { return m.Number == largest; });
    constexpr std::size_t kMark = 3 * sizeof(uint32_t);
    const std::size_t monster = sizeof(MonsterEntry) + sizeof(MonsterMarker) + kMark;
    const std::size_t exit = sizeof(ExitEntry) + sizeof(ExitMarker) + kMark;
    const std::size_t lists = std::size_t(shape.Monsters) * monster + exit;
    QVERIFY2(measured.ListBytes >= lists && measured.ListBytes <= lists + monster + exit,
             qPrintable(QStringLiteral("%1 for %2").arg(measured.ListBytes).arg(lists)));

    // Asked to stop, it answers nothing rather than a guess.
    const LargestMapMemory stopped = MeasureLargestMap(world.maps(), ListMapPictureFiles(world.maps()), [] { return true; });
    QCOMPARE(stopped.Bytes, 0U);
}

QTEST_GUILESS_MAIN(TestMapMemory)
#include "test_map_memory.moc"
