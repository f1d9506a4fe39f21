#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "translations/language.h"
#include "ui/atlas_model.h"
#include "ui/search_model.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>

using namespace mapview;

Q_DECLARE_METATYPE(Language)

namespace {

// The window's translation for one test, removed after it.
struct WindowLanguage {
    explicit WindowLanguage(Language language)
    {
        installed = InstallTranslations(*QCoreApplication::instance(), Audience::Window, language);
    }
    ~WindowLanguage() { RemoveTranslations(*QCoreApplication::instance()); }
    bool installed = false;
};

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

QString ShownText(const WindowDriver& window, const char* control)
{
    if (qstrcmp(control, "title") == 0)
        return window.form.windowTitle();
    if (auto* check = window.control<QCheckBox>(control))
        return check->text();
    return window.text(control);
}

} // namespace

class TestWindowLanguages : public QObject {
    Q_OBJECT

private slots:
    void fixedTexts_data();
    void fixedTexts();
    void mapAndMarkerTexts_data();
    void mapAndMarkerTexts();
    void tableTexts_data();
    void tableTexts();
    void qtsOwnTexts_data();
    void qtsOwnTexts();
};

void TestWindowLanguages::fixedTexts_data()
{
    QTest::addColumn<Language>("language");
    QTest::newRow("Russian") << Language::Russian;
    QTest::newRow("English") << Language::English;
}

void TestWindowLanguages::fixedTexts()
{
    QFETCH(Language, language);
    const WindowLanguage speaking(language);
    QVERIFY(speaking.installed);
    TestWorld world; // no maps: the empty folder's hint shows
    WindowDriver window(world.maps());
    for (const Expected& text : kTexts)
        QCOMPARE(ShownText(window, text.Control), language == Language::Russian ? text.Russian : text.English);
    const QList<QAction*> menu = window.form.canvas()->actions();
    QVERIFY(!menu.isEmpty());
    QCOMPARE(menu.last()->text(),
             language == Language::Russian ? QStringLiteral("Сохранить карту как PNG…")
                                           : QStringLiteral("Save map as PNG…"));
}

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
    QTRY_COMPARE(window.text("Label14"), mapLine);
    // From a point off the markers: the pointer may still be where the
    // previous row left it, and a move to where it is delivers nothing.
    window.moveTo({120, 45});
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
    QFETCH(Language, language);
    const WindowLanguage speaking(language);
    const bool russian = language == Language::Russian;
    AtlasTableModel atlas;
    QCOMPARE(atlas.headerData(AtlasTableModel::Title, Qt::Horizontal).toString(),
             russian ? QStringLiteral("Название") : QStringLiteral("Title"));
    QCOMPARE(atlas.headerData(AtlasTableModel::Hidden, Qt::Horizontal).toString(),
             russian ? QStringLiteral("Сундуки") : QStringLiteral("Chests"));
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
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    QCOMPARE(menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0),
             language == Language::Russian ? QStringLiteral("&Отменить действие") : QStringLiteral("&Undo"));
}

QTEST_MAIN(TestWindowLanguages)
#include "test_window_languages.moc"
