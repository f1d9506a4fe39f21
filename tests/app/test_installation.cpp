#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kId = QStringLiteral(MAPVIEWER_APP_ID);

struct Run {
    bool Finished = false;
    int Status = -1;
    QString Out;
    QString Err;
};

// language is what the program is asked to speak through LANGUAGE (which
// Qt reads before LC_ALL); empty for its own choice in the C locale.
Run RunProgram(const QString& program, const QStringList& arguments, const QString& language = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // man renders hyphens and quotes as ASCII in the C locale, and a width
    // that breaks no option name.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("200"));
    environment.remove(QStringLiteral("LANGUAGE"));
    if (!language.isEmpty())
        environment.insert(QStringLiteral("LANGUAGE"), language);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {true, process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// What `cmake --install` puts under a prefix, checked by the tools a
// distribution checks it with.
class TestInstallation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsEveryFile_data();
    void installsEveryFile();
    void validatorsAccept_data();
    void validatorsAccept();
    void filesNameOneApplication();
    void manualNamesEveryHelpOption_data();
    void manualNamesEveryHelpOption();

private:
    QTemporaryDir prefix_;
    QString installed(const QString& relative) const { return prefix_.path() + QLatin1Char('/') + relative; }
};

void TestInstallation::initTestCase()
{
    QVERIFY(prefix_.isValid());
    const Run install = RunProgram(QStringLiteral(CMAKE_COMMAND),
                                   {QStringLiteral("--install"), QStringLiteral(BUILD_FOLDER),
                                    QStringLiteral("--prefix"), prefix_.path()});
    QVERIFY2(install.Finished && install.Status == 0, qPrintable(install.Out + install.Err));
}

void TestInstallation::installsEveryFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");

    QTest::newRow("binary") << "bin/mapviewer" << true;
    QTest::newRow("menu entry") << "share/applications/" + kId + ".desktop" << false;
    QTest::newRow("icon") << "share/icons/hicolor/scalable/apps/" + kId + ".svg" << false;
    QTest::newRow("metainfo") << "share/metainfo/" + kId + ".metainfo.xml" << false;
    QTest::newRow("manual page") << "share/man/man1/mapviewer.1.gz" << false;
    QTest::newRow("Russian manual page") << "share/man/ru/man1/mapviewer.1.gz" << false;
    QTest::newRow("copyright") << "share/doc/mapviewer/copyright" << false;
    QTest::newRow("changelog") << "share/doc/mapviewer/changelog.gz" << false;
}

void TestInstallation::installsEveryFile()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);

    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QVERIFY(file.size() > 0);
    QCOMPARE(file.isExecutable(), executable);
}

void TestInstallation::validatorsAccept_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");

    // desktop-file-validate must print nothing at all, hints included.
    QTest::newRow("desktop-file-validate")
        << "desktop-file-validate" << QStringList() << "share/applications/" + kId + ".desktop";
    QTest::newRow("appstreamcli") << "appstreamcli" << QStringList{"validate", "--no-net"}
                                  << "share/metainfo/" + kId + ".metainfo.xml";
    QTest::newRow("man") << "man" << QStringList{"--warnings", "-l"} << "share/man/man1/mapviewer.1.gz";
    QTest::newRow("man, Russian") << "man" << QStringList{"--warnings", "-l"} << "share/man/ru/man1/mapviewer.1.gz";
}

void TestInstallation::validatorsAccept()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);

    const Run run = RunProgram(program, arguments << installed(file));
    QVERIFY2(run.Finished, qPrintable(program + QStringLiteral(" did not run")));
    QVERIFY2(run.Status == 0, qPrintable(run.Out + run.Err));
    QCOMPARE(run.Err, QString());
    if (program == QLatin1String("desktop-file-validate")) {
        QCOMPARE(run.Out, QString());
    } else if (program == QLatin1String("appstreamcli")) {
        // Errors and warnings are lines "E: ..." and "W: ..."; infos and
        // pedantic notes are allowed.
        static const QRegularExpression complaint(QStringLiteral("^[EW]: "), QRegularExpression::MultilineOption);
        QVERIFY2(!complaint.match(run.Out).hasMatch(), qPrintable(run.Out));
    } else {
        QVERIFY2(run.Out.startsWith(QStringLiteral("MAPVIEWER(1)")), qPrintable(run.Out.left(200)));
        const bool russian = file.contains(QLatin1String("/ru/"));
        QVERIFY(run.Out.contains(russian ? QStringLiteral("\nОБЗОР\n") : QStringLiteral("\nSYNOPSIS\n")));
    }
}

