/*
 * Checks that window texts appear in Russian and in English: captions, menus, tooltips, table
 * titles and plural counts. A data function fills a table of rows, mostly one per language, and
 * its test runs once for a row. The test first holds a WindowLanguage, which installs the
 * translation on the application, and then builds the windows or calls the text functions,
 * comparing what they give with literals. The translation is state shared by the whole
 * application, so the holder has to come before what it translates and must be gone before the
 * next language starts. The helpers before the test class open views and gather or measure their
 * texts.
 */
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "data/land_graph.h"
#include "data/world_graph.h"
#include "data/world_index.h"
#include "data/world_search.h"
#include "translations/language.h"
#include "ui/atlas_model.h"
#include "ui/atlas_window.h"
#include "ui/search_model.h"
#include "ui/search_window.h"
#include "ui/whole_map_window.h"
#include "ui/world_map_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>

using namespace mapview;

// Lets a Language travel through a test table's column and back out with QFETCH. The macro
// specialises a Qt template, so it stands at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(Language)

namespace {

// The window's translation for one test, removed after it.
struct WindowLanguage {
    // Needs a running application object, because the translation is installed on it; QTEST_MAIN
    // creates that before the tests run.
    explicit WindowLanguage(Language language)
    {
        // The result is kept for the test to check. A QVERIFY here would leave just the
        // constructor, and the test would carry on without its translation.
        installed = InstallTranslations(*QCoreApplication::instance(), Audience::Window, language);
    }
    // Runs on early returns too, such as those of a failed QCOMPARE, so one row's language does
    // not leak into the next. Windows declared after this object are destroyed before it and keep
    // their language to the end.
    ~WindowLanguage() { RemoveTranslations(*QCoreApplication::instance()); }
    bool installed = false;
};

// One row of kTexts. When both languages hold the same string, as for Label25 and Check1, the text
// is expected to stay the same under either translation.
struct Expected {
    const char* Control; // an object name, or "title" for the window's title
    QString Russian;
    QString English;
};

// Every fixed text of the classic window, and what a map and its markers put
// into it.
const QList<Expected> kTexts = {
    {"title", QStringLiteral("Просмотрщик карт — карты, монстры и порталы игрового мира"),
     QStringLiteral("Map viewer — maps, monsters and portals of the game world")},
    {"Label1", QStringLiteral("Всего монстров:"), QStringLiteral("Monsters in all:")},
    {"Label16", QStringLiteral("Вход\\Выход (Щелкая на нем вы автоматически перемеаетесь на карту)"),
     QStringLiteral("Entrance\\Exit (click it to go to its map at once)")},
    {"Label18", QStringLiteral("Красной широкой окружностью показано место появления"),
     QStringLiteral("A wide red circle shows the place of arrival")},
    {"Label19",
     QStringLiteral("Мобы(зомбы,троли и тд) не показываются на многих картах т.к. администрация игры не кидает с "
                    "патчами файлы в которых описаны все мобы"),
     QStringLiteral("Mobs (zombies, trolls and so on) are not shown on many maps, as the game's patches do not "
                    "bring the files that describe all mobs")},
    {"Label20", QStringLiteral("Узкой окружностью отмечаются спрятанные обьекты,сундуки."),
     QStringLiteral("A narrow circle marks hidden objects, chests.")},
    {"Label26", QStringLiteral("Мобы гварды обведены красным кружком"), QStringLiteral("Guard mobs are ringed in red")},
    {"Label23", QStringLiteral("Итемс необходимый для прохода  в портал"),
     QStringLiteral("Item needed to pass the portal")},
    {"Label25", QStringLiteral("Label25"), QStringLiteral("Label25")},
    {"Check1", QStringLiteral("Check1"), QStringLiteral("Check1")},
    {"EmptyFolder", QStringLiteral("В папке нет карт. Откройте папку с картами: Ctrl+O"),
     QStringLiteral("No maps in this folder. Open a folder with maps: Ctrl+O")},
};

// Finds the text behind an Expected::Control by trying the title, then a check box of that name,
// then the driver's own text lookup.
QString ShownText(const WindowDriver& window, const char* control)
{
    // Compares the characters; == on two const char* would compare addresses.
    if (qstrcmp(control, "title") == 0)
        return window.form.windowTitle();
    // A null pointer means no check box has this name, and the lookup goes on to the line below.
    if (auto* check = window.control<QCheckBox>(control))
        return check->text();
    return window.text(control);
}

// The views that OpenView can open. The enum is also a column type in the test tables, hence its
// metatype declaration after the namespace.
enum class View { WholeMap, Atlas, Search, WorldMap };

// Shows the view before asking for its pointer. Callers keep the driver alive for as long as they
// use the returned window.
QWidget* OpenView(WindowDriver& driver, View view)
{
    switch (view) {
    case View::WholeMap:
        driver.windows.showWholeMap();
        return driver.windows.wholeMap();
    case View::Atlas:
        driver.windows.showAtlas();
        return driver.windows.atlas();
    case View::Search:
        driver.windows.showSearch();
        return driver.windows.search();
    case View::WorldMap:
        driver.windows.showWorldMap();
        return driver.windows.worldMap();
    }
    // Reached only with a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new view lacks a case.
    return nullptr;
}

// One Cyrillic letter anywhere is enough, so mixed text such as "HP и Опыт" counts as Cyrillic.
bool HasCyrillic(const QString& text)
{
    // Static, so the pattern is built once and not for each text. The script property also covers
    // Ё and ё, which lie outside the range А to я.
    static const QRegularExpression cyrillic(QStringLiteral("\\p{Cyrillic}"));
    return text.contains(cyrillic);
}

// Every text a person reads in a window and its children, with where it is:
// the title, captions, placeholders, tooltips, list and menu entries, the
// progress bars' formats and the spin boxes' prefixes and suffixes.
QList<std::pair<QString, QString>> ReadableTexts(const QWidget& window)
{
    // The title goes in directly, so it has an entry even when empty; the texts below pass through
    // add, which drops empty ones.
    QList<std::pair<QString, QString>> texts{{QStringLiteral("title"), window.windowTitle()}};
    // Builds the place from class name, object name and kind of text, for example "QLabel Label1
    // text", so that a failure message points at the widget.
    const auto add = [&texts](const QObject* at, const QString& what, const QString& text) {
        if (!text.isEmpty())
            texts.append(
                {at->metaObject()->className() + (QLatin1Char(' ') + at->objectName() + QLatin1Char(' ') + what),
                 text});
    };
    // The search goes through all levels of children and takes hidden widgets too, so texts not
    // yet on screen are also gathered.
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    // findChildren leaves out the window itself, whose own tooltip and actions count as well. The
    // const_cast just fits the list's element type; the loop reads through const pointers.
    widgets.prepend(const_cast<QWidget*>(&window));
    for (const QWidget* widget : std::as_const(widgets)) {
        add(widget, QStringLiteral("tooltip"), widget->toolTip());
        // An action attached to several widgets is listed once for each of them, which does no
        // harm to checks that look at one text at a time.
        for (const QAction* action : widget->actions())
            add(action, QStringLiteral("action"), action->text());
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            add(label, QStringLiteral("text"), label->text());
        // The base class takes in push buttons, tool buttons, check boxes and radio buttons
        // together.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            add(button, QStringLiteral("text"), button->text());
        if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
            add(edit, QStringLiteral("placeholder"), edit->placeholderText());
        // Qt's default format "%p%" has no word in it and passes the checks of both languages in
        // viewTexts.
        if (const auto* progress = qobject_cast<const QProgressBar*>(widget))
            add(progress, QStringLiteral("format"), progress->format());
        // Joined into one entry; a spin box with neither gives an empty string, which add drops.
        if (const auto* spin = qobject_cast<const QSpinBox*>(widget))
            add(spin, QStringLiteral("prefix and suffix"), spin->prefix() + spin->suffix());
        // Goes through all the entries, not just the current one, since the others are read when
        // the box is opened.
        if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            for (int row = 0; row < combo->count(); ++row)
                add(combo, QStringLiteral("item"), combo->itemText(row));
        }
        if (const auto* list = qobject_cast<const QListWidget*>(widget)) {
            for (int row = 0; row < list->count(); ++row)
                add(list, QStringLiteral("item"), list->item(row)->text());
        }
    }
    return texts;
}

