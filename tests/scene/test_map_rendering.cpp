/*
 * Checks the map renderer pixel by pixel against figures drawn with QPainter. A Sample goes into a
 * TestWorld, Load reads it back through MapLoader, and RenderMap's image must equal what Painted
 * draws from the same LoadedMap. TiledMapRendering must then arrive at that image too, and keep or
 * replace its memory depending on who still holds it. The tests of kind figures and of paletted
 * pictures skip the loader and fill a LoadedMap by hand. Qt Test runs a slot once for each row its
 * _data slot adds.
 */
#include "scene/map_loader.h"
#include "scene/map_rendering.h"
#include "tests/support/test_world.h"

#include <QPainter>
#include <QTest>

using namespace mapview;

namespace {

constexpr QRgb kBackground = 0xff204060;
constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kMagenta = 0xffff00ff;
constexpr QRgb kBlue = 0xff0000ff;

// The rows below fill this by position, so a field added or moved here shifts the meaning of their
// initialisers.
struct Sample {
    QImage Picture; // null: no picture file
    BitmapVariant Variant = BitmapVariant::Rgb24BottomUp;
    QList<HiddenObject> HiddenObjects;
    QList<MonsterEntry> Monsters; // kinds 0 and 9 only, the painter below knows those
    QList<ExitEntry> Exits;
    // Handed to the loader rather than stored with the map; without a value no arrival rings are
    // expected.
    std::optional<QPoint> Arrival;
};

// Writes the sample as map 7 of a fresh world and reads it back. The world is gone when this
// returns, so the tests also rely on the loaded map outliving its source.
LoadedMap Load(const Sample& sample)
{
    TestWorld world;
    TestMap map{.Variant = sample.Variant,
                .HiddenObjects = sample.HiddenObjects,
                .Monsters = sample.Monsters,
                .Exits = sample.Exits};
    // A null picture leaves TestMap's own default in place; the "no picture" row expects the
    // loader to return a null picture then.
    if (!sample.Picture.isNull())
        map.Picture = sample.Picture;
    world.addMap(7, map);
    return MapLoader(world.maps()).load(7, sample.Arrival);
}

// The marks as a painter draws them, one call per figure in the order the
// map shows them, on an image with a margin so that nothing is clipped by
// the painter itself (it drops a corner of a box it clips).
QImage Painted(const LoadedMap& map, QSize size)
{
    // Must exceed the furthest reach of a partly visible mark. The widest case is the hidden
    // object at x = -4 with radius 6, which starts at -10.
    constexpr int kMargin = 12;
    // QImage's comparison also compares the format, so this one has to match what RenderMap
    // returns.
    QImage image(size + QSize(2 * kMargin, 2 * kMargin), QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    painter.translate(kMargin, kMargin);
    if (!map.Picture.isNull())
        painter.drawImage(QPoint(0, 0), map.Picture.convertToFormat(QImage::Format_RGB32));
    // Smoothed edges would mix colours; without them each pixel is either a mark's exact colour or
    // untouched.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    const auto ring = [&](QPoint centre, int radius, QRgb colour) {
        painter.setPen(QPen(QColor::fromRgb(colour), 1));
        painter.drawEllipse(centre, radius, radius);
    };
    for (const HiddenObject& object : map.HiddenObjects.Objects)
        ring(QPoint(object.X, object.Y), 6, kRed);
    for (const MonsterEntry& monster : map.Monsters.Entries) {
        const QPoint centre(monster.X, monster.Y);
        if (monster.Kind == 0) {
            painter.setPen(QPen(QColor::fromRgb(kMagenta), 1));
            // A one-pixel pen makes the outline one pixel larger than the rectangle: at (20, 30)
            // it covers 18 to 22 across and 28 to 32 down, five pixels each way.
            painter.drawRect(QRect(centre - QPoint(2, 2), QSize(4, 4)));
        } else if (monster.Kind == 9) {
            for (int radius : {3, 2, 1})
                ring(centre, radius, kBlue);
        }
        // Independent of the kind, and drawn straight after its own monster, so a later monster's
        // figure can cover this ring.
        if (monster.Guard == 1)
            ring(centre, 4, kRed);
    }
    if (map.Arrival) {
        for (int radius : {2, 3, 4})
            ring(*map.Arrival, radius, kRed);
    }
    // Here the record gives the square's top left corner, not its centre: an exit at (10, 10)
    // covers 10 to 14 both ways. Exits come last and so lie over all other marks.
    for (const ExitEntry& exit : map.Exits.Entries)
        painter.fillRect(QRect(exit.X, exit.Y, 5, 5), QColor::fromRgb(kMagenta));
    painter.end();
    return image.copy(QRect(QPoint(kMargin, kMargin), size));
}

// The minimum applies to width and height separately, which is why a picture of 700 by 30 is
// expected to render as 700 by 301.
RenderOptions Options()
{
    RenderOptions options;
    options.Background = kBackground;
    options.MinimumSize = kCanvasSize;
    return options;
}

} // namespace

