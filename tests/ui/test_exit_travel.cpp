/*
 * Builds small generated worlds on disk, opens the main window on them, and checks what hovering
 * and clicking markers does to the labels, the item panel and the canvas. Each test writes its
 * world's files before it loads a map, then moves or clicks the pointer in map pixels through
 * WindowDriver and reads the result back from the controls. The panel is lasting state: it keeps
 * what the last exit entered put there, both after the pointer leaves and after another map is
 * loaded. Several tests therefore take a snapshot of it and compare that later.
 */
#include "scene/hover_texts.h"
#include "tests/support/test_world.h"
#include "tests/ui/window_driver.h"
#include "ui/text_line_list.h"

#include <QFile>
#include <QLineEdit>

#include "ui/item_picture_view.h"

using namespace mapview;

namespace {

// Compared with QImage::pixel(), whose result carries alpha, so the leading ff is part of the
// match.
constexpr QRgb kRed = 0xffff0000;

// Map 1: four exits, the first needing item 5, the second level 15, the
// third nothing, the fourth item 6 and level 20; map 12 beyond the first and
// the fourth, whose one exit leads back.
void AddTravelMaps(const TestWorld& world)
{
    // The numbers in Exit run: place, target map, arrival point, item, level. Items 0 and -1 both
    // stand for no item, and levels 0 and -1 both for no restriction; exitPanel has a row for
    // either form.
    world.addMap(1,
                 {.Picture = GradientPicture(200, 150),
                  .Title = QStringLiteral("Деревня"),
                  .Monsters =
                      QList<MonsterEntry>{Monster(0, 100, 100, 1), Monster(1, 120, 100, 2), Monster(2, 140, 100, 3)},
                  .Exits = QList<ExitEntry>{Exit(10, 20, 12, 30, 40, 5, 0), Exit(50, 20, 1, 60, 70, 0, 15),
                                            Exit(90, 20, 12, 33, 44, -1, -1), Exit(130, 20, 12, 50, 60, 6, 20)}});
    // This exit is marker 1 of map 12, as the item 5 exit is marker 1 of map 1, but it asks for
    // item 2. sameIndexOnTheNewMapUpdatesThePanel needs the indices equal and the items different.
    world.addMap(12,
                 {.Picture = GradientPicture(100, 100),
                  .Title = QStringLiteral("Лес"),
                  .Exits = QList<ExitEntry>{Exit(70, 70, 1, 12, 22, 2, 0)}});
    QList<ItemSpec> items;
    // Item i gets picture number 10 + i, so item 5 names 15.bmp000.png and no item's number equals
    // its picture's number.
    for (int i = 1; i <= 6; ++i)
        items.append(
            {QStringLiteral("Предмет %1").arg(i), QStringLiteral("Описание предмета %1").arg(i), uint8_t(10 + i)});
    world.writeItems(items);
    // Picture 15 is the one image written, for item 5. Items 2 and 6 have no image file, so tests
    // that hover their exits compare the picture's address or the texts, not the pixmap.
    QImage key(16, 16, QImage::Format_RGB32);
    key.fill(Qt::yellow);
    world.writeItemPicture(15, key);
}

// Walks the marker's 5 by 5 square row by row from its top left: step 7 gives column 2, row 1, and
// step 25 is back at the start, so any step from 0 up stays on the marker.
QPoint MarkerPixel(const ExitEntry& exit, int step = 0)
{
    return QPoint(exit.X + step % 5, exit.Y + (step / 5) % 5);
}

// Everything the item panel shows for the exit last entered.
QStringList ItemPanel(const WindowDriver& window)
{
    // The name comes first because callers check it with first(). The picture is represented by
    // its address, which works for items without an image file.
    return {window.text("Label21"), window.text("Label22"), window.text("Label24"),
            window.control<QLineEdit>("Text2")->text(), window.control<ItemPictureView>("wb")->address()};
}

} // namespace

class TestExitTravel : public QObject {
    Q_OBJECT

private slots:
    void itemDatabaseIsReadOncePerMarkerEntered();
    void exitPanel_data();
    void exitPanel();
    void itemNotInTheDatabaseShowsNoPicture_data();
    void itemNotInTheDatabaseShowsNoPicture();
    void databaseCutShortShowsWhatItHolds_data();
    void databaseCutShortShowsWhatItHolds();
    void monsterHoverShowsItsOwnRecord();
    void clickTravelsAndMarksTheArrival();
    void clickOnExitToTheSameMapReloadsIt();
    void sameIndexOnTheNewMapUpdatesThePanel();
};