// A caption that does not fit its widget: the widget asks for more width
// than it has, or a word-wrapped label for more height.
QString CutCaptions(const QWidget& window)
{
    // Collects one message per cut caption. An empty result means that all fit, which is what
    // viewTexts tests for.
    QStringList cut;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // A hidden widget may not have been laid out yet, so its size says nothing. For the same
        // reason the window must be shown before this function is called.
        if (!widget->isVisible())
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        // Goes on only with a label that has text and no picture, or a button that has text.
        if ((!label || label->text().isEmpty() || !label->pixmap().isNull()) && (!button || button->text().isEmpty()))
            continue;
        // The test for captions on one line: a widget that asks for 120 pixels and has 100 does
        // not fit, and is reported as "(120 of 100)".
        bool fits = widget->sizeHint().width() <= widget->width();
        // A wrapped label can be narrower than its size hint and still show everything, so the
        // width test is replaced. The text is laid out within the label's width with its own
        // alignment; three lines of 15 pixels need 45, stick out of a room 30 high, and contains()
        // fails.
        if (label && label->wordWrap()) {
            const QRect room = label->contentsRect();
            fits = room.contains(
                label->fontMetrics().boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, label->text()));
        }
        if (!fits)
            cut.append((label ? label->text() : button->text()) +
                       QStringLiteral(" (%1 of %2)").arg(widget->sizeHint().width()).arg(widget->width()));
    }
    return cut.join(QStringLiteral("; "));
}

} // namespace