class TestMapRendering : public QObject {
    Q_OBJECT

private slots:
    void wholeRenderingAndItsParts_data();
    void wholeRenderingAndItsParts();
    void kindFigures_data();
    void kindFigures();
    void optionsLeaveMarksOut();
    void palettedPicturesAsQtConvertsThem_data();
    void palettedPicturesAsQtConvertsThem();
};

void TestMapRendering::wholeRenderingAndItsParts_data()
{
    QTest::addColumn<Sample>("sample");
    QTest::addColumn<QSize>("size");

    // Shared by several rows, so in the smaller ones some of these lie wholly outside. In the 420
    // by 310 row the monsters at x = 450 and y = 380 and the exit at (420, 350) must leave no
    // trace.
    const QList<MonsterEntry> monsters{Monster(0, 20, 30), Monster(9, 450, 20, 0, 1), Monster(9, 60, 380)};
    const QList<ExitEntry> exits{Exit(10, 10, 1), Exit(420, 350, 2)};
    QTest::newRow("bottom-up")
        << Sample{GradientPicture(500, 400), BitmapVariant::Rgb24BottomUp, {{100, 100}}, monsters, exits,
                  QPoint(300, 320)}
        << QSize(500, 400);
    QTest::newRow("top-down")
        << Sample{GradientPicture(420, 310), BitmapVariant::Rgb24TopDown, {{410, 300}}, monsters, exits, std::nullopt}
        << QSize(420, 310);
    QTest::newRow("8-bit")
        << Sample{GradientPicture(600, 320), BitmapVariant::Paletted8, {{590, 310}}, monsters, exits, QPoint(5, 5)}
        << QSize(600, 320);
    // Marks across the canvas's edges and the picture's, some partly left of
    // or above the map.
    const QList<MonsterEntry> edges{Monster(0, 388, 150), Monster(9, 200, 300, 0, 1), Monster(0, -1, 0),
                                    Monster(9, 499, 399, 0, 1)};
    // The object at (-4, 100) keeps only columns 0 to 2 of its ring, the exit at (-2, 50) columns
    // 0 to 2 of its square, and the exit at (497, 397) three of its five columns and rows.
    QTest::newRow("marks cut at the edges")
        << Sample{GradientPicture(500, 400),
                  BitmapVariant::Rgb24BottomUp,
                  {{3, 3}, {386, 299}, {-4, 100}},
                  edges,
                  QList<ExitEntry>{Exit(386, 298, 1), Exit(-2, 50, 1), Exit(497, 397, 1)},
                  QPoint(389, 301)}
        << QSize(500, 400);
    // Later marks lie over earlier ones where they meet.
    QTest::newRow("marks over each other") << Sample{GradientPicture(120, 100),
                                                     BitmapVariant::Rgb24BottomUp,
                                                     {{50, 50}},
                                                     {Monster(9, 56, 50, 0, 1)},
                                                     QList<ExitEntry>{Exit(58, 46, 1), Exit(55, 44, 1)},
                                                     QPoint(53, 50)}
                                           << kCanvasSize;
    // The ring at (48, 38) spans 42 to 54 across, so it crosses from the 50 pixel wide picture
    // onto the background; the one at (200, 200) lies on background alone.
    QTest::newRow("smaller than the canvas")
        << Sample{GradientPicture(50, 40), BitmapVariant::Rgb24BottomUp, {{48, 38}, {200, 200}}, monsters, exits,
                  QPoint(60, 60)}
        << kCanvasSize;
    QTest::newRow("wider, not as high")
        << Sample{GradientPicture(700, 30), BitmapVariant::Rgb24BottomUp, {{650, 100}}, monsters, exits, std::nullopt}
        << QSize(700, 301);
    QTest::newRow("no picture") << Sample{QImage(),      BitmapVariant::Rgb24BottomUp, {{100, 100}}, monsters, exits,
                                          QPoint(30, 40)}
                                << kCanvasSize;
    // Taken from the renderer, so the marks below stay on the tile edges if the tile size changes.
    // The exit at kTile - 2, for example, covers two columns before the edge and three after it.
    constexpr int16_t kTile = MarkTiles::kTileSize;
    QTest::newRow("marks across tile edges")
        << Sample{GradientPicture(3 * kTile + 10, 2 * kTile + 70),
                  BitmapVariant::Rgb24BottomUp,
                  {{kTile, kTile}, {2 * kTile - 1, 5}, {5, 2 * kTile + 2}},
                  {Monster(9, kTile + 2, 2 * kTile - 3, 0, 1), Monster(0, 3 * kTile, kTile), Monster(9, kTile, 40)},
                  QList<ExitEntry>{Exit(kTile - 2, kTile - 2, 1), Exit(2 * kTile - 4, 2 * kTile, 1),
                                   Exit(kTile - 1, 40, 1)},
                  QPoint(2 * kTile, kTile + 1)}
        << QSize(3 * kTile + 10, 2 * kTile + 70);
}

