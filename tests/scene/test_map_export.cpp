#include "scene/map_export.h"
#include "scene/map_rendering.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// Marks at and beyond the picture's edges, and an arrival point.
LoadedMap Castle()
{
    LoadedMap map;
    map.Number = 3;
    map.Picture = GradientPicture(30, 20);
    map.HiddenObjects.Objects = {{28, 18}};
    map.Monsters.Entries = {Monster(0, 1, 1, 0, 1)};
    map.Exits.Entries = {Exit(27, 2, 1), Exit(40, 40, 1)};
    map.Arrival = QPoint(15, 10);
    return map;
}

QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestMapExport : public QObject {
    Q_OBJECT

private slots:
    void picturesSizeAndMarks();
    void scaleMakesWholeBlocks_data();
    void scaleMakesWholeBlocks();
    void writesThePngWhole();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
};

void TestMapExport::picturesSizeAndMarks()
{
    const LoadedMap map = Castle();
    RenderOptions marks;
    marks.ArrivalRing = false;
    // The picture's own size, not the canvas's: marks beyond it are cut.
    QCOMPARE(ExportedPicture(map, {}), RenderMap(map, QRect(0, 0, 30, 20), marks));
    QCOMPARE(ExportedPicture(map, {}).pixel(29, 2), kExitSquareColour);
    QCOMPARE(ExportedPicture(map, {.ArrivalRing = true}), RenderMap(map, QRect(0, 0, 30, 20), RenderOptions()));
    QCOMPARE(ExportedPicture(map, {.Plain = true, .ArrivalRing = true}), GradientPicture(30, 20));
}

void TestMapExport::scaleMakesWholeBlocks_data()
{
    QTest::addColumn<int>("scale");
    for (int scale : {2, 3, 8})
        QTest::addRow("%d", scale) << scale;
}

void TestMapExport::scaleMakesWholeBlocks()
{
    QFETCH(int, scale);
    const LoadedMap map = Castle();
    const QImage single = ExportedPicture(map, {});
    const QImage scaled = ExportedPicture(map, {.Scale = scale});
    QCOMPARE(scaled.size(), single.size() * scale);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            QCOMPARE(scaled.pixel(x, y), single.pixel(x / scale, y / scale));
}

void TestMapExport::writesThePngWhole()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("castle.png"));
    QVERIFY(WriteFileBytes(path, "an older file of the same name"));
    QCOMPARE(ExportMapPicture(Castle(), path, {.Scale = 2}), QString());
    QImageReader reader(path, "png");
    QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), ExportedPicture(Castle(), {.Scale = 2}));
    QCOMPARE(FolderEntries(folder.path()), QStringList{"castle.png"}); // no temporary file left
}

void TestMapExport::failuresLeaveNoFile_data()
{
    QTest::addColumn<LoadedMap>("map");
    QTest::addColumn<QString>("name"); // below the folder
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("message");

    LoadedMap blank = Castle();
    blank.Picture = QImage();
    QTest::newRow("no picture") << blank << QStringLiteral("out.png") << 1
                                << QStringLiteral("map 3 has no usable picture");
    QTest::newRow("scale 9") << Castle() << QStringLiteral("out.png") << 9
                             << QStringLiteral("scale 9 is not between 1 and 8");
    LoadedMap huge = Castle();
    huge.Picture = QImage(2049, 2048, QImage::Format_RGB32);
    huge.Picture.fill(0);
    QTest::newRow("too large at scale 8")
        << huge << QStringLiteral("out.png") << 8
        << QStringLiteral("map 3 at scale 8 would be 16392 x 16384 pixels, too large to write");
    QTest::newRow("folder missing") << Castle() << QStringLiteral("missing/out.png") << 1
                                    << QStringLiteral("cannot write ");
    QTest::newRow("a folder in the way") << Castle() << QStringLiteral("taken") << 1 << QStringLiteral("cannot write ");
}

void TestMapExport::failuresLeaveNoFile()
{
    QFETCH(LoadedMap, map);
    QFETCH(QString, name);
    QFETCH(int, scale);
    QFETCH(QString, message);
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    const QString path = folder.filePath(name);

    const QString error = ExportMapPicture(map, path, {.Scale = scale});

    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY(!error.contains(QLatin1Char('\n')));
    QCOMPARE(FolderEntries(folder.path()), QStringList{"taken"});
    QVERIFY(FolderEntries(folder.filePath(QStringLiteral("taken"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestMapExport)
#include "test_map_export.moc"
