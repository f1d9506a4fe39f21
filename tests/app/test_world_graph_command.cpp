/*
 * Starts the viewer as a separate process with --world-graph and checks its exit status, its two
 * output streams and the files it writes. initTestCase builds two worlds, one of plain maps and
 * one of lands, and the tests pass their folders on the command line. Successful runs write into
 * one shared folder or to standard output, where the DOT is read back line by line into sorted
 * names and edges. Refused runs get a fresh temporary folder each, so that a listing afterwards
 * shows whether anything was left.
 */
#include "tests/support/headless_run.h"
#include "tests/support/land_graph_world.h"
#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace mapview;

namespace {

// The macro must expand to a string literal, since QStringLiteral builds its data at compile time.
const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);

using Run = HeadlessRun;

// As a script runs it, with no display of any kind.
Run Viewer(const QStringList& arguments)
{
    return RunWithoutDisplay(kProgram, arguments, {}, 60000);
}

// The node names in DOT, sorted, and its edges as "a -> b".
QStringList DotNodes(const QByteArray& dot)
{
    // A node is known by the way its statement opens: either "[height=" follows the name or the
    // line ends with "[". For "3<tab>[height=0.5," the text before the first tab, then before the
    // first space, is "3". A line such as "graph [bb=..." matches neither form and is passed over.
    QStringList found;
    for (const QByteArray& line : dot.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (!trimmed.contains("->") && (trimmed.contains("[height=") || trimmed.endsWith('[')))
            found.append(QString::fromUtf8(trimmed.split('\t').first().split(' ').first()));
    }
    // The order is that of text, not of numbers: "-3" comes before "1", and "10" would come before
    // "2". Lists compared with this result must be written in the same order.
    found.sort();
    return found;
}

QStringList DotEdges(const QByteArray& dot)
{
    // simplified() turns tabs and runs of spaces into single spaces, so an edge line splits into
    // source, arrow, target and then its attributes. The size check comes first because words[2]
    // is read afterwards. Repeated edges stay in the list, so an edge written twice makes a
    // comparison fail.
    QStringList found;
    for (const QByteArray& line : dot.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 3 && words[1] == "->")
            found.append(QString::fromUtf8(words[0] + " -> " + words[2]));
    }
    found.sort();
    return found;
}

// 1 <-> 2, 2 -> 3, 3 -> -3 (no files); 6 alone.
void WriteWorld(const TestWorld& world)
{
    // Map 1 carries the title that the svg row of formats_data looks for, in Cyrillic so that the
    // encoding is tested as well.
    world.addMap(1,
                 {.Picture = GradientPicture(4, 4),
                  .Title = QStringLiteral("Деревня"),
                  .Exits = QList<ExitEntry>{Exit(1, 1, 2)}});
    world.addMap(2, {.Picture = GradientPicture(4, 4), .Exits = QList<ExitEntry>{Exit(2, 2, 1), Exit(3, 3, 3)}});
    // Number -3 is never added as a map. It gets a node because this exit points at it, while map
    // 6 gets one without any exits.
    world.addMap(3, {.Picture = GradientPicture(4, 4), .Exits = QList<ExitEntry>{Exit(4, 4, -3)}});
    world.addMap(6, {.Picture = GradientPicture(4, 4)});
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. Qt Test calls initTestCase before the others.
class WorldGraphCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formats_data();
    void formats();
    void neighbourhood_data();
    void neighbourhood();
    void refused_data();
    void refused();
    void largeWorldPictureIsBounded();
    void lands_data();
    void lands();
    void landsDrawn();
    void landsRefused_data();
    void landsRefused();

private:
    // Both worlds are set in initTestCase, so the tests dereference them without a null check.
    std::unique_ptr<TestWorld> world_;
    std::unique_ptr<TestWorld> lands_;
    // Shared by all tests of successful runs that write a file, and removed with the test object.
    // Tests that add a file need a name not used elsewhere, or they could read another test's
    // result.
    QTemporaryDir out_;
};

void WorldGraphCommandTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteWorld(*world_);
    lands_ = std::make_unique<TestWorld>();
    // The title holds a tag, an entity and \N, which Graphviz would replace with the node's name.
    // landsDrawn checks that all three come out as plain text.
    WriteLandWorld(*lands_, QStringLiteral("<b>&amp;\\N"));
}

void WorldGraphCommandTest::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("holds");

    // Graphviz adds pos= when it has laid a graph out, so finding it tells a finished layout from
    // a bare list of nodes and edges.
    QTest::newRow("dot") << "world.dot" << QByteArray("digraph") << QByteArray("pos=");
    QTest::newRow("svg") << "world.svg" << QByteArray("<?xml") << QByteArray("Деревня(1)");
    // IEND names the closing chunk of a PNG, so this row also fails on a file that was cut short.
    QTest::newRow("png, any case") << "world.PNG" << QByteArray("\x89PNG") << QByteArray("IEND");
}

void WorldGraphCommandTest::formats()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, holds);

    const QString path = out_.filePath(name);
    const Run run = Viewer({world_->maps(), "--world-graph", path});
    // The error text is compared before the status, so a failing run shows its message and not
    // just a number.
    QCOMPARE(run.Err, QByteArray());
    QCOMPARE(run.Status, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith(start));
    QVERIFY(bytes.contains(holds));
}

void WorldGraphCommandTest::neighbourhood_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("nodes");

    QTest::newRow("whole world") << QStringList{} << QStringList{"-3", "1", "2", "3", "6"};
    QTest::newRow("around 1, radius 1") << QStringList{"--around", "1", "--radius", "1"} << QStringList{"1", "2"};
    // Exits count in both directions here: -3 has none of its own and is reached from 3, which is
    // reached from 2. That makes two steps, the default radius; map 1 would be a third.
    QTest::newRow("around -3, default radius") << QStringList{"--around", "-3"} << QStringList{"-3", "2", "3"};
}

// DOT on standard output, as a viewer reads it from a child process.
void WorldGraphCommandTest::neighbourhood()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, nodes);

    const Run run = Viewer(QStringList{world_->maps(), "--world-graph", "-"} + options);
    QCOMPARE(run.Status, 0);
    QStringList found;
    for (const QByteArray& line : run.Out.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.contains("[height=") || trimmed.endsWith('['))
            found.append(QString::fromUtf8(trimmed.split('\t').first().split(' ').first()));
    }
    found.sort();
    // With both sides sorted, neither the order of the rows' lists nor the order in which nodes
    // are written matters.
    QStringList expected = nodes;
    expected.sort();
    QCOMPARE(found, expected);
}

void WorldGraphCommandTest::refused_data()
{
    // "@" marks where refused() puts the output path, which lies in a folder made for that row.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");

    QTest::newRow("unknown extension") << QStringList{"--world-graph", "@"} << "world.gif";
    // This row and the next lie just outside the accepted radius, 1 to 5.
    QTest::newRow("radius 0") << QStringList{"--world-graph", "@", "--radius", "0"} << "world.svg";
    QTest::newRow("radius 6") << QStringList{"--world-graph", "@", "--around", "1", "--radius", "6"} << "world.svg";
    QTest::newRow("map not in the world") << QStringList{"--world-graph", "@", "--around", "7"} << "world.svg";
    QTest::newRow("around without the graph") << QStringList{"--atlas", "--around", "1"} << "";
    // The parent folder does not exist. The listing in refused() shows that the program does not
    // create it either.
    QTest::newRow("unwritable") << QStringList{"--world-graph", "@"} << "missing/world.svg";
    QTest::newRow("a folder") << QStringList{"--world-graph", "@"} << "folder.svg";
}

void WorldGraphCommandTest::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);

    QTemporaryDir dir;
    // Made for every row, though just the last one aims at it, so that the same listing is
    // expected each time.
    QVERIFY(QDir(dir.path()).mkdir("folder.svg"));
    arguments.replaceInStrings(QStringLiteral("@"), dir.filePath(output));
    const Run run = Viewer(QStringList{world_->maps()} + arguments);
    QCOMPARE(run.Status, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY(run.Err.startsWith("mapviewer: "));
    // One newline means the refusal is a single line, with no usage text after it.
    QCOMPARE(run.Err.count('\n'), 1);
    // Nothing is left behind, not even a temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"folder.svg"});
}