void TestMapRendering::wholeRenderingAndItsParts()
{
    QFETCH(Sample, sample);
    QFETCH(QSize, size);
    const LoadedMap map = Load(sample);
    QCOMPARE(map.Picture.isNull(), sample.Picture.isNull());
    const RenderOptions options = Options();
    QCOMPARE(RenderingSize(map, options), size);

    const QImage whole = RenderMap(map, QRect(QPoint(0, 0), size), options);
    QCOMPARE(whole, Painted(map, size));

    // The classic canvas's corner, and any other part, is that part of the
    // whole, also when drawn into memory that held something else.
    for (const QRect part : {QRect(QPoint(0, 0), kCanvasSize), QRect(97, 41, 250, 200), QRect(330, 260, 59, 41)}) {
        QImage target(part.size(), QImage::Format_RGB32);
        // A colour that stands out: any pixel the renderer fails to write keeps it and breaks the
        // comparison.
        target.fill(0xffabcdef);
        RenderMap(map, part, options, target);
        QCOMPARE(target, whole.copy(part));
    }

    // Drawn a tile at a time, in any order, into memory that held another
    // map: the same whole. Each part asked for is ready as soon as it is.
    TiledMapRendering tiled;
    // Without a picture this map has the canvas's size, so in the rows with larger pictures the
    // next start must also change the size of the image.
    LoadedMap other = map;
    other.Picture = QImage();
    other.Arrival = QPoint(10, 10);
    tiled.start(other, options);
    tiled.complete();
    tiled.start(map, options);
    QCOMPARE(tiled.size(), size);
    // Only this strip at the right edge may be relied on after draw; the rest of the image is not
    // compared until complete has run.
    const QRect first(size.width() - 60, size.height() / 2, 60, 30);
    tiled.draw(first);
    QCOMPARE(tiled.image().copy(first), whole.copy(first));
    tiled.complete();
    QCOMPARE(tiled.image(), whole);

    // Drawing reads the records where the map keeps them: a copy of every
    // list at every load would cost a largest map megabytes of fresh memory.
    {
        // Loaded afresh because map's lists are already shared with other, which would make the
        // check pass whatever the drawer did. Here a list that is not detached means the drawer
        // refers to the same records, so drawer must still be alive when this is checked.
        const LoadedMap alone = Load(sample);
        TiledMapRendering drawer;
        drawer.start(alone, options);
        drawer.complete();
        const auto shared = [](const auto& list) { return list.isEmpty() || !list.isDetached(); };
        QVERIFY(shared(alone.Monsters.Entries));
        QVERIFY(shared(alone.Exits.Entries));
        QVERIFY(shared(alone.HiddenObjects.Objects));
    }

    // The same map with other options has to be drawn anew; tiles kept from the last rendering
    // would still show the exits.
    RenderOptions noExits = options;
    noExits.ExitSquares = false;
    tiled.start(map, noExits);
    tiled.complete();
    const QImage withoutExits = RenderMap(map, QRect(QPoint(0, 0), size), noExits);
    QCOMPARE(tiled.image(), withoutExits);

    // The memory is kept from map to map, but a rendering a view still holds
    // is never drawn over (nor copied first): the next one gets new memory.
    const uchar* memory = tiled.image().constBits();
    tiled.start(map, options);
    QCOMPARE(tiled.image().constBits(), memory);
    // Taken after start but before any tile is drawn. It must still show the rendering without
    // exits, as compared at the end, so start may not touch the old pixels.
    const QImage held = tiled.image();
    tiled.start(map, options);
    tiled.complete();
    QCOMPARE(tiled.image(), whole);
    // The old block cannot have been freed and handed out again, because held keeps it alive.
    QVERIFY(tiled.image().constBits() != memory);
    QCOMPARE(held.constBits(), memory);
    QCOMPARE(held, withoutExits);
}

