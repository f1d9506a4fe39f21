#include "scene/hover_texts.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "translations/language.h"
#include "ui/map_line_label.h"
#include "ui/text_line_list.h"

#include <QCheckBox>
#include <QFile>
#include <QFontInfo>

using namespace mapview;

Q_DECLARE_METATYPE(Language)

namespace {

// The window's texts in language for one test: the layout must hold the
// English texts as it holds the Russian ones.
struct TextsIn {
    explicit TextsIn(Language language)
    {
        InstallTranslations(*QCoreApplication::instance(), Audience::Window, language);
    }
    ~TextsIn() { RemoveTranslations(*QCoreApplication::instance()); }
};

void AddLanguageRows(const char* name)
{
    for (const auto& [language, suffix] :
         {std::pair(Language::Russian, "Russian"), std::pair(Language::English, "English")})
        QTest::addRow("%s, %s", name, suffix) << language;
}

const QString kWindowFamily = QStringLiteral("DejaVu Sans Condensed");

// The widest monster text the window can show: every number at its longest.
QString WidestMonsterText()
{
    MonsterEntry e;
    e.X = e.Y = e.HP = e.Attack = e.Defence = e.Resist = e.AttackRange = e.Experience = e.RarItem = e.Guard = -32768;
    return MonsterInfoText(e).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A full 30-character title field.
const QString kLongTitle = QStringLiteral("Лес у реки, северная окраина!!");

} // namespace

class TestReadableTexts : public QObject {
    Q_OBJECT

private slots:
    void fixedTextsFitTheirLabels_data();
    void fixedTextsFitTheirLabels();
    void checkBoxCaptionFits_data();
    void checkBoxCaptionFits();
    void mapLineKeepsItsStatistics_data();
    void mapLineKeepsItsStatistics();
    void listLinesAreWhole_data();
    void listLinesAreWhole();
};

void TestReadableTexts::fixedTextsFitTheirLabels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("widestMonster"); // else the label's own text
    QTest::addColumn<Language>("language");
    for (const auto language : {Language::Russian, Language::English}) {
        const char* in = language == Language::Russian ? "Russian" : "English";
        for (const char* name : {"Label1", "Label16", "Label18", "Label19", "Label20", "Label26", "Label23"})
            QTest::addRow("%s, %s", name, in) << QString::fromLatin1(name) << false << language;
        QTest::addRow("Label25, widest monster, %s", in) << QStringLiteral("Label25") << true << language;
    }
}

void TestReadableTexts::fixedTextsFitTheirLabels()
{
    QFETCH(QString, name);
    QFETCH(bool, widestMonster);
    QFETCH(Language, language);
    const TextsIn texts(language);
    TestWorld world;
    WindowDriver window(world.maps());
    auto* label = window.form.findChild<QLabel*>(name);
    QVERIFY(label);
    // Measured with the font the label really draws with; a fallback face
    // would pass or fail by chance.
    QCOMPARE(QFontInfo(label->font()).family(), kWindowFamily);
    const QString text = widestMonster ? WidestMonsterText() : label->text();
    const QRect room = label->contentsRect();
    const QRect needed = label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
    QVERIFY2(room.contains(needed),
             qPrintable(QStringLiteral("needs %1 x %2 at %3,%4 in %5 x %6")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(needed.x())
                            .arg(needed.y())
                            .arg(room.width())
                            .arg(room.height())));
}

void TestReadableTexts::checkBoxCaptionFits_data()
{
    QTest::addColumn<Language>("language");
    AddLanguageRows("Check1");
}

void TestReadableTexts::checkBoxCaptionFits()
{
    QFETCH(Language, language);
    const TextsIn texts(language);
    TestWorld world;
    WindowDriver window(world.maps());
    auto* check1 = window.control<QCheckBox>("Check1");
    QCOMPARE(QFontInfo(check1->font()).family(), kWindowFamily);
    // The size hint is the box plus its whole caption.
    const QSize needed = check1->sizeHint();
    QVERIFY2(needed.width() <= check1->width() && needed.height() <= check1->height(),
             qPrintable(QStringLiteral("needs %1 x %2").arg(needed.width()).arg(needed.height())));
}

void TestReadableTexts::mapLineKeepsItsStatistics_data()
{
    QTest::addColumn<QString>("title"); // as the title field holds it
    QTest::addColumn<QString>("statistics");
    QTest::addColumn<bool>("shortened");
    QTest::addColumn<Language>("language");
    for (const auto language : {Language::Russian, Language::English}) {
        const char* in = language == Language::Russian ? "Russian" : "English";
        // The statistics as the loaded map holds them, in the window's language.
        const TextsIn texts(language);
        QTest::addRow("short title, %s", in)
            << QStringLiteral("Озеро") << MonsterStatistics(2, 30) << false << language;
        QTest::addRow("30 characters, largest total, %s", in)
            << kLongTitle << MonsterStatistics(32767, 1073676289) << true << language;
        QTest::addRow("30 characters, lowest total, %s", in)
            << kLongTitle << MonsterStatistics(32767, -1073709056) << true << language;
        QTest::addRow("NUL filler, %s", in)
            << QStringLiteral("Озеро").leftJustified(30, QChar(0)) << MonsterStatistics(1, 3) << false << language;
        QTest::addRow("line breaks in the title, %s", in) << QStringLiteral("Лес\r\nу реки,\tсеверная окраина!!")
                                                          << MonsterStatistics(32767, 1073676289) << true << language;
        QTest::addRow("no title, %s", in) << QString() << MonsterStatistics(-32768, 0) << false << language;
        QTest::addRow("before the monsters are read, %s", in) << kLongTitle << QString() << false << language;
    }
}

