#include "data/folder_watch.h"
#include "data/map_files.h"
#include "data/world_index_builder.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/test_world.h"
#include "ui/form1.h"
#include "ui/map_canvas.h"
#include "ui/map_session.h"
#include "ui/session_windows.h"
#include "ui/text_line_list.h"
#include "ui/viewer.h"
#include "ui/viewer_settings.h"
#include "ui/whole_map_view.h"
#include "ui/whole_map_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace mapview;

namespace {

// Generous: the watch reports within a second, but a loaded machine may be
// slower, and speed is not what these tests check.
constexpr int kWatchTimeoutMs = 10000;

QImage Plain(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 120, 40));
    return image;
}

TextLineList* Files(const Viewer& viewer)
{
    return viewer.windows().main().findChild<TextLineList*>(QStringLiteral("File1"));
}

TextLineList* Catalogue(const Viewer& viewer)
{
    return viewer.windows().main().findChild<TextLineList*>(QStringLiteral("List1"));
}

QStringList Lines(const TextLineList* list)
{
    return list->lines();
}

QString Current(const TextLineList* list)
{
    return list->line(list->currentRow());
}

QString LabelText(const Viewer& viewer, const char* name)
{
    return viewer.windows().main().findChild<QLabel*>(QString::fromLatin1(name))->text();
}

QString PicturePath(const TestWorld& world, MapNumber n)
{
    return MapFilePath(world.maps(), n, MapFile::Picture);
}

void ShowViewer(Viewer& viewer)
{
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer.windows().main()));
}

} // namespace

class TestViewer : public QObject {
    Q_OBJECT

private slots:
    void switchingFoldersEveryWindowFollows();
    void openFolderByKeyAndRecentFolders();
    void emptyFolderExplainsItself();
    void listsFollowTheFolder_data();
    void listsFollowTheFolder();
    void aBurstCostsOneRefresh();
    void listsFollowAFolderSwappedIn();
    void shownMapFollowsItsFiles();
    void builtWorldIndexFollowsTheFolder();
};

void TestViewer::switchingFoldersEveryWindowFollows()
{
    TestWorld first;
    first.addMap(1, {.Picture = Plain(50, 50), .Title = QStringLiteral("Деревня")});
    first.addMap(2, {.Picture = Plain(50, 50), .Title = QStringLiteral("Лес")});
    first.writeItems({{QStringLiteral("Ключ первого мира"), QString(), 0}});
    TestWorld second;
    second.addMap(7, {.Picture = Plain(500, 420), .Title = QStringLiteral("Озеро")});
    second.writeItems({{QStringLiteral("Ключ второго мира"), QString(), 0}});
    const QStringList firstBefore = FolderSnapshot(first.root());
    const QStringList secondBefore = FolderSnapshot(second.root());

    Viewer viewer(first.maps());
    ShowViewer(viewer);
    viewer.windows().main().move(123, 77);
    Files(viewer)->setCurrentRow(0);
    QCOMPARE(viewer.session().shownNumber(), std::optional<MapNumber>(1));
    viewer.windows().showWholeMap();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.windows().wholeMap()));
    QPointer<Form1> oldMain = &viewer.windows().main();

    viewer.openFolder(second.maps());
    QCOMPARE(viewer.session().dataFolder(), second.maps());
    QCOMPARE(Lines(Files(viewer)), QStringList{MapFileName(7, MapFile::Picture)});
    QCOMPARE(Lines(Catalogue(viewer)).size(), 1);
    QVERIFY(Lines(Catalogue(viewer)).first().startsWith(QStringLiteral("Озеро")));
    QCOMPARE(viewer.session().shownNumber(), std::nullopt);
    QVERIFY(Current(Files(viewer)).isEmpty());
    // The new main window takes the old one's place; the whole-map window
    // that was open opens for the new folder.
    Form1& main = viewer.windows().main();
    QVERIFY(main.isVisible());
    QCOMPARE(main.pos(), QPoint(123, 77));
    QVERIFY(viewer.windows().wholeMap() && viewer.windows().wholeMap()->isVisible());
    // Items come from beside the new folder.
    main.Basik_OTSTOI(1);
    QCOMPARE(LabelText(viewer, "Label21"), QStringLiteral("Ключ второго мира"));
    // The old windows are gone once the event loop is back.
    QTRY_VERIFY(oldMain.isNull());

    Files(viewer)->setCurrentRow(0);
    QCOMPARE(viewer.session().shownNumber(), std::optional<MapNumber>(7));
    QCOMPARE(viewer.windows().wholeMap()->view()->renderingSize(), QSize(500, 420));
    QCOMPARE(ViewerSettings().recentFolders().value(0), second.maps());
    QTRY_COMPARE(ViewerSettings().windowPosition(QStringLiteral("main")), std::optional(QPoint(123, 77)));

    // The settings live under XDG_CONFIG_HOME; neither game folder changed.
    QVERIFY(!ViewerSettings::filePath().startsWith(first.root()));
    QVERIFY(!ViewerSettings::filePath().startsWith(second.root()));
    const QStringList firstAfter = FolderSnapshot(first.root());
    const QStringList secondAfter = FolderSnapshot(second.root());
    QVERIFY2(firstAfter == firstBefore, qPrintable(SnapshotDifference(firstBefore, firstAfter)));
    QVERIFY2(secondAfter == secondBefore, qPrintable(SnapshotDifference(secondBefore, secondAfter)));
}