void TestMapRendering::kindFigures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("guard");
    // Each entry needs exactly three words parted by single spaces, as kindFigures indexes them
    // unchecked. The number is a ring's radius or half a box's side.
    QTest::addColumn<QStringList>("figures"); // "box a colour" or "ring r colour", in drawing order

    const auto rings = [](const char* colour) {
        return QStringList{QStringLiteral("ring 3 %1").arg(colour), QStringLiteral("ring 2 %1").arg(colour),
                           QStringLiteral("ring 1 %1").arg(colour)};
    };
    QTest::newRow("0 square magenta") << 0 << 0 << QStringList{"box 2 #ff00ff"};
    QTest::newRow("4 two squares") << 4 << 0 << QStringList{"box 1 #ffff00", "box 2 #ffff00"};
    QTest::newRow("6 brown rings") << 6 << 0 << rings("#804000");
    // These rings go outwards, so the blue one is drawn last and wins any pixel it shares with a
    // green one.
    QTest::newRow("8 blue outer ring") << 8 << 0 << QStringList{"ring 1 #00ff00", "ring 2 #00ff00", "ring 3 #0000ff"};
    QTest::newRow("10 rings") << 10 << 0 << rings("#0080ff");
    QTest::newRow("17 grey square") << 17 << 0 << QStringList{"box 2 #676767"};
    QTest::newRow("18 olive rings") << 18 << 0 << rings("#808000");
    QTest::newRow("19 olive square") << 19 << 0 << QStringList{"box 2 #808000"};
    QTest::newRow("guard ring after the figure") << 13 << 1 << rings("#ff0000") + QStringList{"ring 4 #ff0000"};
    QTest::newRow("guard 2 is no guard") << 1 << 2 << QStringList{"box 2 #00ffff"};
    QTest::newRow("unknown kind 20") << 20 << 0 << QStringList();
    // An unknown kind has no figure of its own, yet guard 1 still gets its ring; any other guard
    // value adds nothing.
    QTest::newRow("unknown kind -1, guard") << -1 << 1 << QStringList{"ring 4 #ff0000"};
}

void TestMapRendering::kindFigures()
{
    QFETCH(int, kind);
    QFETCH(int, guard);
    QFETCH(QStringList, figures);
    LoadedMap map;
    // Large enough that nothing is clipped: the widest figure, the guard ring, spans 6 to 14
    // around the centre at 10. No margin is needed as in Painted.
    map.Picture = QImage(20, 20, QImage::Format_RGB32);
    map.Picture.fill(kBackground);
    map.Monsters.Entries = {Monster(int16_t(kind), 10, 10, 0, int16_t(guard))};

    // Shares its pixels with the map's picture until the painter writes, which detaches it and
    // leaves the picture unmarked for RenderMap.
    QImage expected = map.Picture;
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QString& figure : figures) {
        const QStringList part = figure.split(QLatin1Char(' '));
        // For "box 2 #ff00ff" this gives a rectangle at (8, 8) with sides of 4, whose outline
        // covers 8 to 12.
        const int size = part[1].toInt();
        painter.setPen(QPen(QColor(part[2]), 1));
        if (part[0] == QLatin1String("box"))
            painter.drawRect(QRect(10 - size, 10 - size, 2 * size, 2 * size));
        else
            painter.drawEllipse(QPoint(10, 10), size, size);
    }
    painter.end();

    QCOMPARE(RenderMap(map, map.Picture.rect(), RenderOptions()), expected);
}