void TestReadableTexts::mapLineKeepsItsStatistics()
{
    QFETCH(QString, title);
    QFETCH(QString, statistics);
    QFETCH(bool, shortened);
    QFETCH(Language, language);
    const TextsIn texts(language);
    TestWorld world;
    WindowDriver window(world.maps());
    auto* label = window.form.findChild<MapLineLabel*>(QStringLiteral("Label14"));
    QVERIFY(label);
    QCOMPARE(QFontInfo(label->font()).family(), kWindowFamily);

    // What a loaded map hands the window: the title without its filler, and
    // the statistics.
    label->setMapLine(WithoutFiller(title), statistics);

    const QString whole = QString(title).remove(QChar(0)) + statistics;
    QCOMPARE(label->text(), whole);
    QCOMPARE(label->toolTip(), whole.isEmpty() ? QString() : Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal));
    QVERIFY(!label->toolTip().contains(QChar(0)));

    const QString shown = label->shownText();
    QVERIFY2(shown.endsWith(statistics), qPrintable(shown));
    QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(), qPrintable(shown));
    QCOMPARE(shown.contains(QChar(0x2026)), shortened);
    for (QChar c : shown)
        QVERIFY2(c >= QLatin1Char(' '), qPrintable(shown));
    if (!shortened)
        QCOMPARE(shown.size(), whole.size());

    // The label paints exactly that line, as a plain label with it would.
    QLabel plain(shown, &window.form);
    plain.setTextFormat(Qt::PlainText);
    plain.setAlignment(label->alignment());
    plain.setGeometry(label->geometry());
    QCOMPARE(label->grab().toImage(), plain.grab().toImage());
}

void TestReadableTexts::listLinesAreWhole_data()
{
    QTest::addColumn<QString>("title");       // of map -32768, the longest number
    QTest::addColumn<QString>("extraFile");   // another picture file in the folder, or none
    QTest::addColumn<bool>("catalogueAlike"); // List1 sizes every line alike
    QTest::addColumn<bool>("filesAlike");
    QTest::newRow("30-character title") << kLongTitle << QString() << true << true;
    QTest::newRow("30 wide letters") << QString(30, QChar(0x0429)) << QString() << false << true;
    QTest::newRow("line break in a title") << QStringLiteral("Лес\nу реки") << QString() << false << true;
    // Sorted first: a list sizing its lines alike takes the size of its last.
    QTest::newRow("long file name") << kLongTitle << QStringLiteral("(копия) Лес у реки, северная окраина.full") << true
                                    << false;
}

// Sizing every line alike spares shaping each at start-up, but a line wider
// or taller than the one size would be cut: each line must get at least the
// room it needs on its own.
void TestReadableTexts::listLinesAreWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, extraFile);
    QFETCH(bool, catalogueAlike);
    QFETCH(bool, filesAlike);
    TestWorld world;
    world.addMap(1, {.Title = QStringLiteral("Озеро")});
    world.addMap(-32768, {.Title = title});
    for (MapNumber n : {1, -32768}) {
        QFile picture(MapFilePath(world.maps(), n, MapFile::Picture));
        QVERIFY(picture.open(QIODevice::WriteOnly));
    }
    if (!extraFile.isEmpty()) {
        QFile picture(world.maps() + QLatin1Char('/') + extraFile);
        QVERIFY(picture.open(QIODevice::WriteOnly));
    }
    WindowDriver window(world.maps());
    for (const auto& [name, alike] : {std::pair("List1", catalogueAlike), std::pair("File1", filesAlike)}) {
        auto* list = window.control<TextLineList>(name);
        QCOMPARE(QFontInfo(list->font()).family(), kWindowFamily);
        QCOMPARE(list->count(), extraFile.isEmpty() ? 2 : 3);
        QCOMPARE(list->uniformItemSizes(), alike);
        for (int row = 0; row < list->count(); ++row) {
            const QSize needed = list->sizeHintForIndex(list->model()->index(row, 0));
            const QRect given = list->lineRect(row);
            QVERIFY2(given.width() >= needed.width() && given.height() >= needed.height(),
                     qPrintable(QStringLiteral("%1 \"%2\" needs %3 x %4, has %5 x %6")
                                    .arg(QLatin1String(name), list->line(row))
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(given.width())
                                    .arg(given.height())));
        }
    }
}

QTEST_MAIN(TestReadableTexts)
#include "test_readable_texts.moc"