// Hundreds of maps with long titles, each joined to the next ten: laid out
// at Graphviz's size, the drawing runs to tens of thousands of pixels a side.
void WorldGraphCommandTest::largeWorldPictureIsBounded()
{
    const TestWorld world;
    constexpr int kMaps = 300;
    for (int n = 1; n <= kMaps; ++n) {
        QList<ExitEntry> exits;
        // Targets are n + 7, n + 14 and so on to n + 70, wrapped into 1 to 300: map 300 at step 10
        // gives 369 % 300 + 1 = 70. The ten targets differ and none is the map itself.
        for (int step = 1; step <= 10; ++step)
            exits.append(Exit(int16_t(step), 1, int16_t((n + step * 7 - 1) % kMaps + 1)));
        world.addMap(int16_t(n),
                     {.Picture = GradientPicture(2, 2),
                      .Title = QStringLiteral("Подземелье номер %1").arg(n),
                      .Exits = exits});
    }
    const QString path = out_.filePath(QStringLiteral("large.png"));

    const Run run = Viewer({world.maps(), "--world-graph", path});
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Err, QByteArray());
    // The size comes from the PNG header, so the picture need not be decoded. A file that cannot
    // be read gives an invalid size, which the next check catches.
    QImageReader reader(path, "png");
    const QSize size = reader.size();
    QVERIFY2(size.isValid() && size.width() <= 8192 && size.height() <= 8192,
             qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    // Scaled down to the bound, not cut to a corner of the world.
    QVERIFY(std::max(size.width(), size.height()) > 4096);
}

void WorldGraphCommandTest::lands_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("edges");

    // Lands 1, 3 and 5 form a ring, and 6 hangs off 5.
    const QStringList all{"1 -> 3", "3 -> 5", "5 -> 1", "5 -> 6"};
    QTest::newRow("every land") << QStringList{} << QStringList{"1", "3", "5", "6"} << all;
    // A map names its land; the radius counts joins between lands.
    QTest::newRow("around a map of land 3") << QStringList{"--around", "4", "--radius", "1"}
                                            << QStringList{"1", "3", "5"} << QStringList{"1 -> 3", "3 -> 5", "5 -> 1"};
    QTest::newRow("around 6") << QStringList{"--around", "6", "--radius", "1"} << QStringList{"5", "6"}
                              << QStringList{"5 -> 6"};
    // No radius is given, so the default of 2 applies: one join reaches 5, the second reaches 1
    // and 3.
    QTest::newRow("around 6, radius 2") << QStringList{"--around", "6"} << QStringList{"1", "3", "5", "6"} << all;
}

// DOT on standard output, named by land numbers as a window reads it back.
void WorldGraphCommandTest::lands()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, edges);

    const Run run = Viewer(QStringList{lands_->maps(), "--world-graph", "-", "--lands"} + options);
    QCOMPARE(run.Err, QByteArray());
    QCOMPARE(run.Status, 0);
    // The rows' lists are not sorted here, so they must already stand in text order.
    QCOMPARE(DotNodes(run.Out), nodes);
    QCOMPARE(DotEdges(run.Out), edges);
}

