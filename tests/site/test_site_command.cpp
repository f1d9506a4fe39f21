/*
 * Runs the built program as a child process and checks what a caller sees: its exit status, both
 * output streams and the site it leaves. RunProgram starts it with the test's environment plus
 * given variables and collects the result in a Run. Runs that should succeed need the installed
 * Leaflet files, and are skipped where HaveLeaflet finds none.
 */
#include "tests/site/site_test_world.h"

#include <QProcess>
#include <QTest>

using namespace mapview;

class SiteCommandTest : public QObject {
    Q_OBJECT

private slots:
    // The runs remember the sites they wrote in a cache folder of the test's own.
    void initTestCase() { qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path())); }
    void statuses_data();
    void statuses();
    void languagesGiveTheSameBytes();

private:
    QTemporaryDir cache_;
};

namespace {

struct Run {
    // Stays at -1 when the program does not start or finish in time, so a timeout cannot pass for
    // success.
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// Environment entries are "NAME=value", split at the first equals sign, so a value may hold more
// of them.
Run RunProgram(const QStringList& arguments, const QStringList& environment = {})
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(MAPVIEWER_PROGRAM), arguments);
    // After a minute an empty Run is returned, and the QProcess destructor kills a child still
    // running.
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

bool HaveLeaflet()
{
    return QFileInfo::exists(QStringLiteral("/usr/share/javascript/leaflet/leaflet.js"));
}

} // namespace

// Each problem row names one thing wrong with the arguments; input that cannot be used ends with
// status 2.
void SiteCommandTest::statuses_data()
{
    QTest::addColumn<QString>("problem");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // a part of standard error
    QTest::newRow("written") << "good" << 0 << "";
    QTest::newRow("no such folder") << "missing" << 2 << "no such folder";
    QTest::newRow("folder without maps") << "empty" << 2 << "no maps in";
    QTest::newRow("output is a file") << "file" << 2 << "not a folder";
}

void SiteCommandTest::statuses()
{
    QFETCH(QString, problem);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Only the row that expects a site needs Leaflet; the failing rows run without it.
    if (status == 0 && !HaveLeaflet())
        QSKIP("libjs-leaflet is not installed");
    TestWorld world;
    WriteSiteWorld(world);
    QTemporaryDir out;
    QString folder = world.maps();
    QString site = out.filePath(QStringLiteral("site"));
    if (problem == QLatin1String("missing"))
        folder = world.root() + QStringLiteral("/none");
    if (problem == QLatin1String("empty"))
        folder = out.path();
    if (problem == QLatin1String("file")) {
        site = out.filePath(QStringLiteral("file"));
        WriteFileBytes(site, "x");
    }
    const Run run = RunProgram({folder, QStringLiteral("--site"), site, QStringLiteral("--jobs"), QStringLiteral("2")});
    QCOMPARE(run.Status, status);
    QCOMPARE(run.Out, QByteArray());
    if (message.isEmpty()) {
        // Standard error is no terminal here: no progress line.
        QCOMPARE(run.Err, QByteArray());
        QVERIFY(QFileInfo::exists(site + QStringLiteral("/maps/1.html")));
    } else {
        QVERIFY2(run.Err.startsWith("mapviewer: ") && run.Err.contains(message.toUtf8()), run.Err.constData());
        // Exactly one line, so no usage text or second message follows the error.
        QCOMPARE(run.Err.count('\n'), 1);
    }
}

// A German locale, for one, writes 1.5 as 1,5; no such habit may reach the files.
void SiteCommandTest::languagesGiveTheSameBytes()
{
    if (!HaveLeaflet())
        QSKIP("libjs-leaflet is not installed");
    TestWorld world;
    WriteSiteWorld(world);
    QTemporaryDir out;
    QMap<QString, QByteArray> first;
    for (const char* language : {"C", "ru_RU.UTF-8", "de_DE.UTF-8"}) {
        const QString site = out.filePath(QString::fromLatin1(language));
        const Run run =
            RunProgram({world.maps(), QStringLiteral("--site"), site},
                       {QStringLiteral("LANG=%1").arg(language), QStringLiteral("LC_ALL=%1").arg(language)});
        QCOMPARE(run.Status, 0);
        const QMap<QString, QByteArray> tree = ContentTree(site);
        // The tree of the first language becomes the measure for the others.
        if (first.isEmpty())
            first = tree;
        QCOMPARE(tree, first);
    }
}

QTEST_GUILESS_MAIN(SiteCommandTest)
#include "test_site_command.moc"