void TestViewer::openFolderByKeyAndRecentFolders()
{
    TestWorld first, second, gone;
    first.addMap(1, {.Picture = Plain(20, 20)});
    second.addMap(2, {.Picture = Plain(20, 20)});
    gone.addMap(3, {.Picture = Plain(20, 20)});
    const QString goneFolder = gone.maps();

    Viewer viewer(first.maps());
    ShowViewer(viewer);
    viewer.openFolder(goneFolder);
    QVERIFY(QDir(goneFolder).removeRecursively());

    // Ctrl+O asks for a folder, starting beside the one shown.
    QString askedStart;
    viewer.windows().setFolderChooser([&](QWidget*, const QString& start) {
        askedStart = start;
        return second.maps();
    });
    viewer.windows().main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer.windows().main()));
    QTest::keyClick(&viewer.windows().main(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(QDir(askedStart), QDir(gone.root()));
    QCOMPARE(viewer.session().dataFolder(), second.maps());

    // Newest first, the missing folder left out; choosing one opens it.
    QMenu* recent = viewer.windows().recentFoldersMenu();
    QVERIFY(viewer.windows().main().canvas()->actions().contains(recent->menuAction()));
    emit recent->aboutToShow();
    QStringList texts;
    for (const QAction* action : recent->actions())
        texts.append(action->text());
    QCOMPARE(texts.value(0), QDir::toNativeSeparators(second.maps()));
    QVERIFY(!texts.contains(QDir::toNativeSeparators(goneFolder)));
    recent->actions().constLast()->trigger();
    QCOMPARE(viewer.session().dataFolder(), QDir::fromNativeSeparators(texts.constLast()));

    // Chosen in the canvas's own menu, whose loop runs in the window being
    // replaced: the old windows go only once that loop is left.
    viewer.windows().setFolderChooser([&](QWidget*, const QString&) { return first.maps(); });
    QPointer<Form1> oldMain = &viewer.windows().main();
    QTimer::singleShot(100, this, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Открыть папку…"))
                menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget* canvas = viewer.windows().main().canvas();
    QContextMenuEvent menuAsked(QContextMenuEvent::Mouse, QPoint(10, 10), canvas->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(canvas, &menuAsked);
    QCOMPARE(viewer.session().dataFolder(), first.maps());
    QTRY_VERIFY(oldMain.isNull());

    // A cancelled dialog, or a folder no longer there, leaves the session.
    MapSession* before = &viewer.session();
    viewer.windows().setFolderChooser([](QWidget*, const QString&) { return QString(); });
    viewer.windows().chooseFolder();
    viewer.openFolder(goneFolder);
    QCOMPARE(&viewer.session(), before);
}

void TestViewer::emptyFolderExplainsItself()
{
    TestWorld world;
    QVERIFY(QDir().mkpath(world.maps()));
    Viewer viewer(world.maps());
    ShowViewer(viewer);
    QLabel* label = viewer.windows().main().emptyFolderLabel();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("В папке нет карт. Откройте папку с картами: Ctrl+O"));
    QCOMPARE(label->textFormat(), Qt::PlainText);

    int asked = 0;
    viewer.windows().setFolderChooser([&](QWidget*, const QString&) {
        ++asked;
        return QString();
    });
    QTest::mouseClick(label, Qt::LeftButton);
    QCOMPARE(asked, 1);

    // A map arriving takes the label away.
    world.addMap(4, {.Picture = Plain(20, 20)});
    QTRY_VERIFY_WITH_TIMEOUT(!label->isVisible(), kWatchTimeoutMs);
    QCOMPARE(Files(viewer)->count(), 1);
}

void TestViewer::listsFollowTheFolder_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("files");
    const QString one = MapFileName(1, MapFile::Picture), two = MapFileName(2, MapFile::Picture),
                  three = MapFileName(3, MapFile::Picture), nine = MapFileName(9, MapFile::Picture);
    QTest::newRow("added") << "add" << QStringList{one, two, three};
    QTest::newRow("removed") << "remove" << QStringList{two, three};
    QTest::newRow("renamed") << "rename" << QStringList{two, three, nine};
}

void TestViewer::listsFollowTheFolder()
{
    QFETCH(QString, change);
    QFETCH(QStringList, files);
    TestWorld world;
    world.addMap(1, {.Picture = Plain(20, 20), .Title = QStringLiteral("Один")});
    world.addMap(2, {.Picture = Plain(20, 20), .Title = QStringLiteral("Два")});
    if (change != "add")
        world.addMap(3, {.Picture = Plain(20, 20), .Title = QStringLiteral("Три")});
    Viewer viewer(world.maps());
    ShowViewer(viewer);
    QVERIFY(viewer.watch());
    const QString selected = MapFileName(2, MapFile::Picture);
    Files(viewer)->setCurrentRow(Lines(Files(viewer)).indexOf(selected));
    QCOMPARE(viewer.session().shownNumber(), std::optional<MapNumber>(2));
    QSignalSpy shown(&viewer.session(), &MapSession::mapShown);

    if (change == "add")
        world.addMap(3, {.Picture = Plain(20, 20), .Title = QStringLiteral("Три")});
    else if (change == "remove")
        QVERIFY(QFile::remove(PicturePath(world, 1)));
    else
        QVERIFY(QFile::rename(PicturePath(world, 1), PicturePath(world, 9)));

    QTRY_COMPARE_WITH_TIMEOUT(Lines(Files(viewer)), files, kWatchTimeoutMs);
    QCOMPARE(Catalogue(viewer)->count(), files.size());
    QCOMPARE(Current(Files(viewer)), selected);
    QCOMPARE(Catalogue(viewer)->currentRow(), Files(viewer)->currentRow());
    // Refilling the lists loads nothing.
    QCOMPARE(shown.count(), 0);
    QCOMPARE(viewer.session().shownNumber(), std::optional<MapNumber>(2));
}

void TestViewer::aBurstCostsOneRefresh()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(4, 4)});
    Viewer viewer(world.maps());
    ShowViewer(viewer);
    QVERIFY(viewer.watch() && viewer.watch()->tellsFilesApart());
    QSignalSpy refreshed(&viewer.session(), &MapSession::catalogueChanged);
    // Written without returning to the event loop, as a patch would write
    // them faster than the viewer reads: the whole burst is waiting at once.
    constexpr int kMaps = 1000;
    for (int n = 2; n <= kMaps + 1; ++n)
        world.addMap(n, {.Picture = Plain(4, 4), .Title = QStringLiteral("Карта %1").arg(n)});
    QTRY_COMPARE_WITH_TIMEOUT(Files(viewer)->count(), kMaps + 1, kWatchTimeoutMs);
    // Reports come in the order of the changes: were the burst split, its
    // second refresh would come before the one that shows this map.
    world.addMap(kMaps + 2, {.Picture = Plain(4, 4)});
    QTRY_COMPARE_WITH_TIMEOUT(Files(viewer)->count(), kMaps + 2, kWatchTimeoutMs);
    QCOMPARE(refreshed.count(), 2);
}