// Has to follow the definition of View and come before the test functions that use it as a column
// type.
Q_DECLARE_METATYPE(View)

class TestWindowLanguages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs private slots as tests and pairs them by name: X_data fills the table, then X
    // runs once per row. A helper placed among these slots would be run as a test too.
    void fixedTexts_data();
    void fixedTexts();
    void mapAndMarkerTexts_data();
    void mapAndMarkerTexts();
    void tableTexts_data();
    void tableTexts();
    void qtsOwnTexts_data();
    void qtsOwnTexts();
    void viewTexts_data();
    void viewTexts();
    void englishViewsAreNoWider_data();
    void englishViewsAreNoWider();
    void sessionMenuTexts_data();
    void sessionMenuTexts();
    void worldTextsOnlyInWindows_data();
    void worldTextsOnlyInWindows();
};

// Several other data functions call this one to get the same two rows; the rows go into the table
// of whichever test is being prepared.
void TestWindowLanguages::fixedTexts_data()
{
    // The column name must match the variable name given to QFETCH, which looks the value up by
    // that name at run time.
    QTest::addColumn<Language>("language");
    QTest::newRow("Russian") << Language::Russian;
    QTest::newRow("English") << Language::English;
}

void TestWindowLanguages::fixedTexts()
{
    QFETCH(Language, language);
    // Installed before the window is built, because a translated text is looked up at the moment
    // the code asks for it.
    const WindowLanguage speaking(language);
    QVERIFY(speaking.installed);
    TestWorld world; // no maps: the empty folder's hint shows
    WindowDriver window(world.maps());
    // QCOMPARE returns from the test on a mismatch, so the first wrong text ends the row.
    for (const Expected& text : kTexts)
        QCOMPARE(ShownText(window, text.Control), language == Language::Russian ? text.Russian : text.English);
    // The canvas's menu entries. The check for emptiness guards last(), which must not be called
    // on an empty list.
    const QList<QAction*> menu = window.form.canvas()->actions();
    QVERIFY(!menu.isEmpty());
    QCOMPARE(menu.last()->text(),
             language == Language::Russian ? QStringLiteral("Сохранить карту как PNG…")
                                           : QStringLiteral("Save map as PNG…"));
}

// The map's title Замок is the same in both rows: it comes from the map's own data, and only the
// words around it are translated.
void TestWindowLanguages::mapAndMarkerTexts_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("mapLine");
    QTest::addColumn<QString>("monster");
    QTest::addColumn<QString>("levelLimit");
    QTest::newRow("Russian") << Language::Russian << QStringLiteral("Замок, Мобов 1, Обший опыт 10")
                             << QStringLiteral("X,Y 40,40\nHP 100\nАтака 0\nЗащита 0\nРезист 0\n"
                                               "Дальность атаки 0\nОпыт 10\nRAR Item 0\nГвард 0")
                             << QStringLiteral("Ограничение по уровню!!! <20lvl");
    QTest::newRow("English") << Language::English << QStringLiteral("Замок, Mobs 1, Total exp 10")
                             << QStringLiteral("X,Y 40,40\nHP 100\nAttack 0\nDefence 0\nResist 0\n"
                                               "Attack range 0\nExperience 10\nRAR Item 0\nGuard 0")
                             << QStringLiteral("Level limit!!! <20lvl");
}