void TestMapRendering::optionsLeaveMarksOut()
{
    const LoadedMap map = Load({GradientPicture(60, 50),
                                BitmapVariant::Rgb24BottomUp,
                                {{10, 10}},
                                {Monster(0, 30, 30, 0, 1)},
                                {Exit(40, 40, 1)},
                                QPoint(20, 20)});
    RenderOptions options;
    options.Marks = options.ArrivalRing = options.ExitSquares = false;
    // With all three switches off the picture must come through unchanged, both from the loader
    // and from the renderer.
    QCOMPARE(RenderMap(map, map.Picture.rect(), options), GradientPicture(60, 50));

    // Each option alone: the painter's marks of that kind only.
    LoadedMap arrivalOnly = map;
    // The renderer gets the full map and must leave marks out by option, while Painted knows no
    // options and needs a map without them. The backgrounds need not agree, as the picture fills
    // the whole part.
    arrivalOnly.HiddenObjects = {};
    arrivalOnly.Monsters = {};
    arrivalOnly.Exits = {};
    options.ArrivalRing = true;
    QCOMPARE(RenderMap(map, map.Picture.rect(), options), Painted(arrivalOnly, QSize(60, 50)));
    LoadedMap exitsOnly = arrivalOnly;
    exitsOnly.Arrival.reset();
    exitsOnly.Exits = map.Exits;
    options.ArrivalRing = false;
    options.ExitSquares = true;
    QCOMPARE(RenderMap(map, map.Picture.rect(), options), Painted(exitsOnly, QSize(60, 50)));
}

// QPainter can draw on a QImage without a GUI application as long as no text is involved, so these
// tests need no display.
QTEST_GUILESS_MAIN(TestMapRendering)
#include "test_map_rendering.moc"

void TestMapRendering::palettedPicturesAsQtConvertsThem_data()
{
    // Indices past a short table, no table at all, and see-through entries
    // (a target without alpha shows them opaque).
    QTest::addColumn<QList<QRgb>>("table");
    QList<QRgb> full;
    // The blue value wraps at 256, so entry 37 is (37, 218, 3): 37 * 7 = 259 leaves 3. No two
    // entries are alike, as red alone tells them apart.
    for (int i = 0; i < 256; ++i)
        full.append(qRgb(i, 255 - i, (i * 7) & 0xff));
    QTest::newRow("full") << full;
    QTest::newRow("short") << full.first(5);
    QTest::newRow("none") << QList<QRgb>();
    QTest::newRow("see-through") << QList<QRgb>{qRgba(10, 20, 30, 0), qRgba(200, 100, 50, 128), qRgb(1, 2, 3)};
}

void TestMapRendering::palettedPicturesAsQtConvertsThem()
{
    QFETCH(QList<QRgb>, table);
    // QImage pads each line to a multiple of four bytes, so 37 pixels take 40. Code that took the
    // width for the line length would skew the picture.
    QImage picture(37, 23, QImage::Format_Indexed8);
    picture.setColorTable(table);
    for (int y = 0; y < picture.height(); ++y) {
        // Values wrap too, so low indices turn up away from the corner: (17, 14) gives 187 + 70 =
        // 257, hence index 1, the half see-through entry. Many others lie past the short tables.
        for (int x = 0; x < picture.width(); ++x)
            picture.scanLine(y)[x] = uchar((x * 11 + y * 5) & 0xff);
    }
    LoadedMap map;
    map.Picture = picture;
    RenderOptions plain;
    plain.Marks = plain.ArrivalRing = plain.ExitSquares = false;
    // Qt's own conversion is the rule here, including for indices that have no entry, so no
    // expected colours are spelled out.
    const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
    QCOMPARE(RenderMap(map, picture.rect(), plain), expected);
    // Starts away from the left and top edges and ends before the right and bottom ones, so the
    // source offset has to be right in both directions.
    const QRect part(5, 3, 20, 11);
    QCOMPARE(RenderMap(map, part, plain), expected.copy(part));
}
