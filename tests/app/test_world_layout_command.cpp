/*
 * Runs the viewer on one prepared landscape world and checks the positions it reports with
 * --world-layout and the pictures it draws with --world-picture. Positions are compared with fixed
 * text and JSON. Pictures are compared pixel by pixel, either with images built by the test
 * support code or with other pictures from the same program. Failing runs get a folder of their
 * own, where the test checks that nothing was added or changed.
 */
#include "tests/support/landscape_world.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);

// A default Run, with status -1, stands for a process that did not start, did not finish in time
// or crashed. No test expects -1, so such a run fails at the status check.
struct Run {
    int Status = -1;
    QByteArray Out;
    QString Err;
};

// With no display of any kind: a run that touched the window system fails.
Run Viewer(const QStringList& arguments)
{
    // Starts from the caller's environment, so that other settings such as library paths still
    // reach the program. QT_QPA_PLATFORM goes too, because a value such as "offscreen" would let a
    // run that opens a window system pass.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.start(kProgram, arguments);
    // waitForFinished also returns false when the program could not be started. After the 60
    // second limit the QProcess destructor kills the child, so none outlives the call.
    if (!viewer.waitForFinished(60000) || viewer.exitStatus() != QProcess::NormalExit)
        return {};
    return {viewer.exitCode(), viewer.readAllStandardOutput(), QString::fromLocal8Bit(viewer.readAllStandardError())};
}

QImage ReadPng(const QString& path)
{
    // A file that cannot be read gives a null image here, not an error. The fixed format gives
    // both sides of a comparison the same layout of pixels.
    return QImageReader(path, "png").read().convertToFormat(QImage::Format_ARGB32);
}

QStringList Entries(const QString& folder)
{
    // Hidden entries are listed too, so a leftover whose name starts with a dot is seen.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class WorldLayoutCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutText();
    void layoutJson();
    void plainPictureIsTheLandscape();
    void marksAsRenderDrawsThem();
    void reducedIsTheBoxFilter_data();
    void reducedIsTheBoxFilter();
    void landOfAMap();
    void failures_data();
    void failures();
    void tooWideNamesAScaleThatFits();

private:
    // Filled once in initTestCase and then just read, so the tests do not depend on each other
    // through it.
    TestWorld world_;
    QTemporaryDir out_;
};

void WorldLayoutCommandTest::initTestCase()
{
    WriteLandscapeWorld(world_);
    // A failure here makes Qt Test skip the remaining tests, which would otherwise have nowhere to
    // write.
    QVERIFY(out_.isValid());
}

void WorldLayoutCommandTest::layoutText()
{
    const Run run = Viewer({world_.maps(), QStringLiteral("--world-layout")});
    QCOMPARE(run.Status, 0);
    // The first rows are land, map, x, y, width and height. Map 9 has no size but keeps its tabs,
    // so the column count holds. Map 5 covers x 200 to 259 and y 60 to 99, map 2 covers x 120 to
    // 299 and y 0 to 89, hence the overlap of 2 and 5. Map 4 starts at y 100, just below 5, and so
    // does not overlap it.
    QCOMPARE(run.Out,
             QByteArray("1\t1\t0\t0\t120\t90\n"
                        "1\t2\t120\t0\t180\t90\n"
                        "1\t3\t0\t90\t150\t110\n"
                        "1\t4\t150\t100\t150\t100\n"
                        "1\t5\t200\t60\t60\t40\n"
                        "7\t7\t0\t0\t40\t40\n"
                        "9\t9\t0\t0\t\t\n"
                        "conflict\t3\t2\t2\t10\t0\n"
                        "overlap\t2\t5\n"));
}