// Puts a recording reader in front of the real one and counts lookups as the pointer moves within,
// leaves and changes markers.
void TestExitTravel::itemDatabaseIsReadOncePerMarkerEntered()
{
    TestWorld world;
    world.addMap(1,
                 {.Picture = GradientPicture(200, 100),
                  .Exits = QList<ExitEntry>{Exit(10, 10, 1), Exit(30, 10, 1, 0, 0, 2), Exit(60, 10, 1, 0, 0, 3)}});
    world.writeItems({{QStringLiteral("a"), {}, 1}, {QStringLiteral("b"), {}, 2}, {QStringLiteral("c"), {}, 3}});
    WindowDriver window(world.maps());
    QList<int> reads;
    // The reader still calls ReadItemRecord, so the panel fills as usual and the last check can
    // look for item 2's name.
    window.form.setItemReader([&](const QString& path, int16_t item) {
        reads.append(item);
        return ReadItemRecord(path, item);
    });
    window.session.showMap(1);

    // Ten moves over (30..34, 10) and (30..34, 11), all inside the marker at (30, 10): entering it
    // reads item 2 once and the nine moves after that read nothing.
    for (int step = 0; step < 10; ++step)
        window.moveTo(QPoint(30 + step % 5, 10 + step / 5));
    QCOMPARE(reads, QList<int>{2});
    window.moveTo({100, 50}); // off the marker: the panel keeps its item
    window.moveTo({31, 11});
    QCOMPARE(reads, QList<int>{2});
    // Entering another marker reads item 3, and going back reads item 2 again. What is remembered
    // is the last marker entered, not the items already read.
    window.moveTo({62, 12});
    window.moveTo({32, 12});
    QCOMPARE(reads, (QList<int>{2, 3, 2}));
    QCOMPARE(window.text("Label21"), QStringLiteral("b"));
}

void TestExitTravel::exitPanel_data()
{
    QTest::addColumn<int>("marker");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("picture");   // below the item folder; empty: nothing
    QTest::addColumn<bool>("databasePath"); // Label24 shows the path (from this or an earlier lookup)
    QTest::addColumn<QString>("level");
    QTest::newRow("item 5, no level") << 1 << QStringLiteral("Предмет 5") << QStringLiteral("Описание предмета 5")
                                      << QStringLiteral("15.bmp000.png") << true
                                      << QStringLiteral("По уровню нет ограничений");
    // With no item to look up, the name, text, picture and path stay empty, while the level line
    // is still filled in.
    QTest::newRow("no item, level 15") << 2 << QString() << QString() << QString() << false
                                       << QStringLiteral("Ограничение по уровню!!! <15lvl");
    QTest::newRow("-1 and -1") << 3 << QString() << QString() << QString() << false
                               << QStringLiteral("По уровню нет ограничений");
}

// Each row opens a new window, so no database path from another row's lookup can be left in
// Label24.
void TestExitTravel::exitPanel()
{
    QFETCH(int, marker);
    QFETCH(QString, name);
    QFETCH(QString, info);
    QFETCH(QString, picture);
    QFETCH(bool, databasePath);
    QFETCH(QString, level);
    TestWorld world;
    AddTravelMaps(world);
    WindowDriver window(world.maps());
    window.session.showMap(1);
    auto* wb = window.control<ItemPictureView>("wb");

    window.moveTo(MarkerPixel(window.session.markers().exit(marker)));

    QCOMPARE(window.text("Label21"), name);
    QCOMPARE(window.text("Label22"), info);
    QCOMPARE(wb->address(), picture.isEmpty() ? QString() : world.itemFolder() + QLatin1Char('/') + picture);
    // Checks that the image was really loaded, not just addressed; AddTravelMaps wrote the file
    // for picture 15, the one row that expects a pixmap.
    QCOMPARE(wb->pixmap().isNull(), picture.isEmpty());
    QCOMPARE(window.text("Label24"), databasePath ? world.itemFolder() + QStringLiteral("/items.dat") : QString());
    QCOMPARE(window.control<QLineEdit>("Text2")->text(), level);

    // The item's fields carry NUL filler; the labels show the text alone.
    if (!name.isEmpty()) {
        QVERIFY(!window.text("Label21").contains(QChar(0)));
        // Item texts come from a file, and plain text format keeps a "<" in them from being taken
        // as markup.
        QCOMPARE(window.control<QLabel>("Label21")->textFormat(), Qt::PlainText);
    }
}

void TestExitTravel::itemNotInTheDatabaseShowsNoPicture_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("no database") << false;
    QTest::newRow("item past its end") << true;
}