// Shows one map and moves the pointer over its markers. The monster at (40, 40) with 10 experience
// gives "Mobs 1, Total exp 10" and the marker text, and the exit's last argument, 20, appears as
// "<20lvl".
void TestWindowLanguages::mapAndMarkerTexts()
{
    QFETCH(Language, language);
    QFETCH(QString, mapLine);
    QFETCH(QString, monster);
    QFETCH(QString, levelLimit);
    const WindowLanguage speaking(language);
    TestWorld world;
    world.addMap(2,
                 {.Picture = GradientPicture(300, 200),
                  .Title = QStringLiteral("Замок"),
                  .Monsters = QList<MonsterEntry>{Monster(0, 40, 40, 10)},
                  .Exits = QList<ExitEntry>{Exit(10, 20, 12, 0, 0, 0, 20)}});
    WindowDriver window(world.maps());
    window.session.showMap(2);
    // QTRY_COMPARE keeps processing events until the text matches or time runs out, so the window
    // need not have updated by the time showMap returns.
    QTRY_COMPARE(window.text("Label14"), mapLine);
    // From a point off the markers: the pointer may still be where the
    // previous row left it, and a move to where it is delivers nothing.
    window.moveTo({120, 45});
    // One pixel off the monster's point (40, 40) each way, so the marker has to react to a pointer
    // near it. The exit at (10, 20) is approached in the same way below.
    window.moveTo({41, 39});
    QTRY_COMPARE(window.text("Label25"), monster);
    window.moveTo({11, 21});
    QTRY_COMPARE(window.control<QLineEdit>("Text2")->text(), levelLimit);
}

void TestWindowLanguages::tableTexts_data()
{
    fixedTexts_data();
}

// The atlas's and the search's column titles, and the search's count in the
// language's plural forms.
void TestWindowLanguages::tableTexts()
{
    // Asks the models and the count function directly, with no window built; the translation still
    // has to be installed first.
    QFETCH(Language, language);
    const WindowLanguage speaking(language);
    const bool russian = language == Language::Russian;
    AtlasTableModel atlas;
    QCOMPARE(atlas.headerData(AtlasTableModel::Title, Qt::Horizontal).toString(),
             russian ? QStringLiteral("Название") : QStringLiteral("Title"));
    QCOMPARE(atlas.headerData(AtlasTableModel::Hidden, Qt::Horizontal).toString(),
             russian ? QStringLiteral("Сундуки") : QStringLiteral("Chests"));
    // English needs the singular for 1 alone: 21 ends in 1 but stays "21 results". The Russian
    // wording "Найдено: %1" reads the same for any number.
    for (const auto& [count, english] : {std::pair(0, "0 results"), std::pair(1, "1 result"), std::pair(2, "2 results"),
                                         std::pair(21, "21 results")}) {
        QCOMPARE(SearchResultCountText(count),
                 russian ? QStringLiteral("Найдено: %1").arg(count) : QString::fromLatin1(english));
    }
}

void TestWindowLanguages::qtsOwnTexts_data()
{
    fixedTexts_data();
}

// The standard context menus and buttons speak the window's language too.
void TestWindowLanguages::qtsOwnTexts()
{
    QFETCH(Language, language);
    const WindowLanguage speaking(language);
    QVERIFY(speaking.installed);
    QLineEdit edit;
    // The caller owns this menu. Declared after the line edit, it is destroyed first, while the
    // widget its actions work on still exists.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    // A menu text may carry its shortcut after a tab, as in "&Undo\tCtrl+Z". The first section
    // keeps "&Undo", so the shortcut does not matter.
    QCOMPARE(menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0),
             language == Language::Russian ? QStringLiteral("&Отменить действие") : QStringLiteral("&Undo"));
}

void TestWindowLanguages::viewTexts_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<View>("view");
    QTest::addColumn<QString>("title");
    // Four views with two languages make eight rows. The titles are plain char strings here, so
    // they are turned into QString as UTF-8.
    for (const auto& [view, name, russian, english] :
         {std::tuple(View::WholeMap, "whole map", "Вся карта", "Whole map"),
          std::tuple(View::Atlas, "atlas", "Атлас мира", "World atlas"),
          std::tuple(View::Search, "search", "Поиск по миру", "World search"),
          std::tuple(View::WorldMap, "world map", "Карта мира", "World map")}) {
        // addRow formats the name in printf style, giving for example "atlas, Russian".
        QTest::addRow("%s, Russian", name) << Language::Russian << view << QString::fromUtf8(russian);
        QTest::addRow("%s, English", name) << Language::English << view << QString::fromUtf8(english);
    }
}

