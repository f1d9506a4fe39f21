/*
 * Checks the main window from the outside: where its controls stand, what they say at the start,
 * how the two lists load maps, what is drawn on the canvas and how clicks on exits travel. A test
 * writes map files with TestWorld, opens a WindowDriver on them, then acts through list rows,
 * mouse and key events, or directly with session.showMap(). Results are read from label texts,
 * from pixels and from form.shownMap(). Label14 starts with the loaded map's title and so serves
 * as the sign of which map is shown. A map written after the window is open needs
 * refreshCatalogue() before the lists know it.
 */
#include "scene/map_picture.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/text_line_list.h"

#include <QCheckBox>
#include <QFrame>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolTip>

using namespace mapview;

namespace {

// None of the marks drawn in these tests has this colour, so a pixel that still holds it was not
// drawn on.
constexpr QRgb kGround = 0xff305030;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kMagenta = 0xffff00ff;

// A picture of one colour, so that a single pixel tells whose picture is on the canvas and whether
// a mark changed it.
QImage Plain(int width, int height, QRgb colour = kGround)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Three maps listed as 1, 10, 2; map 2 has the lot.
void AddListedMaps(const TestWorld& world)
{
    world.addMap(1, {.Picture = Plain(50, 50), .Title = QStringLiteral("Деревня")});
    world.addMap(10, {.Picture = Plain(60, 40), .Title = QStringLiteral("Лес")});
    // Its exit to -1 leads to no map but still gets a marker and a tool tip. The picture is larger
    // than the canvas, while the marks and markers all lie inside it.
    world.addMap(2,
                 {.Picture = GradientPicture(500, 400),
                  .Variant = BitmapVariant::Paletted8,
                  .Title = QStringLiteral("Замок"),
                  .HiddenObjects = QList<HiddenObject>{{100, 100}},
                  .Monsters = QList<MonsterEntry>{Monster(0, 40, 40, 10), Monster(5, 60, 40, 20, 1)},
                  .Exits = QList<ExitEntry>{Exit(10, 20, 12), Exit(200, 100, -1)}});
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void controlsStandInTheirPlaces_data();
    void controlsStandInTheirPlaces();
    void initialTexts();
    void listsHoldTheCatalogue();
    void choosingInEitherListLoadsTheMap();
    void arrowKeysLoadEachMapPassed();
    void fileNameWithoutMapNumberLoadsNothing();
    void canvasShowsPictureAndMarks_data();
    void canvasShowsPictureAndMarks();
    void largePictureIsCutAtTheCanvasEdges();
    void unusablePictureLeavesCanvasBlank();
    void exitMarkersAreMagentaSquaresWithToolTips();
    void cursorReadOutAndItsSilenceOverMarkers();
    void checkBoxShowsTheBareMap();
    void titleShowsNoFillerAndNoOtherMapsTitle();
    void doubleClickOnAnExitIsOneJourney();
    void clickedLineBringsItsMapBack();
    void listChoiceOfTheMapArrivedAtDropsTheRing();
    void pressBeforeALoadClicksNothingAfterIt();
};

void TestMainWindow::controlsStandInTheirPlaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // pixels, in the parent
    // The control's object name doubles as the row name, so a failing row says which control is
    // misplaced.
    const auto row = [](const char* name, QRect r) { QTest::newRow(name) << QString::fromLatin1(name) << r; };
    row("List1", {0, 0, 259, 238});
    row("Label1", {8, 240, 89, 17});
    row("Label2", {104, 240, 25, 17});
    row("Label15", {136, 240, 25, 17});
    row("File1", {2, 264, 159, 344});
    row("Check1", {180, 264, 73, 23});
    row("Picture1", {272, 0, 393, 305});
    // Lies over the canvas, which is why it hides the markers and takes the mouse once the check
    // box makes it visible.
    row("Picture13", {272, 2, 385, 303});
    row("Label14", {176, 320, 311, 17});
    row("Label13", {500, 320, 69, 17});
    row("Label16", {178, 346, 367, 13});
    row("Label18", {178, 360, 365, 13});
    row("Label19", {178, 378, 365, 49});
    row("Label20", {178, 430, 367, 21});
    row("Label26", {178, 456, 333, 19});
    row("Label25", {178, 484, 371, 125});
    row("Label17", {580, 542, 27, 19});
    row("Frame2", {658, 4, 283, 495});
    row("Label23", {10, 18, 259, 17});
    row("Label21", {10, 38, 259, 55});
    row("Label22", {10, 96, 259, 61});
    row("wb", {10, 164, 261, 205});
    row("Text2", {8, 376, 265, 25});
    row("Label24", {8, 414, 259, 71});
}