// Picture 0 is some other item's: an item the database does not hold has
// none to show.
void TestExitTravel::itemNotInTheDatabaseShowsNoPicture()
{
    QFETCH(bool, database);
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(100, 50), .Exits = QList<ExitEntry>{Exit(10, 10, 1, 0, 0, 7)}});
    // Item 1 is given picture number 0 on purpose. If the failed lookup of item 7 were treated as
    // a record of zeros, the panel would show item 1's picture.
    if (database)
        world.writeItems({{QStringLiteral("a"), {}, 0}, {QStringLiteral("b"), {}, 2}});
    WindowDriver window(world.maps());
    window.session.showMap(1);
    auto* wb = window.control<ItemPictureView>("wb");
    // Gives the view an address beforehand, so that an empty one afterwards proves the hover
    // cleared it and not that it was never set.
    wb->navigate(QStringLiteral("left over"));

    window.moveTo({60, 40}); // a move to where the pointer already is would not arrive
    window.moveTo({12, 12});
    // The path appears even when the lookup finds nothing, including when there is no database
    // file at all.
    QCOMPARE(window.text("Label24"), world.itemFolder() + QStringLiteral("/items.dat"));
    QCOMPARE(window.text("Label21"), QString());
    QCOMPARE(window.text("Label22"), QString());
    QCOMPARE(wb->address(), QString());
}

void TestExitTravel::databaseCutShortShowsWhatItHolds_data()
{
    QTest::addColumn<int>("length"); // of the database, which holds items 1 and 2
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("picture");
    // Records are 738 bytes long and item n starts at n * 738, so item 2 starts at byte 1476. The
    // lengths below are this start plus the bytes of the record that remain.
    const int second = 2 * 738;
    // 598 bytes hold offsets 0 to 597. The picture number is at offset 598, so it is the first
    // byte missing; the row with 599 has it.
    QTest::newRow("ends before the picture number")
        << second + 598 << QStringLiteral("Ключ") << QStringLiteral("Открывает ворота") << false;
    // The text field starts at offset 80 and a letter takes one byte, so nine more bytes leave the
    // nine letters of the first word.
    QTest::newRow("ends inside the text") << second + 80 + 9 << QStringLiteral("Ключ") << QStringLiteral("Открывает")
                                          << false;
    QTest::newRow("ends inside the name") << second + 3 << QStringLiteral("Клю") << QString() << false;
    QTest::newRow("ends on the picture number")
        << second + 599 << QStringLiteral("Ключ") << QStringLiteral("Открывает ворота") << true;
    QTest::newRow("ends where the record begins") << second << QString() << QString() << false;
}

// Each field is shown as far as the database holds it; only an item without
// its picture number byte goes without a picture.
void TestExitTravel::databaseCutShortShowsWhatItHolds()
{
    QFETCH(int, length);
    QFETCH(QString, name);
    QFETCH(QString, info);
    QFETCH(bool, picture);
    TestWorld world;
    world.addMap(1, {.Picture = GradientPicture(100, 50), .Exits = QList<ExitEntry>{Exit(10, 10, 1, 0, 0, 2)}});
    const QString database = world.itemFolder() + QStringLiteral("/items.dat");
    world.writeItems({{QStringLiteral("a"), {}, 1}, {QStringLiteral("Ключ"), QStringLiteral("Открывает ворота"), 9}});
    // Cuts the finished database before the exit is entered, because it is on entering that the
    // item is read.
    QVERIFY(QFile::resize(database, length));
    WindowDriver window(world.maps());
    window.session.showMap(1);
    auto* wb = window.control<ItemPictureView>("wb");
    wb->navigate(QStringLiteral("left over"));

    window.moveTo({60, 40});
    window.moveTo({12, 12});
    QCOMPARE(window.text("Label21"), name);
    QCOMPARE(window.text("Label22"), info);
    // Picture 9 has no image file in this world, so the address alone tells whether the number was
    // read.
    QCOMPARE(wb->address(), picture ? world.itemFolder() + QStringLiteral("/9.bmp000.png") : QString());
}

void TestExitTravel::monsterHoverShowsItsOwnRecord()
{
    TestWorld world;
    QList<MonsterEntry> monsters;
    // Lays out five rows of 30 monsters, 12 pixels apart: record 101 is in column 11 of row 3, at
    // (142, 46). No two share a place, so their texts, which include the coordinates, all differ.
    for (int i = 0; i < 150; ++i)
        monsters.append(Monster(int16_t(i % 20), int16_t(10 + (i % 30) * 12), int16_t(10 + (i / 30) * 12), int16_t(i)));
    world.addMap(1, {.Picture = GradientPicture(380, 80), .Monsters = monsters});
    WindowDriver window(world.maps());
    window.session.showMap(1);
    const auto lines = [](const MonsterEntry& m) {
        // The text is built with CR LF line ends but the label holds plain LF, so the expected
        // text is converted before comparing.
        return MonsterInfoText(m).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };

    // The first and last records are among those tried, so an index that is off by one or cut
    // short shows up as another monster's text.
    for (int record : {0, 2, 101, 149}) {
        window.moveTo(QPoint(monsters[record].X + 1, monsters[record].Y - 2));
        QCOMPARE(window.text("Label25"), lines(monsters[record]));
    }
    // Leaving the marker keeps the text.
    window.moveTo({5, 75});
    QCOMPARE(window.text("Label25"), lines(monsters[149]));
}

