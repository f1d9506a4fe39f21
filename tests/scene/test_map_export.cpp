/*
 * Checks saving a map as a PNG in its two steps: ExportedPicture makes the image, and
 * ExportMapPicture writes it and returns an ExportFailure, or nothing when all went well. Castle
 * supplies one small map for the tests. Expected images come from RenderMap and GradientPicture,
 * and the folder is listed after writing, so that leftovers of a success or a failure show up.
 */
#include "scene/map_export.h"
#include "scene/map_rendering.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// Marks at and beyond the picture's edges, and an arrival point.
LoadedMap Castle()
{
    LoadedMap map;
    map.Number = 3;
    // At 30 by 20 the hidden object at 28,18 is close to the lower right corner, the exit at 27,2
    // close to the right side, and the exit at 40,40 wholly outside.
    map.Picture = GradientPicture(30, 20);
    map.HiddenObjects.Objects = {{28, 18}};
    map.Monsters.Entries = {Monster(0, 1, 1, 0, 1)};
    map.Exits.Entries = {Exit(27, 2, 1), Exit(40, 40, 1)};
    map.Arrival = QPoint(15, 10);
    return map;
}

// Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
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
    // RenderOptions draws the arrival ring by default, while an export does so only when asked;
    // switched off here to match.
    marks.ArrivalRing = false;
    // The picture's own size, not the canvas's: marks beyond it are cut.
    QCOMPARE(ExportedPicture(map, {}), RenderMap(map, QRect(0, 0, 30, 20), marks));
    // The last column, two pixels right of the exit at 27,2: its square is drawn up to the edge
    // and cut there.
    QCOMPARE(ExportedPicture(map, {}).pixel(29, 2), kExitSquareColour);
    QCOMPARE(ExportedPicture(map, {.ArrivalRing = true}), RenderMap(map, QRect(0, 0, 30, 20), RenderOptions()));
    // Plain wins over ArrivalRing: no mark of any kind is left.
    QCOMPARE(ExportedPicture(map, {.Plain = true, .ArrivalRing = true}), GradientPicture(30, 20));
}

void TestMapExport::scaleMakesWholeBlocks_data()
{
    QTest::addColumn<int>("scale");
    // 8 is the largest scale an export accepts.
    for (int scale : {2, 3, 8})
        QTest::addRow("%d", scale) << scale;
}

void TestMapExport::scaleMakesWholeBlocks()
{
    QFETCH(int, scale);
    const LoadedMap map = Castle();
    const QImage single = ExportedPicture(map, {});
    const QImage scaled = ExportedPicture(map, {.Scale = scale});
    // Checked before the loops, so that x / scale and y / scale stay inside the single picture. At
    // scale 3, columns 3, 4 and 5 all come from column 1.
    QCOMPARE(scaled.size(), single.size() * scale);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            QCOMPARE(scaled.pixel(x, y), single.pixel(x / scale, y / scale));
}

void TestMapExport::writesThePngWhole()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("castle.png"));
    // A file is already there, so the export has to replace it, not merely create one.
    QVERIFY(WriteFileBytes(path, "an older file of the same name"));
    QVERIFY(!ExportMapPicture(Castle(), path, {.Scale = 2}));
    QImageReader reader(path, "png");
    // The reader may choose another format for a PNG, and images of different formats do not
    // compare equal.
    QCOMPARE(reader.read().convertToFormat(QImage::Format_RGB32), ExportedPicture(Castle(), {.Scale = 2}));
    QCOMPARE(FolderEntries(folder.path()), QStringList{"castle.png"}); // no temporary file left
}

void TestMapExport::failuresLeaveNoFile_data()
{
    QTest::addColumn<LoadedMap>("map");
    QTest::addColumn<QString>("name"); // below the folder, or absolute
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message"); // how the window tells it; %1 the path

    using Kind = ExportFailure::Kind;
    LoadedMap blank = Castle();
    blank.Picture = QImage();
    QTest::newRow("no picture") << blank << QStringLiteral("out.png") << 1 << int(Kind::NoPicture)
                                << QStringLiteral("У карты 3 нет изображения, которое можно сохранить.");
    QTest::newRow("scale 9") << Castle() << QStringLiteral("out.png") << 9 << int(Kind::BadScale)
                             << QStringLiteral("Масштаб 9 не от 1 до 8.");
    LoadedMap huge = Castle();
    // 2049 * 8 = 16392 and 2048 * 8 = 16384, the size the message names. QImage leaves new pixels
    // uninitialised, hence the fill.
    huge.Picture = QImage(2049, 2048, QImage::Format_RGB32);
    huge.Picture.fill(0);
    QTest::newRow("too large at scale 8")
        << huge << QStringLiteral("out.png") << 8 << int(Kind::TooLarge)
        << QStringLiteral("Карта 3 в масштабе 8 заняла бы 16392 × 16384 точек: слишком большое изображение.");
    QTest::newRow("folder missing") << Castle() << QStringLiteral("missing/out.png") << 1 << int(Kind::CannotWrite)
                                    << QStringLiteral("Не удалось сохранить %1: такой папки нет.");
    QTest::newRow("a folder in the way") << Castle() << QStringLiteral("taken") << 1 << int(Kind::CannotWrite)
                                         << QStringLiteral("Не удалось сохранить %1: под этим именем уже есть папка.");
    // Not even root may create files there.
    QTest::newRow("unwritable folder") << Castle() << QStringLiteral("/proc/mapviewer-export-test.png") << 1
                                       << int(Kind::CannotWrite) << QStringLiteral("Не удалось сохранить %1: ");
}

void TestMapExport::failuresLeaveNoFile()
{
    QFETCH(LoadedMap, map);
    QFETCH(QString, name);
    QFETCH(int, scale);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QTemporaryDir folder;
    // Made for each row though only one row aims at it, so the listing below expects the same
    // single entry every time.
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    // Relative names land in the temporary folder; a name with a leading slash is used as it
    // stands.
    const QString path = name.startsWith(QLatin1Char('/')) ? name : folder.filePath(name);

    const std::optional<ExportFailure> failure = ExportMapPicture(map, path, {.Scale = scale});

    QVERIFY(failure);
    QCOMPARE(int(failure->What), kind);
    const QString text = ExportFailureText(*failure);
    // Only the start is compared, as the row for the unwritable folder leaves the reason after the
    // colon open. arg() is called only where there is a %1, because Qt warns when there is nothing
    // to replace.
    QVERIFY2(text.startsWith(message.contains(QStringLiteral("%1")) ? message.arg(path) : message), qPrintable(text));
    // The window speaks Russian: no English word of the system's may slip in.
    QVERIFY2(!QString(text).remove(path).contains(QRegularExpression(QStringLiteral("[A-Za-z]"))), qPrintable(text));
    QVERIFY(!text.contains(QLatin1Char('\n')));
    QCOMPARE(FolderEntries(folder.path()), QStringList{"taken"});
    // Nothing may have been written inside the folder that was in the way.
    QVERIFY(FolderEntries(folder.filePath(QStringLiteral("taken"))).isEmpty());
    // Also covers the path under /proc, which the listings do not reach. Where the name was taken,
    // the folder itself must still be there as a folder.
    QVERIFY(!QFileInfo::exists(path) || QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(TestMapExport)
#include "test_map_export.moc"