// Finds each control by its object name and compares its place before and after the window is
// resized.
void TestMainWindow::controlsStandInTheirPlaces()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    TestWorld world;
    WindowDriver window(world.maps());
    QWidget* control = window.form.findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), place);
    // Widening the window moves nothing.
    window.form.resize(1200, 800);
    QCOMPARE(control->geometry(), place);
}

void TestMainWindow::initialTexts()
{
    TestWorld world;
    WindowDriver window(world.maps());
    QVERIFY(window.form.windowTitle().startsWith(QStringLiteral("Просмотрщик карт")));
    // A frame of 2 pixels on every side leaves 389 by 301 of the outer 393 by 305. Canvas pixels
    // in the tests below count from this inner corner.
    QCOMPARE(window.form.canvas()->contentsRect(), QRect(2, 2, 389, 301));
    QCOMPARE(window.text("Label1"), QStringLiteral("Всего монстров:"));
    QCOMPARE(window.text("Label2"), QStringLiteral("000"));
    QCOMPARE(window.text("Label15"), QStringLiteral("0"));
    QCOMPARE(window.text("Label14"), QStringLiteral("0"));
    QCOMPARE(window.text("Label13"), QStringLiteral("0"));
    QCOMPARE(window.text("Label25"), QStringLiteral("Label25"));
    QCOMPARE(window.text("Label16"),
             QStringLiteral("Вход\\Выход (Щелкая на нем вы автоматически перемеаетесь на карту)"));
    QCOMPARE(window.text("Label18"), QStringLiteral("Красной широкой окружностью показано место появления"));
    QCOMPARE(window.text("Label20"), QStringLiteral("Узкой окружностью отмечаются спрятанные обьекты,сундуки."));
    QCOMPARE(window.text("Label26"), QStringLiteral("Мобы гварды обведены красным кружком"));
    QVERIFY(window.text("Label19").startsWith(QStringLiteral("Мобы(зомбы,троли и тд) не показываются")));
    QCOMPARE(window.text("Label23"), QStringLiteral("Итемс необходимый для прохода  в портал"));
    QCOMPARE(window.control<QLabel>("Label15")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // This label is the colour sample in the legend and must match the magenta of the exit
    // markers, so its painted pixel is compared and not a property.
    QCOMPARE(window.control<QLabel>("Label17")->grab().toImage().pixel(10, 10), kMagenta);
    QVERIFY(!window.control("Picture13")->isVisible());
    QVERIFY(!window.control<QCheckBox>("Check1")->isChecked());
    // With the focus here from the start, the arrow keys walk the maps without a click first.
    QVERIFY(window.control("File1")->hasFocus());
    // Titles and item texts come from files, so a label that guessed the format could take them
    // for markup. The view "wb" shows a picture and is left out.
    for (QLabel* label : window.form.findChildren<QLabel*>(Qt::FindChildrenRecursively)) {
        if (label->objectName() != QLatin1String("wb"))
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
}

void TestMainWindow::listsHoldTheCatalogue()
{
    TestWorld world;
    AddListedMaps(world);
    // A file that is no map picture must not get a line in File1.
    WriteFileBytes(world.maps() + QStringLiteral("/notes.txt"), "not a map");
    WindowDriver window(world.maps());
    auto* list1 = window.control<TextLineList>("List1");
    auto* file1 = window.control<TextLineList>("File1");
    QStringList files, entries;
    for (int i = 0; i < file1->count(); ++i)
        files << file1->line(i);
    for (int i = 0; i < list1->count(); ++i)
        entries << list1->line(i);
    // The order is that of the names as text, not of the numbers: "." sorts before "0", so 1 comes
    // before 10, and "1" sorts before "2", so 10 comes before 2.
    QCOMPARE(files, (QStringList{"1.map.full", "10.map.full", "2.map.full"}));
    QCOMPARE(entries, (QStringList{"Деревня(1)", "Лес(10)", "Замок(2)"}));
    // Nothing is selected at first, so the first choice of row 0 is a real change and loads its
    // map.
    QCOMPARE(file1->currentRow(), -1);
    QCOMPARE(list1->currentRow(), -1);
    QCOMPARE(window.text("Label14"), QStringLiteral("0")); // nothing loaded yet
}

void TestMainWindow::choosingInEitherListLoadsTheMap()
{
    TestWorld world;
    AddListedMaps(world);
    WindowDriver window(world.maps());
    auto* list1 = window.control<TextLineList>("List1");
    auto* file1 = window.control<TextLineList>("File1");

    // The click goes to the viewport because a scrolling list receives its mouse events there, and
    // lineRect() is used as viewport coordinates.
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, list1->lineRect(2).center());
    QCOMPARE(list1->currentRow(), 2);
    // A choice in the catalogue takes the file list along to the same row. The reverse does not
    // hold, as the end of this test shows.
    QCOMPARE(file1->currentRow(), 2);
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Замок, Мобов 2")));
    QCOMPARE(window.text("Label2"), QStringLiteral("2"));
    QCOMPARE(window.text("Label15"), QStringLiteral("1"));

    QTest::mouseClick(file1->viewport(), Qt::LeftButton, {}, file1->lineRect(1).center());
    QCOMPARE(window.text("Label14"), QStringLiteral("Лес, Мобов 0, Обший опыт 0"));
    QCOMPARE(list1->currentRow(), 2); // the catalogue keeps its own selection
}

// Each key press must finish its load before the next title is read, so the maps passed on the way
// show up one after the other.
void TestMainWindow::arrowKeysLoadEachMapPassed()
{
    TestWorld world;
    AddListedMaps(world);
    WindowDriver window(world.maps());
    auto* file1 = window.control<TextLineList>("File1");
    QStringList titles;
    file1->setFocus();
    file1->setCurrentRow(0);
    titles << window.text("Label14");
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(file1, Qt::Key_Down);
        // Keeps what stands before the first comma, the title, and drops the monster and
        // experience figures.
        titles << window.text("Label14").section(QLatin1Char(','), 0, 0);
    }
    QCOMPARE(titles, (QStringList{"Деревня, Мобов 0, Обший опыт 0", "Лес", "Замок"}));
}

