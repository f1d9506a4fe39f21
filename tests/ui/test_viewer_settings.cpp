/*
 * Exercises the stored viewer settings from three sides: the list of recent folders, the place of
 * a window, and a real viewer process that is told to end. Every test works on one settings file
 * under a temporary configuration folder; initTestCase() redirects Qt there once, and init()
 * empties the file again before each test and each data row. Calls to ViewerSettings go through a
 * newly made object each time, so no test leans on what an earlier object remembers. Two tests
 * also compare snapshots of a game folder to show that nothing is written there.
 */
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_world.h"
#include "ui/viewer_settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace mapview;

namespace {

// A file that cannot be opened reads as an empty string, so a caller can poll for some text before
// the file exists.
QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The settings live in a temporary XDG_CONFIG_HOME, set before anything asks
// Qt where its settings go.
class TestViewerSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void recentFolders_data();
    void recentFolders();
    void writtenAtOnceOutsideTheGameFolder();
    void windowPlace_data();
    void windowPlace();
    void viewerEndedBySigtermRemembersItsFolder();

private:
    QTemporaryDir config_;
    QTemporaryDir folders_;
};

// Has to run before any ViewerSettings object is made. The comparison proves that the redirection
// took effect; QtTest runs no test after a failing initTestCase(), so init() cannot then clear the
// settings of whoever runs the tests.
void TestViewerSettings::initTestCase()
{
    QVERIFY(config_.isValid() && folders_.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config_.path()));
    QCOMPARE(ViewerSettings::filePath(), config_.path() + QStringLiteral("/mapviewer/mapviewer.conf"));
}

void TestViewerSettings::init()
{
    // The same organisation and application names as in the path checked by initTestCase(), so
    // this clears the very file the tests read.
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("mapviewer"),
                    QStringLiteral("mapviewer"));
    store.clear();
    store.sync();
}

void TestViewerSettings::recentFolders_data()
{
    QTest::addColumn<QStringList>("opened");  // as written, under a temporary folder
    QTest::addColumn<QStringList>("removed"); // afterwards
    QTest::addColumn<QStringList>("recent");
    QTest::addColumn<QString>("last");

    QTest::newRow("newest first") << QStringList{"a", "b", "c"} << QStringList() << QStringList{"c", "b", "a"} << "c";
    QTest::newRow("opened again moves to the front")
        << QStringList{"a", "b", "c", "a"} << QStringList() << QStringList{"a", "c", "b"} << "a";
    // Folders 0 to 9 are opened in that order, so 9 is the newest; with eight places, 1 and 0 drop
    // out.
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten.append(QString::number(i));
    QTest::newRow("eight at most") << ten << QStringList() << QStringList{"9", "8", "7", "6", "5", "4", "3", "2"}
                                   << "9";
    QTest::newRow("missing ones left out")
        << QStringList{"a", "b", "c"} << QStringList{"b"} << QStringList{"c", "a"} << "c";
    // The list skips the removed folder, but lastFolder() does not fall back to the next one: it
    // comes back empty.
    QTest::newRow("the last folder gone") << QStringList{"a", "b"} << QStringList{"b"} << QStringList{"a"} << "";
    // "a/" and "b/../a" both clean to "a", so four openings leave two entries, and the last of
    // them puts "a" in front.
    QTest::newRow("one folder written three ways")
        << QStringList{"a", "b", "a/", "b/../a"} << QStringList() << QStringList{"a", "b"} << "a";
    // The gone folder no longer takes a place: eight live ones fit.
    QTest::newRow("gone ones make room") << (QStringList{"gone"} + ten) << QStringList{"gone"}
                                         << QStringList{"9", "8", "7", "6", "5", "4", "3", "2"} << "9";
}

void TestViewerSettings::recentFolders()
{
    QFETCH(QStringList, opened);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, recent);
    QFETCH(QString, last);

    QTemporaryDir root(folders_.path() + QStringLiteral("/XXXXXX"));
    // Expected paths are cleaned here, while noteFolderOpened() below gets each name as the row
    // spells it. That difference is what the row with several spellings tests.
    const auto full = [&root](const QString& name) { return QDir::cleanPath(root.filePath(name)); };
    for (const QString& name : std::as_const(opened))
        QVERIFY(QDir().mkpath(full(name)));
    for (const QString& name : std::as_const(opened))
        ViewerSettings().noteFolderOpened(root.path() + QLatin1Char('/') + name);
    for (const QString& name : std::as_const(removed))
        QVERIFY(QDir(full(name)).removeRecursively());

    QStringList expected;
    for (const QString& name : std::as_const(recent))
        expected.append(full(name));
    QCOMPARE(ViewerSettings().recentFolders(), expected);
    // An empty name must stay an empty string; full() would turn it into the root folder.
    QCOMPARE(ViewerSettings().lastFolder(), last.isEmpty() ? QString() : full(last));
}

