/*
 * Runs the viewer's --render mode as a separate process without a display and checks the PNG files
 * it writes, pixel by pixel. Render() starts the program in a temporary folder and returns its
 * status and both output streams, ReadPng() loads a result, and Entries() shows which files a run
 * left behind. The successful cases compare marks, scaling and plain output with the generated
 * gradient. The failing cases check that the status is 2, that one line of error is printed and
 * that the output folder stays as it was.
 */
#include "tests/support/test_world.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);
constexpr QRgb kMagenta = 0xffff00ff;
constexpr QRgb kRed = 0xffff0000;

// Status stays -1 when the viewer did not start, ran out of time or crashed. The tests expect 0 or
// 2, so such a run fails the first comparison.
struct Run {
    int Status = -1;
    QString Out;
    QString Err;
};

// The viewer with no display of any kind: a run that touched the window
// system would fail.
Run Render(const QStringList& arguments, const QString& workingFolder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform variable goes too, otherwise a value set for the test run, such as offscreen,
    // would let a window open unnoticed.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.setWorkingDirectory(workingFolder);
    viewer.start(kProgram, arguments);
    if (!viewer.waitForFinished(30000) || viewer.exitStatus() != QProcess::NormalExit)
        return {};
    return {viewer.exitCode(), QString::fromLocal8Bit(viewer.readAllStandardOutput()),
            QString::fromLocal8Bit(viewer.readAllStandardError())};
}

QImage ReadPng(const QString& path)
{
    // QImage equality also compares the pixel format, so every picture is brought to one format
    // before it is compared. A file that cannot be read gives a null image, which fails the checks
    // on size and content.
    return QImageReader(path, "png").read().convertToFormat(QImage::Format_RGB32);
}

QStringList Entries(const QString& folder)
{
    // Hidden entries count as well, so a leftover temporary file with a leading dot would be
    // noticed. QDir sorts by name by default, which lets two listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// The castle: larger than the classic canvas, with marks only beyond it,
// one cut by the picture's edge.
void AddCastle(const TestWorld& world, MapNumber n)
{
    // The tests below probe pixels at fixed offsets from these positions, so moving a mark means
    // changing those checks too. The last exit is centred at (497, 398), three columns and two
    // rows from the end of a 500 x 400 picture, so its square cannot fit whole.
    world.addMap(n,
                 {.Picture = GradientPicture(500, 400),
                  .Title = QStringLiteral("Замок"),
                  .HiddenObjects = QList<HiddenObject>{{450, 100}},
                  .Monsters = QList<MonsterEntry>{Monster(3, 420, 330, 10, 1)},
                  .Exits = QList<ExitEntry>{Exit(480, 350, 1, 20, 20), Exit(497, 398, 1)}});
}

} // namespace

class TestRenderCommand : public QObject {
    Q_OBJECT

private slots:
    void writesTheWholeMapWithItsMarks();
    void scaleAndPlain();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
};

void TestRenderCommand::writesTheWholeMapWithItsMarks()
{
    TestWorld world;
    // A negative map number checks that the -3 after --render is read as its value and not as an
    // option.
    AddCastle(world, -3);
    QTemporaryDir out;

    // The output is relative to the folder the viewer is started in.
    const Run run =
        Render({world.maps(), QStringLiteral("--render"), QStringLiteral("-3"), QStringLiteral("castle.png")},
               out.path());
    QCOMPARE(run.Status, 0);
    // Success is silent on both streams.
    QCOMPARE(run.Out, QString());
    QCOMPARE(run.Err, QString());
    // The exact list also shows that no temporary file stays beside the picture.
    QCOMPARE(Entries(out.path()), QStringList{"castle.png"});
    const QImage picture = ReadPng(out.filePath(QStringLiteral("castle.png")));
    QCOMPARE(picture.size(), QSize(500, 400));
    // The hidden object is at (450, 100), so this pixel lies on the ring 6 to the right of its
    // centre.
    QCOMPARE(picture.pixel(456, 100), kRed);            // hidden-object ring
    QCOMPARE(picture.pixel(418, 328), qRgb(0, 255, 0)); // monster square
    QCOMPARE(picture.pixel(424, 330), kRed);            // its guard ring
    QCOMPARE(picture.pixel(484, 354), kMagenta);        // exit square
    QCOMPARE(picture.pixel(499, 399), kMagenta);        // an exit cut by the edge
    // This point is far from all the marks, so the picture must show through unchanged.
    QCOMPARE(picture.pixel(300, 200), GradientPicture(500, 400).pixel(300, 200));
}