void TestMainWindow::fileNameWithoutMapNumberLoadsNothing()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(20, 20), .Title = QStringLiteral("Деревня")});
    // The content is a valid red picture, so if nothing is loaded it is because of the name, and a
    // wrong load would show as red.
    WriteFileBytes(world.maps() + QStringLiteral("/abc.map.full"),
                   EncodeMapPicture(Plain(20, 20, kRed), BitmapVariant::Rgb24BottomUp));
    WindowDriver window(world.maps());
    auto* file1 = window.control<TextLineList>("File1");
    QCOMPARE(file1->line(1), QStringLiteral("abc.map.full"));
    // Map 1 is loaded first to give the second choice something to leave alone: both its title and
    // its picture must still be there.
    file1->setCurrentRow(0);
    file1->setCurrentRow(1);
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Деревня")));
    QCOMPARE(window.form.canvas()->image().pixel(5, 5), kGround);
}

void TestMainWindow::canvasShowsPictureAndMarks_data()
{
    QTest::addColumn<QList<MonsterEntry>>("monsters");
    QTest::addColumn<QList<QPoint>>("inked");     // pixels that must hold the colour
    QTest::addColumn<QList<QPoint>>("untouched"); // pixels that must keep the ground
    QTest::addColumn<QRgb>("colour");
    // An outline 5 pixels wide, from 48 to 52, round (50, 50). The inside at (49, 49) stays clear,
    // and so do the pixels just outside at 47 and 53.
    QTest::newRow("square kind 3") << QList<MonsterEntry>{Monster(3, 50, 50)}
                                   << QList<QPoint>{{48, 48}, {52, 52}, {52, 48}, {50, 48}}
                                   << QList<QPoint>{{50, 50}, {49, 49}, {47, 47}, {53, 53}} << QRgb(0xff00ff00);
    // The same 5 by 5 square, filled except for its centre pixel, which keeps the ground.
    QTest::newRow("solid square kind 4") << QList<MonsterEntry>{Monster(4, 50, 50)}
                                         << QList<QPoint>{{48, 48}, {49, 49}, {51, 50}, {52, 52}}
                                         << QList<QPoint>{{50, 50}, {47, 50}} << QRgb(0xffffff00);
    // Rings of radius 1, 2 and 3: pixels 51, 52 and 53 are inked, the centre and 54 are not.
    QTest::newRow("rings kind 9") << QList<MonsterEntry>{Monster(9, 50, 50)}
                                  << QList<QPoint>{{51, 50}, {52, 50}, {53, 50}, {50, 47}}
                                  << QList<QPoint>{{50, 50}, {54, 50}} << QRgb(0xff0000ff);
    // Kind 30 draws no shape of its own, so the guard's ring of radius 4 stands alone, with ground
    // on either side of it at 53 and 55.
    QTest::newRow("guard ring") << QList<MonsterEntry>{Monster(30, 50, 50, 0, 1)}
                                << QList<QPoint>{{54, 50}, {46, 50}, {50, 54}}
                                << QList<QPoint>{{50, 50}, {53, 50}, {55, 50}} << kRed;
    QTest::newRow("unknown kind draws nothing") << QList<MonsterEntry>{Monster(25, 50, 50)} << QList<QPoint>()
                                                << QList<QPoint>{{50, 50}, {52, 52}, {53, 50}} << kRed;
}