void WorldLayoutCommandTest::layoutJson()
{
    const Run run = Viewer({world_.maps(), QStringLiteral("--world-layout"), QStringLiteral("--json")});
    QCOMPARE(run.Status, 0);
    QVERIFY(run.Out.endsWith('\n'));
    const QJsonDocument document = QJsonDocument::fromJson(run.Out);
    const QByteArray expected = R"({"lands": [
        {"land": 1, "maps": [
            {"map": 1, "x": 0, "y": 0, "width": 120, "height": 90},
            {"map": 2, "x": 120, "y": 0, "width": 180, "height": 90},
            {"map": 3, "x": 0, "y": 90, "width": 150, "height": 110},
            {"map": 4, "x": 150, "y": 100, "width": 150, "height": 100},
            {"map": 5, "x": 200, "y": 60, "width": 60, "height": 40}]},
        {"land": 7, "maps": [{"map": 7, "x": 0, "y": 0, "width": 40, "height": 40}]},
        {"land": 9, "maps": [{"map": 9, "x": 0, "y": 0, "width": null, "height": null}]}],
        "conflicts": [{"map": 3, "index": 2, "target": 2, "dx": 10, "dy": 0}],
        "overlaps": [{"a": 2, "b": 5}]})";
    // Both sides pass through QJsonDocument, so spacing and the order of keys do not matter, while
    // the order of array elements does. An unknown size must be null, not 0 or absent.
    QCOMPARE(document.toJson(QJsonDocument::Compact), QJsonDocument::fromJson(expected).toJson(QJsonDocument::Compact));
}

void WorldLayoutCommandTest::plainPictureIsTheLandscape()
{
    const QString path = out_.filePath(QStringLiteral("plain.png"));
    const Run run = Viewer({world_.maps(), QStringLiteral("--world-picture"), path, QStringLiteral("--plain")});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Out, QByteArray());
    // FirstDifference returns an empty string for equal images and otherwise a text that goes into
    // the failure message.
    const QString difference = FirstDifference(ReadPng(path), ExpectedLandscape());
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// Each map at its place exactly as --render writes it; 2 lies under 5.
void WorldLayoutCommandTest::marksAsRenderDrawsThem()
{
    const QString path = out_.filePath(QStringLiteral("marks.png"));
    QCOMPARE(Viewer({world_.maps(), QStringLiteral("--world-picture"), path}).Status, 0);
    const QImage land = ReadPng(path);
    // Map 2 is skipped because 5 covers part of it, so its cut-out would not match its own
    // picture.
    for (const LandscapePiece& piece : LandscapePieces()) {
        if (piece.Number == 2)
            continue;
        const QString single = out_.filePath(QStringLiteral("map%1.png").arg(piece.Number));
        QCOMPARE(Viewer({world_.maps(), QStringLiteral("--render"), QString::number(piece.Number), single}).Status, 0);
        const QString difference = FirstDifference(land.copy(piece.Place), ReadPng(single));
        QVERIFY2(difference.isEmpty(), qPrintable(QStringLiteral("map %1 %2").arg(piece.Number).arg(difference)));
    }
    QCOMPARE(land.pixel(112, 42), 0xffff00ffu);             // 1's exit east, drawn
    // Row 95 lies below map 2, which ends at 89, and above map 4, which starts at 100. Here map 5
    // alone supplies the pixel.
    QCOMPARE(land.pixel(200, 95), LandscapePixel(200, 95)); // 5 over the gap
    // One pixel left of map 5. Map 3 ends at x 149, so no map covers this point and it stays fully
    // transparent.
    QCOMPARE(land.pixel(199, 95), 0u);
}

void WorldLayoutCommandTest::reducedIsTheBoxFilter_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<int>("reduction");
    // Every map edge in this land is even, so no 2 x 2 square spans two maps.
    QTest::newRow("1/2") << "1/2" << 2;
    // The edge at y 90 falls inside the square of rows 88 to 95, so pixels of different maps must
    // be averaged together.
    QTest::newRow("1/8, squares across map edges") << "1/8" << 8;
    // The land is 300 x 200. Four squares reach x 256, and the last 44 columns fill just part of a
    // fifth.
    QTest::newRow("1/64, one square wider than the land") << "1/64" << 64;
}