void TestRenderCommand::scaleAndPlain()
{
    TestWorld world;
    AddCastle(world, 3);
    QTemporaryDir out;
    // A failed QCOMPARE in here returns from the lambda alone. The failure is recorded, but the
    // outer test goes on to read the files.
    const auto render = [&](const QString& name, const QStringList& options) {
        const Run run =
            Render(QStringList{world.maps(), QStringLiteral("--render"), QStringLiteral("3"), name} + options,
                   out.path());
        QCOMPARE(run.Status, 0);
        QCOMPARE(run.Out + run.Err, QString());
    };
    render(QStringLiteral("one.png"), {});
    render(QStringLiteral("two.png"), {QStringLiteral("--scale"), QStringLiteral("2")});
    render(QStringLiteral("plain.png"), {QStringLiteral("--plain")});
    render(QStringLiteral("plain3.png"), {QStringLiteral("--plain"), QStringLiteral("--scale"), QStringLiteral("3")});

    const QImage one = ReadPng(out.filePath(QStringLiteral("one.png")));
    const QImage two = ReadPng(out.filePath(QStringLiteral("two.png")));
    QCOMPARE(two.size(), QSize(1000, 800));
    // FastTransformation takes the nearest pixel without blending, so equality shows that the
    // marks are enlarged together with the map and not drawn anew at the larger size.
    QCOMPARE(two, one.scaled(1000, 800, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    // Every map pixel a sharp 2 x 2 block, also at the marks' edges.
    for (const QPoint p : {QPoint(484, 354), QPoint(485, 354), QPoint(479, 349), QPoint(456, 100)})
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                QCOMPARE(two.pixel(2 * p.x() + dx, 2 * p.y() + dy), one.pixel(p));

    // Without marks the output must equal the source picture in each pixel, at scale 3 as the same
    // picture enlarged to 1500 x 1200.
    QCOMPARE(ReadPng(out.filePath(QStringLiteral("plain.png"))), GradientPicture(500, 400));
    QCOMPARE(ReadPng(out.filePath(QStringLiteral("plain3.png"))),
             GradientPicture(500, 400).scaled(1500, 1200, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

void TestRenderCommand::failuresLeaveNoFile_data()
{
    QTest::addColumn<MapNumber>("map");
    QTest::addColumn<QString>("output"); // below the output folder, or absolute
    // Compared as the start of the error line, because the text after "cannot write " varies with
    // the path.
    QTest::addColumn<QString>("message");
    QTest::newRow("no picture file") << MapNumber(7) << QStringLiteral("out.png")
                                     << QStringLiteral("mapviewer: map 7 has no usable picture");
    QTest::newRow("not a picture") << MapNumber(8) << QStringLiteral("out.png")
                                   << QStringLiteral("mapviewer: map 8 has no usable picture");
    QTest::newRow("no such map") << MapNumber(9) << QStringLiteral("out.png")
                                 << QStringLiteral("mapviewer: map 9 has no usable picture");
    QTest::newRow("folder missing") << MapNumber(3) << QStringLiteral("missing/out.png")
                                    << QStringLiteral("mapviewer: cannot write ");
    // The test creates "taken" as an empty folder, so the output name is already in use by
    // something that is not a file.
    QTest::newRow("a folder in the way") << MapNumber(3) << QStringLiteral("taken")
                                         << QStringLiteral("mapviewer: cannot write ");
    // Not even root may create files there.
    QTest::newRow("unwritable folder") << MapNumber(3) << QStringLiteral("/proc/mapviewer-render-test.png")
                                       << QStringLiteral("mapviewer: cannot write ");
    // An existing file is replaced only by a whole new picture.
    QTest::newRow("existing file kept") << MapNumber(7) << QStringLiteral("old.png")
                                        << QStringLiteral("mapviewer: map 7 has no usable picture");
}

void TestRenderCommand::failuresLeaveNoFile()
{
    QFETCH(MapNumber, map);
    QFETCH(QString, output);
    QFETCH(QString, message);
    TestWorld world;
    AddCastle(world, 3);
    // Map 7 has a title and monsters but no picture, map 8 has a picture file with unusable
    // content, and map 9 has no files at all. All three must give the same kind of message.
    world.addMap(7, {.Title = QStringLiteral("Пещера"), .Monsters = QList<MonsterEntry>{Monster(1, 5, 5)}});
    WriteFileBytes(MapFilePath(world.maps(), 8, MapFile::Picture), "not a bitmap at all");
    QTemporaryDir out;
    QVERIFY(QDir(out.path()).mkdir(QStringLiteral("taken")));
    QVERIFY(WriteFileBytes(out.filePath(QStringLiteral("old.png")), "the picture of before"));
    // Taken after the folder and the old file are in place, so later differences come from the
    // viewer alone.
    const QStringList before = Entries(out.path());

    // QTemporaryDir::filePath() refuses absolute names and returns an empty string, so the /proc
    // path is passed on as it is.
    const QString path = output.startsWith(QLatin1Char('/')) ? output : out.filePath(output);

    const Run run = Render({world.maps(), QStringLiteral("--render"), QString::number(map), path}, out.path());

    QCOMPARE(run.Status, 2);
    QCOMPARE(run.Out, QString());
    QVERIFY2(run.Err.startsWith(message), qPrintable(run.Err));
    // One line break in all, and that at the end, means exactly one line of error.
    QCOMPARE(run.Err.count(QLatin1Char('\n')), 1);
    QVERIFY(run.Err.endsWith(QLatin1Char('\n')));
    QCOMPARE(Entries(out.path()), before);
    // The listing above does not descend into folders, so a file put inside "taken" needs a check
    // of its own.
    QVERIFY(Entries(out.filePath(QStringLiteral("taken"))).isEmpty());
    // The output path may exist only where it did before the run, as "taken" and "old.png" do.
    // This also covers the paths outside the listed folder.
    QVERIFY(!QFile::exists(path) || before.contains(QFileInfo(path).fileName()));
    // Checked in every row, since the listing compares names and would miss changed content.
    QFile old(out.filePath(QStringLiteral("old.png")));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the picture of before"));
}

QTEST_GUILESS_MAIN(TestRenderCommand)
#include "test_render_command.moc"