void TestMainWindow::canvasShowsPictureAndMarks()
{
    QFETCH(QList<MonsterEntry>, monsters);
    QFETCH(QList<QPoint>, inked);
    QFETCH(QList<QPoint>, untouched);
    QFETCH(QRgb, colour);
    TestWorld world;
    world.addMap(1, {.Picture = Plain(120, 100), .Monsters = monsters});
    WindowDriver window(world.maps());
    window.session.showMap(1);
    const QImage& canvas = window.form.canvas()->image();
    // Going through QColor drops the alpha byte of both values, so only the visible colour is
    // compared, and a failure prints it readably.
    for (QPoint p : inked)
        QCOMPARE(QColor(canvas.pixel(p)), QColor(colour));
    for (QPoint p : untouched)
        QCOMPARE(QColor(canvas.pixel(p)), QColor(kGround));
}

void TestMainWindow::largePictureIsCutAtTheCanvasEdges()
{
    TestWorld world;
    // A 500 by 400 picture on a canvas of 389 by 301: it must be cut off, not scaled. The rings
    // test marks near two edges.
    world.addMap(2,
                 {.Picture = GradientPicture(500, 400),
                  .Variant = BitmapVariant::Rgb24TopDown,
                  .HiddenObjects = QList<HiddenObject>{{3, 3}, {380, 100}}});
    world.addMap(3, {.Picture = GradientPicture(50, 40)});
    WindowDriver window(world.maps());
    window.session.showMap(2);
    const QImage& canvas = window.form.canvas()->image();
    QCOMPARE(canvas.size(), QSize(389, 301));
    QCOMPARE(canvas.pixel(0, 0), qRgb(0, 0, 100));
    // The last visible pixel holds the colour of the same place in the picture, with the
    // coordinates cut to a byte: 388 gives 132 and 300 gives 44. Scaling would put another colour
    // here.
    QCOMPARE(canvas.pixel(388, 300), qRgb(388 & 0xff, 300 & 0xff, 100));
    // Hidden-object rings of radius 6, the one at (3, 3) cut by the edges.
    QCOMPARE(canvas.pixel(9, 3), kRed);
    // This pixel lies 3 above the centre, inside the ring, whose top would be at y = -3. The part
    // off the canvas is dropped, not drawn along the edge.
    QCOMPARE(canvas.pixel(3, 0), qRgb(3, 0, 100));
    // 380 + 6 = 386, just inside the last column, 388.
    QCOMPARE(canvas.pixel(386, 100), kRed);

    // A smaller picture leaves the rest of the canvas in its background.
    window.session.showMap(3);
    const QColor background = window.form.canvas()->palette().color(QPalette::Window);
    QCOMPARE(window.form.canvas()->image().pixel(49, 39), qRgb(49, 39, 100));
    // The picture is 50 pixels wide, so x = 50 is the first column beyond it.
    QCOMPARE(QColor(window.form.canvas()->image().pixel(50, 39)), background);
    QCOMPARE(QColor(window.form.canvas()->image().pixel(9, 3)), QColor(qRgb(9, 3, 100))); // old marks gone
}

