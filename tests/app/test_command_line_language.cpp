/*
 * Runs the built viewer as a child process under chosen locale variables and checks what it prints
 * and the status it ends with. The first test matches help and refusals against Russian or English
 * text; the second takes the output under the C locale as a reference and compares the bytes
 * printed under Russian and English with it. Both go through RunIn, which turns a child that did
 * not end normally into a status that no row expects. The runs share one temporary configuration
 * folder, so whatever one run stored there would be seen by the next.
 */
#include "tests/support/test_world.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);

// Status stays -1 when the program did not start, timed out or crashed; the tests expect 0 or 2,
// so such a run fails at the first comparison.
struct LanguageRun {
    int Status = -1;
    QByteArray Out;
    QByteArray Err;
};

// The program run as from a terminal whose locale variables are exactly
// these ("LANG=ru_RU.UTF-8"), with no display and no settings of its own.
// QLocale reads the variables whether or not the system has the locale.
LanguageRun RunIn(const QStringList& locale, const QStringList& arguments, const QString& config)
{
    // The rest of the caller's environment is kept, and what goes is what would decide the
    // language or the display. An LC_ALL left over from the caller, for one, would outrank the
    // LANG that a row sets.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        environment.remove(QString::fromLatin1(name));
    // Split at the first equals sign: "LANG=ru_RU.UTF-8" gives the name LANG and the value
    // ru_RU.UTF-8, and a further equals sign would stay in the value.
    for (const QString& variable : locale)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(kProgram, arguments);
    LanguageRun run;
    // waitForFinished is false both for a program that did not start and for one still running
    // after 30 seconds; a crash shows in exitStatus. The second wait lets the killed child be
    // reaped before process is destroyed. Whatever it had printed is dropped, and the caller gets
    // the defaults.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// Two joined maps with Russian titles, monsters, hidden objects and exits,
// so that every output format holds text, numbers and nulls.
void WriteWorld(const TestWorld& world)
{
    // Map 1 leads to 2 freely and to 3 by an exit with item 2 and level limit 20, and 2 leads back
    // to 1. Map 3 has no exits, and no other exit leads to it, so the route rows from 1 to 3
    // depend on that conditional one.
    world.addMap(1,
                 {.Picture = GradientPicture(64, 48),
                  .Title = QStringLiteral("Деревня"),
                  .HiddenObjects = QList<HiddenObject>{{3, 4}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 10, 10, 300, 1), Monster(5, 20, 12, 40)},
                  .Exits = QList<ExitEntry>{Exit(62, 20, 2, 1, 20), Exit(30, 30, 3, 5, 5, 2, 20)}});
    world.addMap(2,
                 {.Picture = GradientPicture(32, 48),
                  .Title = QStringLiteral("Поле"),
                  .Exits = QList<ExitEntry>{Exit(1, 20, 1, 62, 20)}});
    world.addMap(3, {.Title = QStringLiteral("Подвал")});
    world.writeItems({{}, {QStringLiteral("Ключ"), {}, 1}});
}

const QStringList kRussian{QStringLiteral("LANG=ru_RU.UTF-8")};
const QStringList kEnglish{QStringLiteral("LANG=en_US.UTF-8")};
const QStringList kC{QStringLiteral("LANG=C")};

} // namespace

class TestCommandLineLanguage : public QObject {
    Q_OBJECT

private slots:
    void speaksTheDesktopsLanguage_data();
    void speaksTheDesktopsLanguage();
    void outputsReadTheSameInEveryLanguage_data();
    void outputsReadTheSameInEveryLanguage();

private:
    QTemporaryDir config_;
};