// Title and count as text, whatever the title holds; the same world gives
// the same bytes.
void WorldGraphCommandTest::landsDrawn()
{
    for (const char* name : {"lands.svg", "lands.dot"}) {
        const QString path = out_.filePath(QLatin1String(name));
        QByteArray first;
        // The second run writes over the first one's file, so it tests replacing a file as well as
        // repeatable output.
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(Viewer({lands_->maps(), "--world-graph", path, "--lands"}).Status, 0);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            if (run == 1)
                QVERIFY2(bytes == first, name);
            first = bytes;
        }
        if (path.endsWith(QLatin1String(".svg"))) {
            QVERIFY(first.contains("Деревня(1)"));
            QVERIFY(first.contains("2 карты"));
            QVERIFY(first.contains("1 карта"));
            // The title's own "&amp;" becomes "&amp;amp;", because its ampersand is escaped once
            // more. A viewer then shows the characters of the title itself.
            QVERIFY(first.contains("&lt;b&gt;&amp;amp;\\N(4)"));
            QVERIFY(!first.contains("<b>"));
            QVERIFY(first.contains("Карт: 2")); // the land's tooltip
            // Thumbnails of the two lands of two maps, within the file
            // itself: no path to a temporary file that is gone.
            QList<QSize> thumbnails;
            const QByteArray prefix = "xlink:href=\"data:image/png;base64,";
            // Collects the embedded pictures in file order: each runs from the end of the prefix
            // to the closing quote. Data that is not a PNG would give an empty size and fail the
            // comparison below.
            for (qsizetype at = first.indexOf(prefix); at >= 0; at = first.indexOf(prefix, at + 1)) {
                const qsizetype start = at + prefix.size();
                const QByteArray png = QByteArray::fromBase64(first.mid(start, first.indexOf('"', start) - start));
                thumbnails.append(QImage::fromData(png, "PNG").size());
            }
            QCOMPARE(thumbnails, (QList<QSize>{{160, 64}, {90, 60}}));
            // Equal counts mean that every link in the file is embedded data.
            QCOMPARE(first.count("xlink:href="), first.count("xlink:href=\"data:"));
        } else {
            // DOT needs other escapes than SVG: the ampersand is escaped because Graphviz decodes
            // entities in labels, and the backslash is doubled so that \N stays text. The single
            // \n before the count is the label's line break. In this raw string they are all
            // literal characters.
            QVERIFY(first.contains(R"(label="<b>&amp;amp;\\N(4)\n2 карты")"));
            QVERIFY(!first.contains("image="));
        }
    }
    const QString png = out_.filePath(QStringLiteral("lands.png"));
    QCOMPARE(Viewer({lands_->maps(), "--world-graph", png, "--lands"}).Status, 0);
    QVERIFY(QImageReader(png, "png").size().isValid());
    // A neighbourhood of lands of one map each: nothing to show but labels.
    const QString near = out_.filePath(QStringLiteral("near.svg"));
    // Radius 1 around 6 keeps lands 5 and 6, as in lands_data.
    QCOMPARE(Viewer({lands_->maps(), "--world-graph", near, "--lands", "--around", "6", "--radius", "1"}).Status, 0);
    QFile nearFile(near);
    QVERIFY(nearFile.open(QIODevice::ReadOnly));
    const QByteArray nearSvg = nearFile.readAll();
    QVERIFY(nearSvg.contains("Башня(6)"));
    QVERIFY(!nearSvg.contains("<image"));
}

void WorldGraphCommandTest::landsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("message");

    // Map 99 exists but belongs to no land, while 77 does not exist at all. The two cases must
    // give different messages.
    QTest::newRow("a map in no land") << QStringList{"--around", "99"} << QByteArray("map 99 lies in no land");
    QTest::newRow("no such map") << QStringList{"--around", "77"} << QByteArray("no map 77");
    QTest::newRow("radius 6") << QStringList{"--around", "1", "--radius", "6"} << QByteArray("--radius takes 1 to 5");
}

void WorldGraphCommandTest::landsRefused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);

    QTemporaryDir dir;
    const Run run =
        Viewer(QStringList{lands_->maps(), "--world-graph", dir.filePath("lands.svg"), "--lands"} + arguments);
    QCOMPARE(run.Status, 2);
    QVERIFY2(run.Err.startsWith("mapviewer: " + message), run.Err.constData());
    // The folder started empty, so any entry at all is a leftover.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// The guiless main creates a QCoreApplication, so the test itself needs no display either. The moc
// file is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(WorldGraphCommandTest)
#include "test_world_graph_command.moc"