void TestMainWindow::unusablePictureLeavesCanvasBlank()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(100, 100, kRed), .HiddenObjects = QList<HiddenObject>{{50, 50}}});
    QByteArray cut = EncodeMapPicture(Plain(100, 100), BitmapVariant::Rgb24BottomUp);
    // At 3 bytes a pixel a row of 100 takes 300 bytes, so exactly one row is missing. The picture
    // is refused as a whole, not shown as far as it goes.
    cut.chop(300); // pixel data shorter than the header promises
    WriteFileBytes(MapFilePath(world.maps(), 2, MapFile::Picture), cut);
    // No Picture is given here, as the cut file written above is the one map 2 has to be loaded
    // with.
    world.addMap(2, {.HiddenObjects = QList<HiddenObject>{{20, 20}}});
    WindowDriver window(world.maps());
    // Shows a good red map first, so that anything left over from it would be seen on the canvas
    // after map 2 is loaded.
    window.session.showMap(1);
    window.session.showMap(2);

    const QImage& canvas = window.form.canvas()->image();
    const QRgb background = window.form.canvas()->palette().color(QPalette::Window).rgb();
    QCOMPARE(canvas.pixel(10, 10), background); // not the previous map's picture
    // Map 1's ring round (50, 50) passed through x = 50 + 6. The next check finds map 2's ring the
    // same way, at 20 + 6.
    QCOMPARE(canvas.pixel(56, 50), background); // nor its marks
    QCOMPARE(canvas.pixel(26, 20), kRed);       // this map's marks on the blank canvas
    // The bare picture is blanked as well, although it is hidden at this point, so ticking the box
    // later cannot bring up map 1.
    const QImage bare = qobject_cast<PictureBox*>(window.control("Picture13"))->image();
    QCOMPARE(bare.pixel(10, 10), window.control("Picture13")->palette().color(QPalette::Window).rgb());
}

void TestMainWindow::exitMarkersAreMagentaSquaresWithToolTips()
{
    TestWorld world;
    AddListedMaps(world);
    WindowDriver window(world.maps());
    window.session.showMap(2);
    // Grabs what is painted on screen. The canvas's image() holds the picture and the marks but
    // not the exit markers, so the two are checked separately.
    const QImage screen = window.canvasOnScreen();
    for (int y = 20; y <= 24; ++y)
        for (int x = 10; x <= 14; ++x)
            QCOMPARE(screen.pixel(x, y), kMagenta);
    // The marker covers x from 10 to 14 and y from 20 to 24, so the pixels at 15, 25 and 9 are the
    // first ones outside it.
    QVERIFY(screen.pixel(15, 22) != kMagenta);
    QVERIFY(screen.pixel(12, 25) != kMagenta);
    QVERIFY(screen.pixel(9, 20) != kMagenta);
    // Marks stay in the canvas's own picture, markers are only painted over it.
    QVERIFY(window.form.canvas()->image().pixel(12, 22) != kMagenta);

    MapCanvas* canvas = window.form.canvas();
    for (const auto& [where, tip] : {std::pair{QPoint(12, 22), QStringLiteral("Вход на локацию № 12")},
                                     std::pair{QPoint(200, 100), QStringLiteral("Вход на локацию № -1")}}) {
        const QPoint local = canvas->toWidget(where);
        // The event is sent straight to the canvas instead of waiting for a resting pointer. It
        // carries the position in widget coordinates, which toWidget() makes from the map pixel.
        QHelpEvent help(QEvent::ToolTip, local, canvas->mapToGlobal(local));
        QCoreApplication::sendEvent(canvas, &help);
        // The tip may take a moment to appear, hence the wait. Its text is compared in converted
        // form, since the tip is plain text turned into rich text.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), Qt::convertFromPlainText(tip));
    }
}