void WorldLayoutCommandTest::reducedIsTheBoxFilter()
{
    QFETCH(QString, scale);
    QFETCH(int, reduction);
    const QString full = out_.filePath(QStringLiteral("full.png"));
    const QString reduced = out_.filePath(QStringLiteral("reduced.png"));
    // The reference is the program's own full-size picture, so this test covers the reduction
    // alone. marksAsRenderDrawsThem covers the full-size pixels.
    QCOMPARE(Viewer({world_.maps(), QStringLiteral("--world-picture"), full}).Status, 0);
    QCOMPARE(Viewer({world_.maps(), QStringLiteral("--world-picture"), reduced, QStringLiteral("--scale"), scale})
                 .Status,
             0);
    const QString difference = FirstDifference(ReadPng(reduced), BoxFiltered(ReadPng(full), reduction));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void WorldLayoutCommandTest::landOfAMap()
{
    const QString path = out_.filePath(QStringLiteral("seven.png"));
    const Run run = Viewer({world_.maps(), QStringLiteral("--world-picture"), path, QStringLiteral("--land"),
                            QStringLiteral("7"), QStringLiteral("--plain")});
    QCOMPARE(run.Status, 0);
    // Map 7 is the one map of its land, so the picture must be exactly that map's 40 x 40
    // gradient.
    QCOMPARE(FirstDifference(ReadPng(path), GradientPicture(40, 40).convertToFormat(QImage::Format_ARGB32)), QString());
}

void WorldLayoutCommandTest::failures_data()
{
    QTest::addColumn<QStringList>("arguments"); // OUT is added first, in a folder that exists unless told
    QTest::addColumn<bool>("folderMissing");
    QTest::addColumn<QString>("message");
    QTest::newRow("land of no map") << QStringList{"--land", "99"} << false << "map 99 is not in the catalogue";
    // Map 9 is in the layout but has no size, so its land has nothing to draw.
    QTest::newRow("land without a picture") << QStringList{"--land", "9"} << false << "land 9 has no picture";
    QTest::newRow("scale not a power of two") << QStringList{"--scale", "1/3"} << false << "--scale takes 1, 1/2";
    QTest::newRow("scale above 1") << QStringList{"--scale", "2"} << false << "--scale takes 1, 1/2";
    // No options are passed, which leaves the missing folder as the cause of the refusal.
    QTest::newRow("unwritable") << QStringList() << true << "cannot write";
}

// Nothing is left behind and a file already there stays as it was.
void WorldLayoutCommandTest::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, folderMissing);
    QFETCH(QString, message);
    QTemporaryDir folder;
    const QString path = folderMissing ? folder.filePath(QStringLiteral("gone/w.png")) : folder.filePath("w.png");
    // The old contents make an early overwrite visible: a program that opened the file before
    // checking its arguments would have emptied it.
    if (!folderMissing)
        QVERIFY(WriteFileBytes(path, "before"));
    const Run run = Viewer(QStringList{world_.maps(), QStringLiteral("--world-picture"), path} + arguments);
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
    QCOMPARE(run.Out, QByteArray());
    if (folderMissing) {
        // An empty listing also shows that the missing folder was not created.
        QCOMPARE(Entries(folder.path()), QStringList());
    } else {
        QCOMPARE(Entries(folder.path()), QStringList{"w.png"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("before"));
    }
}

// 34 maps of 30000 x 1 in a row: 1,020,000 pixels, past what PNG readers
// take at scale 1 but not at 1/2.
void WorldLayoutCommandTest::tooWideNamesAScaleThatFits()
{
    TestWorld world;
    const QImage strip = GradientPicture(30000, 1);
    // Each exit sits in the last column, x 29999, and leads to the next map, which chains the
    // strips into a row. The exit of map 34 names 35, which does not exist and adds no width.
    for (MapNumber n = 1; n <= 34; ++n)
        world.addMap(n,
                     {.Picture = strip,
                      .Variant = BitmapVariant::Paletted8,
                      .Exits = QList<ExitEntry>{Exit(29999, 0, MapNumber(n + 1), 0, 0)}});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("wide.png"));
    const Run run = Viewer({world.maps(), QStringLiteral("--world-picture"), path});
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Err.contains(QLatin1String("1020000 x 1 pixels")), qPrintable(run.Err));
    // Half of 1,020,000 is 510,000, so the message can name the first reduction as one that works.
    QVERIFY2(run.Err.contains(QLatin1String("--scale 1/2 fits")), qPrintable(run.Err));
    QCOMPARE(Entries(folder.path()), QStringList());
}

// QImage and the PNG reader work without a GUI application, so the guiless main is enough for
// comparing pictures.
QTEST_GUILESS_MAIN(WorldLayoutCommandTest)
#include "test_world_layout_command.moc"