void TestInstallation::filesNameOneApplication()
{
    const QString desktop = ReadText(installed("share/applications/" + kId + ".desktop"));
    const QStringList lines = desktop.split(QLatin1Char('\n'));
    QVERIFY(lines.contains(QStringLiteral("Exec=mapviewer %f")));
    QVERIFY(lines.contains(QStringLiteral("Icon=") + kId));
    // %f is a folder: file managers offer the viewer for folders only.
    QVERIFY(lines.contains(QStringLiteral("MimeType=inode/directory;")));
    // The class X11 windows carry is the application name the program sets
    // (the first part of WM_CLASS is the executable's name, the second it).
    QVERIFY(lines.contains(QStringLiteral("StartupWMClass=mapviewer")));
    QVERIFY(desktop.contains(
        QRegularExpression(QStringLiteral("^Categories=(.*;)?Game;"), QRegularExpression::MultilineOption)));

    const QString metainfo = ReadText(installed("share/metainfo/" + kId + ".metainfo.xml"));
    QVERIFY(metainfo.contains(QStringLiteral("<id>") + kId + QStringLiteral("</id>")));
    QVERIFY(metainfo.contains(QStringLiteral("<launchable type=\"desktop-id\">") + kId +
                              QStringLiteral(".desktop</launchable>")));
    QVERIFY(metainfo.contains(QStringLiteral("<binary>mapviewer</binary>")));
    QVERIFY(metainfo.contains(QStringLiteral("<project_license>MIT</project_license>")));
    // The newest release, listed first, is the one installed.
    static const QRegularExpression release(QStringLiteral("<release version=\"([^\"]+)\""));
    QCOMPARE(release.match(metainfo).captured(1), QStringLiteral(MAPVIEWER_VERSION));
}

void TestInstallation::manualNamesEveryHelpOption_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("manualPage");
    QTest::newRow("English") << QString() << "share/man/man1/mapviewer.1.gz";
    QTest::newRow("Russian") << "ru"
                             << "share/man/ru/man1/mapviewer.1.gz";
}

// Every option --help lists is documented in the manual page of its
// language, so that they keep in step as options are added.
void TestInstallation::manualNamesEveryHelpOption()
{
    QFETCH(QString, language);
    QFETCH(QString, manualPage);
    const Run help = RunProgram(installed(QStringLiteral("bin/mapviewer")), {QStringLiteral("--help")}, language);
    QVERIFY(help.Finished);
    QCOMPARE(help.Status, 0);
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z0-9-]*"));
    QSet<QString> options;
    for (const QRegularExpressionMatch& match : option.globalMatch(help.Out))
        options.insert(match.captured());
    QVERIFY2(options.contains(QStringLiteral("--render")) && options.contains(QStringLiteral("-h")),
             qPrintable(help.Out));

    // The source, with roff's escaped hyphens made plain: rendering may break
    // a long option name at one of its hyphens.
    const Run unpacked = RunProgram(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(manualPage)});
    QVERIFY2(unpacked.Finished && unpacked.Status == 0, qPrintable(unpacked.Err));
    QString manual = unpacked.Out;
    manual.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    QStringList missing;
    for (const QString& name : std::as_const(options)) {
        if (!manual.contains(QRegularExpression(QStringLiteral("(?<![\\w-])") + QRegularExpression::escape(name) +
                                                QStringLiteral("(?![\\w-])"))))
            missing.append(name);
    }
    missing.sort();
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("not in the manual page: ") + missing.join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "test_installation.moc"