// Moves between free ground and markers. Over a marker the read-out keeps its last value, so the
// old coordinates are what must still be there.
void TestMainWindow::cursorReadOutAndItsSilenceOverMarkers()
{
    TestWorld world;
    AddListedMaps(world);
    WindowDriver window(world.maps());
    window.session.showMap(2);
    window.moveTo({120, 45});
    QCOMPARE(window.text("Label13"), QStringLiteral("120:45"));
    window.moveTo({41, 39}); // monster marker
    QCOMPARE(window.text("Label13"), QStringLiteral("120:45"));
    QVERIFY(window.text("Label25").startsWith(QStringLiteral("X,Y 40,40\nHP 100")));
    window.moveTo({11, 21}); // exit marker
    QCOMPARE(window.text("Label13"), QStringLiteral("120:45"));
    // Row 300 is the canvas's last. The read-out works up to the edge and resumes once the pointer
    // is off the markers.
    window.moveTo({1, 300});
    QCOMPARE(window.text("Label13"), QStringLiteral("1:300"));
}

void TestMainWindow::checkBoxShowsTheBareMap()
{
    TestWorld world;
    AddListedMaps(world);
    WindowDriver window(world.maps());
    window.session.showMap(2);
    auto* check1 = window.control<QCheckBox>("Check1");
    auto* bare = qobject_cast<PictureBox*>(window.control("Picture13"));
    // Clicks near the left end of the box, at half its height, as a user would, so the way from
    // the click to the picture is tested too.
    QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(5, check1->height() / 2));
    QVERIFY(bare->isVisible());
    // The same picture, without the hidden-object ring at (100, 100).
    const QImage picture = DecodeMapPicture(ReadMapPictureFile(MapFilePath(world.maps(), 2, MapFile::Picture)));
    // The ring of radius 6 round (100, 100) crosses x = 106: the canvas is red there, while the
    // bare picture still equals the decoded file.
    QCOMPARE(bare->image().pixel(106, 100), picture.pixel(106, 100));
    QCOMPARE(window.form.canvas()->image().pixel(106, 100), kRed);

    // It takes the mouse: no read-out, no hover over the markers beneath.
    window.moveTo({120, 45});
    window.moveTo({41, 39});
    // Both labels still hold their initial texts, although the second move went over the monster
    // marker at (40, 40).
    QCOMPARE(window.text("Label13"), QStringLiteral("0"));
    QCOMPARE(window.text("Label25"), QStringLiteral("Label25"));

    // Loading another map shows its bare picture at once.
    window.session.showMap(10);
    // The box is still ticked when map 10 is loaded, so the visible bare picture must change with
    // the map and not wait for the next tick.
    QCOMPARE(bare->image().pixel(5, 5), kGround);
    QTest::mouseClick(check1, Qt::LeftButton, {}, QPoint(5, check1->height() / 2));
    QVERIFY(!bare->isVisible());
}

void TestMainWindow::titleShowsNoFillerAndNoOtherMapsTitle()
{
    TestWorld world;
    world.addMap(1, {.Picture = Plain(20, 20), .Title = QStringLiteral("Озеро")});
    world.addMap(2, {.Picture = Plain(20, 20), .Monsters = QList<MonsterEntry>{Monster(1, 5, 5, 3)}});
    WindowDriver window(world.maps());
    window.session.showMap(1);
    QCOMPARE(window.text("Label14"), QStringLiteral("Озеро, Мобов 0, Обший опыт 0"));
    window.session.showMap(2);
    // Map 2 has no title, so the line begins with the comma. Text left from map 1 would stand in
    // front of it.
    QCOMPARE(window.text("Label14"), QStringLiteral(", Мобов 1, Обший опыт 3"));

    // What follows a NUL inside the field is not title: the line shows what
    // the lists show.
    world.addMap(3, {.Picture = Plain(20, 20), .Title = QStringLiteral("Лес") + QChar(0) + QStringLiteral("ня")});
    // Map 3 was written after the window had read the folder, so without this the catalogue would
    // have no line for it.
    window.session.refreshCatalogue();
    window.session.showMap(3);
    QCOMPARE(window.text("Label14"), QStringLiteral("Лес, Мобов 0, Обший опыт 0"));
    QVERIFY(window.control<TextLineList>("List1")->line(2).startsWith(QStringLiteral("Лес(")));
}