void TestCommandLineLanguage::speaksTheDesktopsLanguage_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("begins"); // standard output, or standard error when it is empty
    const QStringList help{QStringLiteral("--help")};
    const QStringList unknown{QStringLiteral("--bogus")};
    // The x stands where --render takes a map number. No folder is given either, yet the complaint
    // expected is the one about the number.
    const QStringList badNumber{QStringLiteral("--render"), QStringLiteral("x"), QStringLiteral("out.png")};
    const QString usage = QStringLiteral("Usage: mapviewer [FOLDER]\n");
    const QString russianUsage = QStringLiteral("Запуск: mapviewer [ПАПКА]\n");
    QTest::newRow("help, ru_RU") << kRussian << help << 0 << russianUsage;
    QTest::newRow("help, en_US") << kEnglish << help << 0 << usage;
    QTest::newRow("help, C") << kC << help << 0 << usage;
    // The parser's own message, in Qt's translation.
    QTest::newRow("unknown option, ru_RU")
        << kRussian << unknown << 2 << QStringLiteral("mapviewer: неизвестный параметр «bogus»\n");
    QTest::newRow("unknown option, en_US")
        << kEnglish << unknown << 2 << QStringLiteral("mapviewer: unknown option 'bogus'\n");
    QTest::newRow("unknown option, C") << kC << unknown << 2 << QStringLiteral("mapviewer: unknown option 'bogus'\n");
    QTest::newRow("bad number, ru_RU") << kRussian << badNumber << 2
                                       << QStringLiteral("mapviewer: не номер карты: 'x'\n");
    QTest::newRow("bad number, en_US") << kEnglish << badNumber << 2
                                       << QStringLiteral("mapviewer: not a map number: 'x'\n");
    QTest::newRow("bad number, C") << kC << badNumber << 2 << QStringLiteral("mapviewer: not a map number: 'x'\n");
    // The first of Russian or English among the desktop's languages.
    QTest::newRow("LANGUAGE German, then Russian")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8"), QStringLiteral("LANGUAGE=de:ru")} << help << 0
        << russianUsage;
    QTest::newRow("German only") << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << help << 0 << usage;
    // Here and in the next row the two variables ask for different languages, so a wrong order of
    // precedence would print the other usage line and fail.
    QTest::newRow("LC_ALL over LANG") << QStringList{QStringLiteral("LANG=ru_RU.UTF-8"),
                                                     QStringLiteral("LC_ALL=en_US.UTF-8")}
                                      << help << 0 << usage;
    QTest::newRow("LC_MESSAGES over LANG")
        << QStringList{QStringLiteral("LANG=en_US.UTF-8"), QStringLiteral("LC_MESSAGES=ru_RU.UTF-8")} << help << 0
        << russianUsage;
}

void TestCommandLineLanguage::speaksTheDesktopsLanguage()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, begins);
    const LanguageRun run = RunIn(locale, arguments, config_.path());
    QCOMPARE(run.Status, status);
    // The status column picks the stream: 0 reads standard output, 2 reads standard error.
    const QString said = QString::fromUtf8(status == 0 ? run.Out : run.Err);
    QVERIFY2(said.startsWith(begins), qPrintable(said));
    // A refusal is one line; help goes to standard output alone.
    if (status != 0)
        QCOMPARE(said, begins);
    else
        QVERIFY(run.Err.isEmpty());
}

void TestCommandLineLanguage::outputsReadTheSameInEveryLanguage_data()
{
    QTest::addColumn<QStringList>("arguments");
    const auto row = [](const char* name, const QStringList& arguments) { QTest::newRow(name) << arguments; };
    row("atlas, JSON", {QStringLiteral("--atlas"), QStringLiteral("--json")});
    row("atlas, tab-separated", {QStringLiteral("--atlas")});
    row("route, JSON", {QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("--json")});
    row("route, text", {QStringLiteral("--route"), QStringLiteral("1"), QStringLiteral("3")});
    // The monsters are on map 1, so a search from map 2 has to cross an exit to reach them.
    row("find, JSON",
        {QStringLiteral("--find"), QStringLiteral("monsters"), QStringLiteral("--from"), QStringLiteral("2"),
         QStringLiteral("--json")});
    row("world layout, JSON", {QStringLiteral("--world-layout"), QStringLiteral("--json")});
    row("world graph of lands, DOT", {QStringLiteral("--world-graph"), QStringLiteral("-"), QStringLiteral("--lands")});
}

// What a script reads never depends on who runs it: the same bytes and the
// same status under every language.
void TestCommandLineLanguage::outputsReadTheSameInEveryLanguage()
{
    QFETCH(QStringList, arguments);
    TestWorld world;
    WriteWorld(world);
    const QStringList withFolder = QStringList{world.maps()} + arguments;
    // The reference must itself succeed and print something; otherwise three equal failures or
    // three empty outputs would pass.
    const LanguageRun c = RunIn(kC, withFolder, config_.path());
    QCOMPARE(c.Status, 0);
    QVERIFY(!c.Out.isEmpty());
    // Err is left out of the comparison, since messages there may follow the language.
    for (const QStringList& locale : {kRussian, kEnglish}) {
        const LanguageRun run = RunIn(locale, withFolder, config_.path());
        QCOMPARE(run.Status, c.Status);
        QCOMPARE(run.Out, c.Out);
    }
}

QTEST_GUILESS_MAIN(TestCommandLineLanguage)
#include "test_command_line_language.moc"
