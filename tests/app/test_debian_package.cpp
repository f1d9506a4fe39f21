#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// Finished is false when the program did not start, crashed or ran out of time, and the other
// members then keep their defaults. Check it before reading Status as the program's own answer.
struct Run {
    bool Finished = false;
    int Status = -1;
    QString Out;
    QString Err;
};

// Without any display: the unpacked viewer's commands must not need one.
Run RunProgram(const QString& program, const QStringList& arguments, const QString& folder = QString(),
               int timeoutMs = 60000)
{
    // Copied from the caller so that PATH still finds dpkg-deb, lintian and gzip. QT_QPA_PLATFORM
    // goes along with the display variables, because a platform such as offscreen set by the
    // caller would hide a need for a display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(environment);
    // An empty folder leaves the child in the test's own working directory.
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {true, process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// The Debian package made by CPack from this build, unpacked as dpkg would
// unpack it, and its viewer run from there.
class TestDebianPackage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void controlFields();
    void holdsTheInstalledFiles();
    void lintianFindsNothing();
    void documentsAreDebians();
    void unpackedViewerRuns();

private:
    QTemporaryDir work_;
    // Full path of the package, empty until initTestCase has found it.
    QString deb_;
    QString root() const { return work_.path() + QStringLiteral("/root"); }
    QString viewer() const { return root() + QStringLiteral("/usr/bin/mapviewer"); }
};

void TestDebianPackage::initTestCase()
{
    QVERIFY(work_.isValid());
    // -B sends the package to the temporary folder and not into the build tree. Packing gets ten
    // minutes in place of the default one.
    const Run cpack = RunProgram(QStringLiteral(CPACK_COMMAND),
                                 {QStringLiteral("--config"), QStringLiteral(BUILD_FOLDER "/CPackConfig.cmake"),
                                  QStringLiteral("-B"), work_.path()},
                                 QStringLiteral(BUILD_FOLDER), 600000);
    QVERIFY2(cpack.Finished && cpack.Status == 0, qPrintable(cpack.Out + cpack.Err));
    // The file is found by its suffix, so its full name need not be known here. Exactly one is
    // required: a build split into several packages would fail.
    const QStringList debs = QDir(work_.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    deb_ = work_.filePath(debs.first());
    // -x extracts the files alone: no maintainer script runs, nothing is registered with dpkg, and
    // root rights are not needed.
    const Run unpack = RunProgram(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root()});
    QVERIFY2(unpack.Finished && unpack.Status == 0, qPrintable(unpack.Err));
}

void TestDebianPackage::controlFields()
{
    // Asked for several fields, dpkg-deb prints them as "Name: value" lines, which the checks
    // below rely on; for a single field it would print the bare value.
    const Run info = RunProgram(QStringLiteral("dpkg-deb"),
                                {QStringLiteral("-f"), deb_, QStringLiteral("Package"), QStringLiteral("Version"),
                                 QStringLiteral("Maintainer"), QStringLiteral("Depends")});
    QVERIFY2(info.Finished && info.Status == 0, qPrintable(info.Err));
    QVERIFY2(info.Out.contains(QStringLiteral("Package: mapviewer\n")), qPrintable(info.Out));
    // The newline makes the match exact: if the version were 1.2, a field reading 1.2-1 would not
    // pass.
    QVERIFY2(info.Out.contains(QStringLiteral("Version: " MAPVIEWER_VERSION "\n")), qPrintable(info.Out));
    // Read from the binary by dpkg-shlibdeps, with versions, not listed by hand.
    for (const char* library : {"libc6 (>=", "libqt6core6 (>=", "libqt6widgets6 (>="})
        QVERIFY2(info.Out.contains(QLatin1String(library)), qPrintable(info.Out));
    // The one named by hand: --site copies its scripts into every site.
    QVERIFY2(info.Out.contains(QLatin1String("libjs-leaflet")), qPrintable(info.Out));
}

void TestDebianPackage::holdsTheInstalledFiles()
{
    const QString id = QStringLiteral(MAPVIEWER_APP_ID);
    for (const QString& path :
         {QStringLiteral("usr/bin/mapviewer"), "usr/share/applications/" + id + ".desktop",
          "usr/share/icons/hicolor/scalable/apps/" + id + ".svg", "usr/share/metainfo/" + id + ".metainfo.xml",
          QStringLiteral("usr/share/man/man1/mapviewer.1.gz"), QStringLiteral("usr/share/doc/mapviewer/copyright"),
          QStringLiteral("usr/share/doc/mapviewer/changelog.gz")})
        QVERIFY2(QFileInfo(root() + QLatin1Char('/') + path).isFile(), qPrintable(path));
    QVERIFY(QFileInfo(viewer()).isExecutable());
}

// Debian's own package checker, errors and warnings alike: what a
// distribution or a user's apt tooling would complain of. Infos and pedantic
// notes are allowed.
void TestDebianPackage::lintianFindsNothing()
{
    const Run lintian = RunProgram(QStringLiteral("lintian"),
                                   {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                                    QStringLiteral("--no-tag-display-limit"), deb_},
                                   QString(), 600000);
    // A missing lintian ends up here too, so the test fails and is not skipped.
    QVERIFY2(lintian.Finished, "lintian did not run");
    // MultilineOption lets ^ match at the start of each line, so a complaint is found anywhere in
    // the output, while lines beginning "I: " or "P: " do not match.
    static const QRegularExpression complaint(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption);
    QVERIFY2(lintian.Status == 0 && !complaint.match(lintian.Out).hasMatch(), qPrintable(lintian.Out + lintian.Err));
}

// What lintian does not read in a binary package: the copyright file in the
// machine-readable form (every licence a Files paragraph names is given in
// full), and a changelog whose latest entry is this version.
void TestDebianPackage::documentsAreDebians()
{
    QFile copyright(root() + QStringLiteral("/usr/share/doc/mapviewer/copyright"));
    QVERIFY(copyright.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(copyright.readAll());
    QVERIFY2(text.startsWith(QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")),
             qPrintable(text.left(200)));
    QSet<QString> named, given;
    // Blank lines separate paragraphs. Inside a licence text the format writes an empty line as "
    // .", so the split does not cut a text in two.
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        // Group 1 is the short name, group 2 whatever follows up to the paragraph's end. "License:
        // Expat" followed by indented lines gives Expat and those lines; with nothing after the
        // name, group 2 is empty.
        static const QRegularExpression license(QStringLiteral("^License: (\\S+)\\n?(.*)$"),
                                                QRegularExpression::MultilineOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = license.match(paragraph);
        if (paragraph.startsWith(QStringLiteral("Files: "))) {
            QVERIFY2(match.hasMatch() && paragraph.contains(QStringLiteral("\nCopyright: ")), qPrintable(paragraph));
            named.insert(match.captured(1));
            // A Files paragraph may carry the licence text itself, and then needs no separate
            // License paragraph.
            if (!match.captured(2).trimmed().isEmpty())
                given.insert(match.captured(1));
        } else if (paragraph.startsWith(QStringLiteral("License: "))) {
            QVERIFY2(!match.captured(2).trimmed().isEmpty(), qPrintable(paragraph));
            given.insert(match.captured(1));
        }
    }
    // Without this, a file with no Files paragraph would pass the next check, since an empty set
    // is contained in any set.
    QVERIFY(named.contains(QStringLiteral("Expat")));
    QVERIFY2(given.contains(named), qPrintable(QStringList(named.values()).join(QLatin1Char(' '))));

    const Run changelog = RunProgram(QStringLiteral("gzip"),
                                     {QStringLiteral("-dc"), root() + QStringLiteral("/usr/share/doc/mapviewer/changelog.gz")});
    QVERIFY2(changelog.Finished && changelog.Status == 0, qPrintable(changelog.Err));
    QVERIFY2(changelog.Out.startsWith(QStringLiteral("mapviewer (" MAPVIEWER_VERSION ") ")),
             qPrintable(changelog.Out.left(200)));
}

void TestDebianPackage::unpackedViewerRuns()
{
    const Run version = RunProgram(viewer(), {QStringLiteral("--version")});
    QVERIFY(version.Finished);
    QCOMPARE(version.Status, 0);
    QCOMPARE(version.Out, QStringLiteral("mapviewer " MAPVIEWER_VERSION "\n"));

    TestWorld world;
    world.addMap(7,
                 {.Picture = GradientPicture(64, 48),
                  .Title = QStringLiteral("Деревня"),
                  .Exits = QList<ExitEntry>{Exit(20, 20, 7)}});
    // The relative name village.png lands in the temporary folder because that is the child's
    // working directory.
    const Run render = RunProgram(viewer(),
                                  {world.maps(), QStringLiteral("--render"), QStringLiteral("7"),
                                   QStringLiteral("village.png"), QStringLiteral("--scale"), QStringLiteral("2")},
                                  work_.path());
    QVERIFY(render.Finished);
    QCOMPARE(render.Status, 0);
    QCOMPARE(render.Out + render.Err, QString());
    // An unreadable file gives a null image, which the size check stops before a pixel is asked
    // for. At scale 2 the 64 by 48 picture becomes 128 by 96.
    const QImage picture = QImageReader(work_.filePath(QStringLiteral("village.png")), "png").read();
    QCOMPARE(picture.size(), QSize(128, 96));
    QCOMPARE(picture.pixel(48, 48), qRgb(255, 0, 255)); // in the exit's square, (24, 24) at scale 1
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "test_debian_package.moc"