void TestViewerSettings::writtenAtOnceOutsideTheGameFolder()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(8, 8), .Title = QStringLiteral("Деревня")});
    const QStringList before = FolderSnapshot(world.root());

    ViewerSettings().noteFolderOpened(world.maps());
    ViewerSettings().setWindowPlace(QStringLiteral("main"), QPoint(10, 20), QSize(300, 200));
    // On disk now, not at some later sync or at exit.
    const QString text = ReadText(config_.path() + QStringLiteral("/mapviewer/mapviewer.conf"));
    QVERIFY2(text.contains(world.maps()), qPrintable(text));
    // QSettings writes a slash inside a key, below the section name, as a backslash in this
    // format.
    QVERIFY2(text.contains(QStringLiteral("main\\position")), qPrintable(text));
    const QStringList after = FolderSnapshot(world.root());
    QVERIFY2(before == after, qPrintable(SnapshotDifference(before, after)));
}

void TestViewerSettings::windowPlace_data()
{
    QTest::addColumn<bool>("keepSize");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<bool>("positionBack");

    QTest::newRow("position and size") << true << QPoint(100, 120) << true;
    QTest::newRow("position only") << false << QPoint(100, 120) << true;
    QTest::newRow("no screen shows it any more") << true << QPoint(20000, 20000) << false;
}

// Two windows share one key in turn. The first lives in its own block, so it is destroyed before
// the second asks for the stored place.
void TestViewerSettings::windowPlace()
{
    QFETCH(bool, keepSize);
    QFETCH(QPoint, position);
    QFETCH(bool, positionBack);
    const auto keep = keepSize ? WindowPlaceKeeper::Keep::PositionAndSize : WindowPlaceKeeper::Keep::PositionOnly;
    const QString key = QStringLiteral("window");
    const QSize size(310, 210);
    const QSize defaultSize(150, 100);

    {
        QWidget window;
        window.resize(defaultSize);
        WindowPlaceKeeper::install(&window, key, keep);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.move(position);
        window.resize(size);
        // Written soon after the move, without the window closing.
        QTRY_COMPARE_WITH_TIMEOUT(ViewerSettings().windowPosition(key), std::optional(position), 5000);
        // Read as soon as the position is there, with no further wait, so the size has to be
        // stored by then too. With PositionOnly no size may be stored at all.
        QCOMPARE(ViewerSettings().windowSize(key), keepSize ? std::optional(size) : std::nullopt);
    }

    QWidget again;
    again.resize(defaultSize);
    const QPoint unplaced = again.pos();
    // The stored place must be applied during install(): the checks below never show the window.
    WindowPlaceKeeper::install(&again, key, keep);
    QCOMPARE(again.pos(), positionBack ? position : unplaced);
    QCOMPARE(again.size(), keepSize ? size : defaultSize);
}

void TestViewerSettings::viewerEndedBySigtermRemembersItsFolder()
{
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(8, 8), .Title = QStringLiteral("Деревня")});
    const QStringList before = FolderSnapshot(world.root());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The child process shares the temporary configuration folder, so this process can read what
    // it writes.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.start(QStringLiteral(MAPVIEWER_PROGRAM), {world.maps()});
    QVERIFY(viewer.waitForStarted(10000));
    const QString file = config_.path() + QStringLiteral("/mapviewer/mapviewer.conf");
    // Waiting for the folder before terminate(), and checking that the process still runs, shows
    // that the write does not depend on an orderly exit.
    QTRY_VERIFY_WITH_TIMEOUT(ReadText(file).contains(world.maps()), 20000);
    QCOMPARE(viewer.state(), QProcess::Running);
    viewer.terminate();
    QVERIFY(viewer.waitForFinished(10000));

    QSettings store(file, QSettings::NativeFormat);
    QCOMPARE(store.value(QStringLiteral("folders/last")).toString(), world.maps());
    const QStringList after = FolderSnapshot(world.root());
    QVERIFY2(before == after, qPrintable(SnapshotDifference(before, after)));
}

QTEST_MAIN(TestViewerSettings)
#include "test_viewer_settings.moc"