void TestMainWindow::doubleClickOnAnExitIsOneJourney()
{
    // Each map's exit lies where the one before it leads the pointer.
    TestWorld world;
    // Map 1 has a second exit, to press on one and release on the other.
    for (int16_t n : {1, 2, 3}) {
        // The exits form a chain, 1 to 2 to 3, all at the same place. A double-click that counted
        // as two clicks would therefore end on map 3. The sum is an int and has to be cast back
        // for Exit.
        QList<ExitEntry> exits{Exit(10, 20, int16_t(n + 1))};
        if (n == 1)
            exits.append(Exit(40, 20, 3));
        world.addMap(n, {.Picture = Plain(100, 100), .Title = QStringLiteral("Карта %1").arg(n), .Exits = exits});
    }
    WindowDriver window(world.maps());
    window.session.showMap(1);
    QWindow* screen = window.form.windowHandle();
    const QPoint exit = window.onCanvas({12, 22});

    // The first click of the pair travels to map 2, and the second lands on map 2's own exit at
    // the same place. It must not travel again, so the title has to be that of map 2.
    QTest::mouseDClick(screen, Qt::LeftButton, {}, exit);
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Карта 2,")));

    // Press on one exit and release on another: no click, no journey.
    window.session.showMap(1);
    QTest::mousePress(screen, Qt::LeftButton, {}, exit);
    // (42, 22) is on map 1's second exit, which leads to map 3. Pressing and releasing both hit an
    // exit, but not the same one.
    QTest::mouseRelease(screen, Qt::LeftButton, {}, window.onCanvas({42, 22}));
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Карта 1,")));

    // A double-click whose first click travelled nowhere (it missed the
    // marker by a pixel) still clicks the exit, in the order Qt delivers it.
    window.session.showMap(1);
    MapCanvas* canvas = window.form.canvas();
    // Builds each mouse event by hand, which fixes their exact order. On a release the left button
    // is the one that changed but is no longer held, so the set of held buttons is empty.
    const auto send = [&](QEvent::Type type, QPoint mapPixel) {
        const QPointF at = canvas->toWidget(mapPixel);
        QMouseEvent event(type, at, canvas->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QCoreApplication::sendEvent(canvas, &event);
    };
    send(QEvent::MouseButtonPress, {15, 22});
    send(QEvent::MouseButtonRelease, {15, 22});
    // The first press and release were at x = 15, one pixel right of the marker, which ends at 14.
    // Qt sends the second press as a double-click event alone, so that event has to count as a
    // press for the release after it to make a click.
    send(QEvent::MouseButtonDblClick, {14, 22});
    send(QEvent::MouseButtonRelease, {14, 22});
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Карта 2,")));
}

void TestMainWindow::clickedLineBringsItsMapBack()
{
    TestWorld world;
    world.addMap(1,
                 {.Picture = Plain(100, 100),
                  .Title = QStringLiteral("Деревня"),
                  .Exits = QList<ExitEntry>{Exit(10, 20, 2)}});
    world.addMap(2, {.Picture = Plain(100, 100), .Title = QStringLiteral("Лес")});
    WindowDriver window(world.maps());
    auto* list1 = window.control<TextLineList>("List1");
    auto* file1 = window.control<TextLineList>("File1");
    // Clicks the middle of a line with real mouse events, because setting the row in code would do
    // nothing when that row is already current.
    const auto clickLine = [](TextLineList* list, int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(row).center());
    };
    const auto shows = [&](const QString& title) { return window.text("Label14").startsWith(title + u','); };

    // The same steps for both lists. The second round starts with map 1 on screen and row 0
    // current in File1, and its outcome must be the same.
    for (TextLineList* list : {file1, list1}) {
        clickLine(list, 0);
        QVERIFY(shows(QStringLiteral("Деревня")));
        window.clickAt({12, 22});
        QVERIFY(shows(QStringLiteral("Лес")));
        QCOMPARE(list->currentRow(), 0); // still the map left behind
        // The row is already the current one, so no change of row takes place. The click itself
        // has to bring map 1 back.
        clickLine(list, 0);
        QVERIFY(shows(QStringLiteral("Деревня")));
        QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(1));

        // The line of the map shown loads nothing again.
        window.control<QLabel>("Label2")->setText(QStringLiteral("not reloaded"));
        // A load would write the monster count into Label2, so the text put there survives only if
        // this click loads nothing.
        clickLine(list, 0);
        QCOMPARE(window.text("Label2"), QStringLiteral("not reloaded"));
    }

    // The catalogue's highlighted line answers also after the file list moved.
    clickLine(file1, 1);
    // File1 now stands on row 1 while the catalogue still highlights row 0. Clicking that
    // highlighted line has to move File1 back and load map 1.
    QVERIFY(shows(QStringLiteral("Лес")));
    clickLine(list1, 0);
    QCOMPARE(file1->currentRow(), 0);
    QVERIFY(shows(QStringLiteral("Деревня")));
}