void TestExitTravel::clickTravelsAndMarksTheArrival()
{
    TestWorld world;
    AddTravelMaps(world);
    WindowDriver window(world.maps());
    // Loads through the file list rather than the session, so that a row is selected whose fate
    // after the journey can be checked below.
    window.control<TextLineList>("File1")->setCurrentRow(0);
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Деревня")));
    // The exit taken needs an item, so that a load that cleared the panel shows.
    window.moveTo(MarkerPixel(window.session.markers().exit(4)));
    const QStringList panel = ItemPanel(window);
    QCOMPARE(panel.first(), QStringLiteral("Предмет 6"));

    // Step 7 clicks at (132, 21), off the marker's corner: any of its pixels must work.
    window.clickAt(MarkerPixel(window.session.markers().exit(4), 7));

    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Лес")));
    const QImage& canvas = window.form.canvas()->image();
    // The arrival mark is rings of radius 2, 3 and 4 round (50, 60), checked to the right of the
    // centre at x = 52, 53 and 54.
    for (int r : {2, 3, 4})
        QCOMPARE(canvas.pixel(50 + r, 60), kRed); // the fourth exit's arrival point
    // The centre itself is not drawn on and keeps the gradient's colour, which is (x, y, 100).
    QCOMPARE(canvas.pixel(50, 60), qRgb(50, 60, 100));
    QCOMPARE(window.session.markers().exitCount(), 1);
    QCOMPARE(window.form.canvas()->exitMarkers().size(), 1);
    QCOMPARE(ItemPanel(window), panel); // a load leaves the panel alone
    // Travelling by an exit does not move the list's selection; row 0 is still the map left
    // behind.
    QCOMPARE(window.control<TextLineList>("File1")->currentRow(), 0);

    // The old marker's place reacts no more; the new map's marker does.
    window.moveTo(MarkerPixel(Exit(130, 20, 0)));
    // The read-out is silent over markers, so fresh coordinates here prove that map 1's fourth
    // marker is gone.
    QCOMPARE(window.text("Label13"), QStringLiteral("130:20"));
    window.moveTo({71, 71});
    QCOMPARE(window.text("Label21"), QStringLiteral("Предмет 2"));
}

void TestExitTravel::clickOnExitToTheSameMapReloadsIt()
{
    TestWorld world;
    AddTravelMaps(world);
    WindowDriver window(world.maps());
    window.session.showMap(1);
    window.clickAt(MarkerPixel(window.session.markers().exit(2))); // leads to map 1 itself
    const QImage& canvas = window.form.canvas()->image();
    // The arrival point is (60, 70), and its outer ring of radius 4 passes through x = 64.
    QCOMPARE(canvas.pixel(64, 70), kRed);
    QCOMPARE(window.session.markers().exitCount(), 4);
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Деревня, Мобов 3")));
}

void TestExitTravel::sameIndexOnTheNewMapUpdatesThePanel()
{
    TestWorld world;
    AddTravelMaps(world);
    WindowDriver window(world.maps());
    window.session.showMap(1);
    window.moveTo(MarkerPixel(window.session.markers().exit(1)));
    const QStringList panel = ItemPanel(window);
    QCOMPARE(panel.first(), QStringLiteral("Предмет 5"));
    // The click leaves the pointer at (10, 20), where map 12 has no exit, so the panel stays as it
    // was until the next marker is entered.
    window.clickAt(MarkerPixel(window.session.markers().exit(1)));
    QVERIFY(window.text("Label14").startsWith(QStringLiteral("Лес")));
    QCOMPARE(ItemPanel(window), panel);

    // Marker 1 of the new map is another exit: it must show its own item.
    window.moveTo({72, 72});
    // A check that compared marker indices alone would take this for the marker entered before the
    // journey and leave item 5 in the panel.
    QCOMPARE(window.text("Label21"), QStringLiteral("Предмет 2"));
    QCOMPARE(window.control<QLineEdit>("Text2")->text(), QStringLiteral("По уровню нет ограничений"));
}

QTEST_MAIN(TestExitTravel)
#include "test_exit_travel.moc"
