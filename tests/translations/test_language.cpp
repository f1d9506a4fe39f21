/*
 * Checks how a language is chosen from a user's list of languages, and which texts change once
 * translations are installed. Each function ending in _data fills a table, and QtTest runs its
 * namesake once per row, reading the columns back by name. Translations are installed on the one
 * application object that the tests share, so a row that installs them must not leave them behind
 * for the next.
 */
#include "app/command_line.h"
#include "app/command_output.h"
#include "scene/hover_texts.h"
#include "translations/language.h"

#include <QCoreApplication>
#include <QTest>

using namespace mapview;

// Columns of test data are stored by meta type, so both enums need one before addColumn and QFETCH
// can use them.
Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(Audience)

class TestLanguage : public QObject {
    Q_OBJECT

private slots:
    void chosenLanguage_data();
    void chosenLanguage();
    void eachAudienceGetsOnlyItsTexts_data();
    void eachAudienceGetsOnlyItsTexts();
    void countsTakeRussianPluralForms_data();
    void countsTakeRussianPluralForms();
    // QtTest calls this after each data row, also when a check failed and the test returned early.
    // It also runs where nothing is installed, as after chosenLanguage(), so RemoveTranslations()
    // has to accept that.
    void cleanup() { RemoveTranslations(*QCoreApplication::instance()); }
};

void TestLanguage::chosenLanguage_data()
{
    // In order of preference, the most wanted language first.
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<Audience>("audience");
    QTest::addColumn<Language>("expected");
    const auto row = [](const char* name, const QString& languages, Audience audience, Language expected) {
        // Skipping empty parts turns an empty string into an empty list; without it the "none"
        // rows would pass a list holding one empty name.
        QTest::newRow(name) << languages.split(QLatin1Char(','), Qt::SkipEmptyParts) << audience << expected;
    };
    using enum Audience;
    using enum Language;
    row("Russian desktop, window", QStringLiteral("ru-RU,ru-Cyrl-RU,ru"), Window, Russian);
    row("Russian desktop, command line", QStringLiteral("ru-RU,ru-Cyrl-RU,ru"), CommandLine, Russian);
    row("English desktop, window", QStringLiteral("en-US,en-Latn-US,en"), Window, English);
    row("English desktop, command line", QStringLiteral("en-US,en-Latn-US,en"), CommandLine, English);
    // LANGUAGE=de:ru: German first, then Russian.
    row("German, then Russian", QStringLiteral("de,de-Latn-DE,de-DE,ru,ru-Cyrl-RU,ru-RU"), CommandLine, Russian);
    // German has no translation and is passed over; of the two that remain English stands first,
    // so it wins over Russian.
    row("German, English, Russian", QStringLiteral("de-DE,en-GB,ru"), Window, English);
    // From here to "German only" no entry names a usable language, and the audience decides: the
    // window falls back to Russian, the command line to English.
    row("C, window", QStringLiteral("C"), Window, Russian);
    row("C, command line", QStringLiteral("C"), CommandLine, English);
    row("none, window", QString(), Window, Russian);
    row("none, command line", QString(), CommandLine, English);
    row("German only, window", QStringLiteral("de-DE,de"), Window, Russian);
    row("German only, command line", QStringLiteral("de-DE,de"), CommandLine, English);
    // Only the language subtag counts.
    row("Rusyn is not Russian", QStringLiteral("rue-UA"), CommandLine, English);
    // Tested with the window because its fallback is Russian: English here could only come from
    // misreading the name. The rows below choose their audience the same way, so that the fallback
    // cannot pass for the right answer.
    row("Ewondo is not English", QStringLiteral("ewo"), Window, Russian);
    row("a locale name as the environment writes it", QStringLiteral("ru_RU.UTF-8"), CommandLine, Russian);
    row("upper case", QStringLiteral("EN-gb"), Window, English);
}

void TestLanguage::chosenLanguage()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(Audience, audience);
    QFETCH(Language, expected);
    QCOMPARE(ChosenLanguage(uiLanguages, audience), expected);
}