void TestMainWindow::listChoiceOfTheMapArrivedAtDropsTheRing()
{
    // Each map's exit leads to the other, with the arrival point elsewhere.
    TestWorld world;
    world.addMap(1, {.Picture = Plain(100, 100), .Exits = QList<ExitEntry>{Exit(10, 20, 2, 30, 30)}});
    world.addMap(2, {.Picture = Plain(100, 100), .Exits = QList<ExitEntry>{Exit(10, 20, 1, 60, 60)}});
    WindowDriver window(world.maps());
    // The arrival mark's outer ring has radius 4, so the pixel 4 to the right of the arrival point
    // is red while the ring is there.
    const auto ringAt = [&](int x, int y) { return window.form.canvas()->image().pixel(x + 4, y) == kRed; };

    for (const char* name : {"File1", "List1"}) {
        auto* list = window.control<TextLineList>(name);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(0).center());
        window.clickAt({12, 22});
        // The first click goes from map 1 to map 2, and this one, on map 2's exit at the same
        // place, goes back to map 1 with the arrival point (60, 60).
        window.clickAt({12, 22});
        QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(1));
        QVERIFY(ringAt(60, 60));
        QCOMPARE(list->currentRow(), 0); // the line of the map arrived at

        // Map 1 is already shown and its row already current, yet here the click must load it
        // afresh, without an arrival point. In clickedLineBringsItsMapBack a repeated click loads
        // nothing, because there the map came from the list and not through an exit.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->lineRect(0).center());
        QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(1));
        QVERIFY(!ringAt(60, 60));
    }
}

// Loads another map between a press and its release, with an exit under the pointer both times.
void TestMainWindow::pressBeforeALoadClicksNothingAfterIt()
{
    // Maps 1 and 2 each have an exit at the same place, both to map 3.
    TestWorld world;
    for (int16_t n : {1, 2})
        world.addMap(n, {.Picture = Plain(100, 100), .Exits = QList<ExitEntry>{Exit(10, 20, 3)}});
    world.addMap(3, {.Picture = Plain(100, 100)});
    WindowDriver window(world.maps());
    auto* file1 = window.control<TextLineList>("File1");
    file1->setCurrentRow(0);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(1));

    QTest::mousePress(window.form.windowHandle(), Qt::LeftButton, {}, window.onCanvas({12, 22}));
    // Loads map 2 by keyboard while the mouse button is still down. The press belonged to map 1's
    // exit and must be forgotten with that map.
    QTest::keyClick(file1, Qt::Key_Down);
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(2));
    // The release falls on map 2's exit, which has the same place, index and target as the one
    // pressed. Comparing those would let the click through and travel to map 3.
    QTest::mouseRelease(window.form.windowHandle(), Qt::LeftButton, {}, window.onCanvas({12, 22}));
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(2));

    // A press and a release on the new map's exit still travel.
    window.clickAt({12, 22});
    QCOMPARE(window.form.shownMap(), std::optional<MapNumber>(3));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
