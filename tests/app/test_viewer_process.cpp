#include "tests/support/process_census.h"
#include "tests/support/test_world.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/inotify.h>
#include <unistd.h>

using namespace mapview;

namespace {

const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);

// No display of any kind: a run that touched the window system would fail.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Reports the files opened in one folder, so a test can see which folder a
// started viewer reads without asking the viewer anything.
class OpenedFiles {
public:
    explicit OpenedFiles(const QString& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0)
            watching_ = ::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    ~OpenedFiles()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool isWatching() const { return watching_; }

    // True once a file of that name is opened there, false when the process
    // ends first or the time is up.
    bool waitFor(const QString& name, QProcess& process, int milliseconds)
    {
        const QByteArray wanted = QFile::encodeName(name);
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired()) {
            alignas(inotify_event) char events[4096];
            const ssize_t length = ::read(fd_, events, sizeof events);
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && wanted == event->name)
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
            if (process.state() == QProcess::NotRunning || process.waitForFinished(50))
                return false;
        }
        return false;
    }

private:
    int fd_ = -1;
    bool watching_ = false;
};

} // namespace

class ViewerProcessTest : public QObject {
    Q_OBJECT

private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void opensTheRightFolder_data();
    void opensTheRightFolder();
    void noLayoutChildOutlivesTheViewer_data();
    void noLayoutChildOutlivesTheViewer();
};

void ViewerProcessTest::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");  // what standard output starts with
    QTest::addColumn<QString>("message"); // what the one line on standard error holds

    QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: mapviewer [FOLDER]\n"
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << 0 << "mapviewer " MAPVIEWER_VERSION "\n"
                             << "";
    QTest::newRow("missing folder") << QStringList{"/nonexistent/maps"} << 2 << ""
                                    << "mapviewer: no such folder: '/nonexistent/maps'";
    QTest::newRow("bad map number") << QStringList{"--render", "x", "out.png"} << 2 << ""
                                    << "mapviewer: not a map number: 'x'";
    // Qt's options are for the window; they neither need a display for the
    // help nor are taken by a mode that opens none.
    QTest::newRow("help with a session") << QStringList{"-session", "someid", "--help"} << 0
                                         << "Usage: mapviewer [FOLDER]\n"
                                         << "";
    QTest::newRow("atlas with a session")
        << QStringList{"--atlas", "-session", "someid"} << 2 << ""
        << "mapviewer: unknown option '-session' (Qt's options go with the window only)";
    QTest::newRow("route with a style") << QStringList{"-style", "fusion", "--route", "1", "2"} << 2 << ""
                                        << "mapviewer: unknown option '-style' (Qt's options go with the window only)";
}

void ViewerProcessTest::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QFETCH(QString, message);

    QProcess viewer;
    viewer.setProcessEnvironment(WithoutDisplay());
    viewer.start(kProgram, arguments);
    QVERIFY(viewer.waitForFinished(20000));
    const QString out = QString::fromLocal8Bit(viewer.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(viewer.readAllStandardError());
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), status);
    QVERIFY2(output.isEmpty() ? out.isEmpty() : out.startsWith(output), qPrintable(out));
    QCOMPARE(err, message.isEmpty() ? QString() : message + QLatin1Char('\n'));
}

void ViewerProcessTest::opensTheRightFolder_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("folder named") << "folder";
    QTest::newRow("dot in the folder") << "dot";
    QTest::newRow("symlink in the folder") << "symlink";
    QTest::newRow("symlink found through PATH") << "PATH";
    // As a desktop session restores it, with the folder after Qt's options.
    QTest::newRow("restored session") << "session";
    QTest::newRow("Qt's style and title") << "style";
}