// Each view opened from the main window: its title, and every text in it in
// the window's language (with no map shown, nothing from a game file is
// there), each caption whole.
void TestWindowLanguages::viewTexts()
{
    QFETCH(Language, language);
    QFETCH(View, view);
    QFETCH(QString, title);
    const WindowLanguage speaking(language);
    QVERIFY(speaking.installed);
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(60, 40), .Title = QStringLiteral("Озеро")});
    WindowDriver driver(world.maps());
    QWidget* window = OpenView(driver, view);
    QVERIFY(window);
    // Waits until the window is really on screen, so that its widgets are visible and laid out
    // when CutCaptions measures them.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), title);
    for (const auto& [where, text] : ReadableTexts(*window)) {
        // The two languages need different rules. English text may hold no Cyrillic at all.
        // Russian text may hold Latin letters beside Cyrillic ones; without any Cyrillic it fails
        // on three Latin letters in a row, so "X,Y" and "HP 100" pass and "Maps" does not.
        if (language == Language::English)
            QVERIFY2(!HasCyrillic(text), qPrintable(where + QStringLiteral(": ") + text));
        else
            QVERIFY2(HasCyrillic(text) || !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}"))),
                     qPrintable(where + QStringLiteral(": ") + text));
    }
    const QString cut = CutCaptions(*window);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestWindowLanguages::englishViewsAreNoWider_data()
{
    // Three views are compared; WholeMap has no row here.
    QTest::addColumn<View>("view");
    QTest::newRow("atlas") << View::Atlas;
    QTest::newRow("search") << View::Search;
    QTest::newRow("world map") << View::WorldMap;
}

// A layout makes room for a longer caption by widening its window past the
// size it was given for the Russian texts: the English ones need no more.
void TestWindowLanguages::englishViewsAreNoWider()
{
    QFETCH(View, view);
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(60, 40), .Title = QStringLiteral("Озеро")});
    // Builds all the windows anew for a language and takes the width as a plain number. Windows
    // and translation are gone when the lambda returns, so the two calls do not mix their
    // languages.
    const auto neededWidth = [&](Language language) {
        const WindowLanguage speaking(language);
        WindowDriver driver(world.maps());
        // The least width the window's contents ask for, which does not depend on the size it
        // happens to have now. OpenView's result is used unchecked, so the rows must name views it
        // can open.
        return OpenView(driver, view)->minimumSizeHint().width();
    };
    const int russian = neededWidth(Language::Russian);
    const int english = neededWidth(Language::English);
    // Equal widths pass; the message gives both numbers, English first.
    QVERIFY2(english <= russian, qPrintable(QStringLiteral("%1 > %2").arg(english).arg(russian)));
}

void TestWindowLanguages::sessionMenuTexts_data()
{
    fixedTexts_data();
}

// The actions every window's menu shares, and the folder menu.
void TestWindowLanguages::sessionMenuTexts()
{
    QFETCH(Language, language);
    const WindowLanguage speaking(language);
    TestWorld world;
    WindowDriver driver(world.maps());
    const bool russian = language == Language::Russian;
    // The shared actions are checked through their own accessors first, then again below as
    // entries of the menu.
    QCOMPARE(driver.windows.backAction()->text(), russian ? QStringLiteral("Назад") : QStringLiteral("Back"));
    QCOMPARE(driver.windows.forwardAction()->text(), russian ? QStringLiteral("Вперёд") : QStringLiteral("Forward"));
    QCOMPARE(driver.windows.recentFoldersMenu()->title(),
             russian ? QStringLiteral("Недавние папки") : QStringLiteral("Recent folders"));
    // Gathers the titles in menu order without separators. Comparing whole lists makes a missing,
    // extra or moved action fail, so a new menu entry has to be added to both lists below.
    QStringList titles;
    for (const QAction* action : driver.windows.menuActions()) {
        if (!action->isSeparator())
            titles.append(action->text());
    }
    const QStringList expected = russian
        ? QStringList{QStringLiteral("Вся карта"),      QStringLiteral("Атлас мира"),
                      QStringLiteral("Поиск по миру"),  QStringLiteral("Карта мира"),
                      QStringLiteral("Назад"),          QStringLiteral("Вперёд"),
                      QStringLiteral("Открыть папку…"), QStringLiteral("Недавние папки")}
        : QStringList{QStringLiteral("Whole map"),    QStringLiteral("World atlas"),   QStringLiteral("World search"),
                      QStringLiteral("World map"),    QStringLiteral("Back"),          QStringLiteral("Forward"),
                      QStringLiteral("Open folder…"), QStringLiteral("Recent folders")};
    QCOMPARE(titles, expected);
}