// A patcher that swaps in a new folder by renaming: the lists show the new
// folder's maps, and its later changes.
void TestViewer::listsFollowAFolderSwappedIn()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(20, 20), .Title = QStringLiteral("Старая")});
    TestWorld patched;
    patched.addMap(7, {.Picture = Plain(20, 20), .Title = QStringLiteral("Новая")});
    Viewer viewer(world.maps());
    ShowViewer(viewer);
    QVERIFY(viewer.watch() && viewer.watch()->tellsFilesApart());

    QVERIFY(QFile::rename(world.maps(), world.root() + QStringLiteral("/maps.old")));
    QVERIFY(QFile::rename(patched.maps(), world.maps()));
    QTRY_COMPARE_WITH_TIMEOUT(Lines(Files(viewer)), QStringList{MapFileName(7, MapFile::Picture)}, kWatchTimeoutMs);
    QVERIFY(Lines(Catalogue(viewer)).first().startsWith(QStringLiteral("Новая")));

    world.addMap(8, {.Picture = Plain(20, 20)});
    QTRY_COMPARE_WITH_TIMEOUT(Files(viewer)->count(), 2, kWatchTimeoutMs);
}

void TestViewer::shownMapFollowsItsFiles()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(40, 40), .Monsters = QList<MonsterEntry>{Monster(1, 5, 5)}});
    world.addMap(2, {.Picture = Plain(40, 40)});
    Viewer viewer(world.maps());
    ShowViewer(viewer);
    QVERIFY(viewer.watch());
    viewer.session().travelTo(1, QPoint(10, 10));
    QCOMPARE(LabelText(viewer, "Label2"), QStringLiteral("1"));
    QSignalSpy shown(&viewer.session(), &MapSession::mapShown);

    // Rewritten by a patch: shown again as it now is, at the same arrival.
    world.addMap(1, {.Monsters = QList<MonsterEntry>{Monster(1, 5, 5), Monster(2, 9, 9)}});
    QTRY_COMPARE_WITH_TIMEOUT(LabelText(viewer, "Label2"), QStringLiteral("2"), kWatchTimeoutMs);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(shown.first().value(1).value<MapSession::Arrival>(), MapSession::Arrival::Reloaded);
    QCOMPARE(viewer.session().shownMap().Arrival, std::optional(QPoint(10, 10)));

    // Another map's change reads nothing of the shown one.
    world.addMap(2, {.Monsters = QList<MonsterEntry>{Monster(1, 1, 1)}});
    // Removed, it keeps showing until another is chosen.
    QVERIFY(QFile::remove(PicturePath(world, 1)));
    // The removal came last, so every change before it has been followed
    // once the list has lost the map.
    QTRY_COMPARE_WITH_TIMEOUT(Files(viewer)->count(), 1, kWatchTimeoutMs);
    QCOMPARE(shown.count(), 1);
    QCOMPARE(viewer.session().shownNumber(), std::optional<MapNumber>(1));
    QVERIFY(!viewer.session().shownMap().Picture.isNull());
    QVERIFY(Current(Files(viewer)).isEmpty());
}

void TestViewer::builtWorldIndexFollowsTheFolder()
{
    TestWorld world;
    for (MapNumber n : {1, 2, 3})
        world.addMap(n, {.Picture = Plain(20, 20), .Title = QStringLiteral("Карта %1").arg(n)});
    Viewer viewer(world.maps());
    ShowViewer(viewer);
    QVERIFY(viewer.watch());
    WorldIndexBuilder& index = viewer.session().worldIndex();
    index.start();
    QTRY_VERIFY_WITH_TIMEOUT(index.hasIndex() && !index.isBuilding(), kWatchTimeoutMs);
    QCOMPARE(index.index().Maps.size(), 3);

    // Only the new map is read; the others are kept by their unchanged files.
    world.addMap(4, {.Picture = Plain(20, 20), .Title = QStringLiteral("Карта 4")});
    QTRY_COMPARE_WITH_TIMEOUT(index.index().Maps.size(), 4, kWatchTimeoutMs);
    QCOMPARE(index.index().MapsRead, 1);
}

QTEST_MAIN(TestViewer)
#include "test_viewer.moc"