void ViewerProcessTest::opensTheRightFolder()
{
    QFETCH(QString, how);

    // The viewer reads the title of every listed map at start-up; the title
    // of map 1 opened in the world's folder shows that it shows that folder.
    // The executable's own folder holds no maps.
    const TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(20, 20), .Title = QStringLiteral("Деревня")});
    QVERIFY(QFile::link(kProgram, world.maps() + QStringLiteral("/mapviewer")));
    QTemporaryDir elsewhere;

    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess viewer;
    viewer.setWorkingDirectory(elsewhere.path());
    if (how == QLatin1String("folder")) {
        viewer.setProgram(kProgram);
        viewer.setArguments({world.maps()});
    } else if (how == QLatin1String("dot")) {
        viewer.setProgram(kProgram);
        viewer.setArguments({QStringLiteral(".")});
        viewer.setWorkingDirectory(world.maps());
    } else if (how == QLatin1String("session")) {
        viewer.setProgram(kProgram);
        viewer.setArguments({QStringLiteral("-session"), QStringLiteral("someid"), world.maps()});
    } else if (how == QLatin1String("style")) {
        viewer.setProgram(kProgram);
        viewer.setArguments(
            {QStringLiteral("-style=fusion"), world.maps(), QStringLiteral("-qwindowtitle"), QStringLiteral("Maps")});
    } else if (how == QLatin1String("symlink")) {
        viewer.setProgram(world.maps() + QStringLiteral("/mapviewer"));
    } else {
        // QProcess would start the resolved path; the shell starts it by name.
        environment.insert(QStringLiteral("PATH"), world.maps() + QLatin1Char(':') + environment.value("PATH"));
        viewer.setProgram(QStringLiteral("/bin/sh"));
        viewer.setArguments({QStringLiteral("-c"), QStringLiteral("exec mapviewer")});
    }
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);

    OpenedFiles opened(world.maps());
    QVERIFY(opened.isWatching());
    viewer.start();
    QVERIFY(viewer.waitForStarted(10000));
    const bool readTitle = opened.waitFor(QStringLiteral("1.map"), viewer, 20000);
    // Asked to end as a desktop asks: only a viewer that came up, and so
    // reached its event loop, ends as closing ends it. One that gave up on
    // its arguments or crashed ends otherwise.
    if (readTitle && viewer.processId() > 0)
        ::kill(pid_t(viewer.processId()), SIGTERM);
    const bool ended = viewer.waitForFinished(10000);
    if (!ended) {
        viewer.kill();
        viewer.waitForFinished(5000);
    }
    QVERIFY2(readTitle, "the world's titles were not read");
    QVERIFY(ended);
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

void ViewerProcessTest::noLayoutChildOutlivesTheViewer_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // No chance to kill the child: it goes by itself.
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void ViewerProcessTest::noLayoutChildOutlivesTheViewer()
{
    QFETCH(int, signal);
    const TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(20, 20), .Title = QStringLiteral("Деревня")});
    QTemporaryDir folder;
    const QString slow = folder.filePath(QStringLiteral("slow-layout"));
    QFile script(slow);
    QVERIFY(script.open(QIODevice::WriteOnly) && script.write("#!/bin/sh\nexec sleep 600\n") > 0);
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));

    QProcessEnvironment environment = WithoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess viewer;
    viewer.setProcessEnvironment(environment);
    viewer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    viewer.start(QStringLiteral(VIEWER_WITH_LAYOUT_CHILD), {world.maps(), slow});
    QVERIFY(viewer.waitForStarted(10000));
    QByteArray line;
    while (!line.endsWith('\n') && viewer.waitForReadyRead(20000))
        line += viewer.readLine();
    const QList<QByteArray> words = line.trimmed().split(' ');
    const qint64 child = words.value(1).toLongLong();
    QVERIFY2(words.value(0) == "layout" && child > 0, line.constData());
    QVERIFY(!ProcessGone(child));

    QCOMPARE(::kill(pid_t(viewer.processId()), signal), 0);
    const bool ended = viewer.waitForFinished(10000);
    if (!ended)
        viewer.kill();
    QVERIFY(ended);
    if (signal == SIGKILL) {
        QCOMPARE(viewer.exitStatus(), QProcess::CrashExit);
    } else {
        // Ended as closing ends it.
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
    }
    const bool childGone = QTest::qWaitFor([child] { return ProcessGone(child); }, 5000);
    if (!childGone)
        ::kill(pid_t(child), SIGKILL);
    QVERIFY(childGone);
}

QTEST_GUILESS_MAIN(ViewerProcessTest)
#include "test_viewer_process.moc"