// A translation holds only the texts written in the other language: the
// window in English leaves the command line's (and with them everything it
// writes) alone, and the command line in Russian leaves the window's texts
// as they are written. Qt's own texts follow Russian.
void TestLanguage::eachAudienceGetsOnlyItsTexts_data()
{
    QTest::addColumn<Audience>("audience");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("commandLine"); // NoMapText(7)
    QTest::addColumn<QString>("window");      // MonsterStatistics(3, 25)
    QTest::addColumn<QString>("qt");          // QCommandLineParser's unknown option
    // These three are the texts as written in the source: English for the command line and for Qt,
    // Russian for the window.
    const QString englishCommandLine = QStringLiteral("no map 7");
    const QString russianWindow = QStringLiteral(", Мобов 3, Обший опыт 25");
    const QString englishQt = QStringLiteral("Unknown option 'x'.");
    const QString russianQt = QStringLiteral("Неизвестный параметр «x».");
    QTest::newRow("window, Russian") << Audience::Window << Language::Russian << englishCommandLine << russianWindow
                                     << russianQt;
    QTest::newRow("window, English") << Audience::Window << Language::English << englishCommandLine
                                     << QStringLiteral(", Mobs 3, Total exp 25") << englishQt;
    // The window's text is the same in both command line rows, since it is already Russian in the
    // source.
    QTest::newRow("command line, Russian")
        << Audience::CommandLine << Language::Russian << QStringLiteral("нет карты 7") << russianWindow << russianQt;
    QTest::newRow("command line, English")
        << Audience::CommandLine << Language::English << englishCommandLine << russianWindow << englishQt;
}

void TestLanguage::eachAudienceGetsOnlyItsTexts()
{
    QFETCH(Audience, audience);
    QFETCH(Language, language);
    QFETCH(QString, commandLine);
    QFETCH(QString, window);
    QFETCH(QString, qt);
    // Must come before the texts are asked for: they are looked up at each call, which is why they
    // change back after the removal below.
    QVERIFY(InstallTranslations(*QCoreApplication::instance(), audience, language));
    QCOMPARE(NoMapText(7), commandLine);
    QCOMPARE(MonsterStatistics(3, 25), window);
    // Context and source text together are the key of the lookup; where no translation is found,
    // translate() returns the source text, as the English rows expect.
    QCOMPARE(QCoreApplication::translate("QCommandLineParser", "Unknown option '%1'.").arg(QLatin1Char('x')), qt);
    // Removed, every text is as written again.
    RemoveTranslations(*QCoreApplication::instance());
    QCOMPARE(MonsterStatistics(3, 25), QStringLiteral(", Мобов 3, Обший опыт 25"));
    QCOMPARE(NoMapText(7), QStringLiteral("no map 7"));
}

void TestLanguage::countsTakeRussianPluralForms_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<QString>("refusal");
    // The last digit picks the form, 1, 2 to 4 or the rest, except that 11 to 14 take the last
    // form. So 22 goes with 2, while 111 ends in 11 and goes with 5, not with 21.
    QTest::newRow("2") << 2 << QStringLiteral("mapviewer: не больше одной папки, а указаны 2");
    QTest::newRow("5") << 5 << QStringLiteral("mapviewer: не больше одной папки, а указано 5");
    QTest::newRow("21") << 21 << QStringLiteral("mapviewer: не больше одной папки, а указана 21");
    QTest::newRow("22") << 22 << QStringLiteral("mapviewer: не больше одной папки, а указаны 22");
    QTest::newRow("111") << 111 << QStringLiteral("mapviewer: не больше одной папки, а указано 111");
}

void TestLanguage::countsTakeRussianPluralForms()
{
    QFETCH(int, folders);
    QFETCH(QString, refusal);
    QVERIFY(InstallTranslations(*QCoreApplication::instance(), Audience::CommandLine, Language::Russian));
    QStringList arguments{QStringLiteral("mapviewer")};
    // For 2 this adds folder0 and folder1. The names are made up, as the refusal depends on how
    // many there are.
    for (int i = 0; i < folders; ++i)
        arguments.append(QStringLiteral("folder%1").arg(i));
    const CommandLine command = ParseCommandLine(arguments, QStringLiteral("/"));
    QCOMPARE(command.Do, Action::Refuse);
    QCOMPARE(command.Text, refusal);
}

// Creates a QCoreApplication, which instance() above relies on, and needs no display.
QTEST_GUILESS_MAIN(TestLanguage)
#include "test_language.moc"