void TestWindowLanguages::worldTextsOnlyInWindows_data()
{
    fixedTexts_data();
}

// Monster kinds, the world map's tooltips and counts: the window's language
// when a window asks, always as written for the files.
void TestWindowLanguages::worldTextsOnlyInWindows()
{
    // The text functions are called in pairs: with Wording::Window the result follows the row's
    // language, and without it the Russian text is expected even while English is installed.
    QFETCH(Language, language);
    const WindowLanguage speaking(language);
    const bool russian = language == Language::Russian;
    QCOMPARE(MonsterKindName(0, Wording::Window), russian ? QStringLiteral("Эльф") : QStringLiteral("Elf"));
    QCOMPARE(MonsterKindName(0), QStringLiteral("Эльф"));
    QVERIFY(MonsterKindName(8, Wording::Window).isEmpty()); // a figure with no name
    // A node filled in by hand, with no world behind it. Its Maps, Width and Height come back in
    // the tooltip as 2 and 200 × 80, and its title stays untranslated.
    LandGraphNode land;
    land.Land = land.Largest = 1;
    land.Title = QStringLiteral("Деревня(1)");
    land.Maps = 2;
    land.HasPicture = true;
    land.Width = 200;
    land.Height = 80;
    QCOMPARE(LandTooltip(land, Wording::Window),
             russian ? QStringLiteral("Деревня(1)\nКарт: 2\nРазмер: 200 × 80")
                     : QStringLiteral("Деревня(1)\nMaps: 2\nSize: 200 × 80"));
    QCOMPARE(LandTooltip(land), QStringLiteral("Деревня(1)\nКарт: 2\nРазмер: 200 × 80"));
    // A map the catalogue does not list, and a step of a route.
    TestWorld world;
    // Map 2 has an exit to map 7, which is never added to this world, so the index built from it
    // has no entry for 7.
    world.addMap(2,
                 {.Picture = GradientPicture(60, 40),
                  .Title = QStringLiteral("Замок"),
                  .Exits = QList<ExitEntry>{Exit(10, 20, 7)}});
    const std::optional<WorldIndex> index = BuildWorldIndex(world.maps());
    // The index is optional and is dereferenced below, so the test stops here if none was built.
    QVERIFY(index);
    // The exits and entrances in the tooltip are the numbers set here, 2 and 1, not counts taken
    // from the small world above.
    const WorldGraphNode unlisted{.Map = 7, .Label = QStringLiteral("(7)"), .Exits = 2, .Entrances = 1};
    QCOMPARE(NodeTooltip(*index, unlisted, Wording::Window),
             russian ? QStringLiteral("(7)\nНет в каталоге\nВыходы: 2\nВходы: 1")
                     : QStringLiteral("(7)\nNot in the catalogue\nExits: 2\nEntrances: 1"));
    QCOMPARE(NodeTooltip(*index, unlisted), QStringLiteral("(7)\nНет в каталоге\nВыходы: 2\nВходы: 1"));
    const RouteStep step{.Map = 2, .Exit = 1, .Entry = Exit(10, 20, 7)};
    // Only the ending is compared, the part with the translated word and the exit's point (10,
    // 20); how the text begins is left open.
    QVERIFY(RouteStepText(*index, step, QString(), Wording::Window)
                .endsWith(russian ? QStringLiteral(": выход у (10, 20)") : QStringLiteral(": exit at (10, 20)")));
    QVERIFY(RouteStepText(*index, step, QString()).endsWith(QStringLiteral(": выход у (10, 20)")));
    // The counts cover the Russian plural forms: 1 and 21 take "карта", 3 takes "карты", 0 and 11
    // take "карт". English has the singular for 1 only, so 21 parts the two languages.
    for (const auto& [maps, inRussian, inEnglish] :
         {std::tuple(1, "1 карта", "1 map"), std::tuple(3, "3 карты", "3 maps"), std::tuple(11, "11 карт", "11 maps"),
          std::tuple(21, "21 карта", "21 maps"), std::tuple(0, "0 карт", "0 maps")}) {
        QCOMPARE(MapCountText(maps, Wording::Window), QString::fromUtf8(russian ? inRussian : inEnglish));
        // The Russian plural forms must come out right under the English translation as well.
        QCOMPARE(MapCountText(maps), QString::fromUtf8(inRussian));
    }
}

// Supplies main(), which creates the application object and runs the test class. The moc file is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestWindowLanguages)
#include "test_window_languages.moc"
