#include "data/world_index_builder.h"
#include "scene/hover_texts.h"
#include "scene/land_picture.h"
#include "scene/picture_cache.h"
#include "tests/support/landscape_world.h"
#include "tests/support/process_census.h"
#include "ui/map_session.h"
#include "ui/terrain_view.h"

#include <QBuffer>
#include <QHelpEvent>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QToolTip>

#include <atomic>
#include <memory>
#include <thread>

using namespace mapview;

namespace {

// A monster of map 4, which the tests never show.
const MonsterEntry kLandMonster = Monster(3, 40, 50, 77);

// Stairs on map 4 that ask for an item and a level.
const ExitEntry kLockedStairs = Exit(80, 60, 7, 20, 20, 2, 15);

// The landscape, with a monster and locked stairs on map 4.
void WriteTerrainWorld(const TestWorld& world)
{
    WriteLandscapeWorld(world);
    for (const LandscapePiece& piece : LandscapePieces()) {
        if (piece.Number == 4)
            world.addMap(4,
                         {.Picture = LandscapePiecePicture(piece),
                          .Monsters = QList<MonsterEntry>{kLandMonster},
                          .Exits = piece.Exits + QList<ExitEntry>{kLockedStairs}});
    }
    world.writeItems({{QStringLiteral("Ключ"), QStringLiteral("Открывает"), 1},
                      {QStringLiteral("Факел <b>"), QStringLiteral("Светит"), 2}});
}

QImage Decoded(const QByteArray& png)
{
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// A session on the terrain world with its index built, and a view of it
// whose pictures are kept in a folder of the test's own.
struct Terrain {
    explicit Terrain(const QString& maps, MapNumber shown = 1) : session(maps)
    {
        session.showMap(shown);
        QSignalSpy finished(&session.worldIndex(), &WorldIndexBuilder::finished);
        session.worldIndex().start();
        if (!finished.wait(20000))
            qFatal("the world index of %s was not built", qPrintable(maps));
        view = std::make_unique<TerrainView>(session,
                                             std::make_shared<PictureCache>(
                                                 std::make_shared<DiskCache>(cacheFolder.path())));
        view->resize(400, 300);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            qFatal("the terrain view was not exposed");
    }

    // A viewport point over a land pixel's middle.
    QPoint at(QPointF landPixel) const { return view->toViewport(landPixel + QPointF(0.5, 0.5)).toPoint(); }

    QTemporaryDir cacheFolder;
    MapSession session;
    std::unique_ptr<TerrainView> view;
};

} // namespace

class TestTerrainView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { WriteTerrainWorld(world_); }
    void oneToOneIsTheLandPicture_data();
    void oneToOneIsTheLandPicture();
    void followsLoads();
    void hoverOnAnotherMap_data();
    void hoverOnAnotherMap();
    void clickOnAnExitTravels_data();
    void clickOnAnExitTravels();
    void doubleClick_data();
    void doubleClick();
    void closingDuringPictureWorkLeavesNoThread();

private:
    TestWorld world_;
};

void TestTerrainView::oneToOneIsTheLandPicture_data()
{
    QTest::addColumn<bool>("plain");
    QTest::newRow("plain") << true;
    QTest::newRow("with marks") << false;
}

// At 1:1 the view draws every pixel as --world-picture writes it.
void TestTerrainView::oneToOneIsTheLandPicture()
{
    QFETCH(bool, plain);
    Terrain terrain(world_.maps());
    terrain.session.setPlain(plain);
    TerrainView& view = *terrain.view;
    QTRY_VERIFY(view.land());
    QCOMPARE(view.land()->number(), MapNumber(1));
    QVERIFY(view.fitting());
    view.setZoom(1);
    const QRect land(0, 0, 300, 200);
    QImage drawn;
    QTRY_VERIFY((drawn = view.renderContent(land), view.lastDrawComplete()));

    const Land& expected = view.lands()->Lands[view.lands()->landOf(1)];
    QByteArray png;
    QBuffer device(&png);
    QVERIFY(device.open(QIODevice::WriteOnly));
    LandPictureOptions options;
    options.Plain = plain;
    QCOMPARE(WriteLandPicture(world_.maps(), expected, options, &device), QString());
    const QImage written = Decoded(png);
    QString difference = FirstDifference(drawn.convertToFormat(QImage::Format_ARGB32), written);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    if (plain) {
        difference = FirstDifference(written, ExpectedLandscape());
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

// Another land is shown fitted; a map of the same land keeps the zoom and
// comes into view.
void TestTerrainView::followsLoads()
{
    Terrain terrain(world_.maps());
    TerrainView& view = *terrain.view;
    QTRY_VERIFY(view.land());
    QSignalSpy shown(&view, &TerrainView::landShown);

    terrain.session.showMap(7);
    QCOMPARE(view.land()->number(), MapNumber(7));
    QVERIFY(view.fitting());
    QCOMPARE(shown.count(), 1);

    terrain.session.showMap(1);
    QCOMPARE(view.land()->number(), MapNumber(1));
    QVERIFY(view.fitting());

    // A land whose one map has no picture to draw.
    terrain.session.showMap(9);
    QCOMPARE(view.land()->number(), MapNumber(9));
    view.viewport()->repaint();
    QVERIFY(view.lastDrawComplete());
    terrain.session.showMap(1);

    view.setZoom(4);
    view.centreOnContent(QPointF(10, 10) * 4); // map 1's corner
    QVERIFY(!view.viewport()->rect().intersects(QRect(terrain.at(QPointF(150, 100)), QSize(1, 1))));
    const qsizetype landsShown = shown.count();
    terrain.session.showMap(4);
    QCOMPARE(view.land()->number(), MapNumber(1));
    QCOMPARE(view.zoom(), 4.0);
    QCOMPARE(shown.count(), landsShown);
    QVERIFY(view.viewport()->rect().contains(terrain.at(QPointF(225, 150))));

    // Hidden, it does no work on a load, and catches up when shown.
    view.hide();
    terrain.session.showMap(7);
    QCOMPARE(view.land()->number(), MapNumber(1));
    view.show();
    QCOMPARE(view.land()->number(), MapNumber(7));
    QVERIFY(view.fitting());
}

void TestTerrainView::hoverOnAnotherMap_data()
{
    QTest::addColumn<double>("zoom");
    QTest::newRow("1:1") << 1.0;
    QTest::newRow("4:1") << 4.0;
    QTest::newRow("1/2, reduced marks") << 0.5;
}

void TestTerrainView::hoverOnAnotherMap()
{
    QFETCH(double, zoom);
    Terrain terrain(world_.maps());
    TerrainView& view = *terrain.view;
    QTRY_VERIFY(view.land());
    view.setZoom(zoom);
    const QPointF monster(150 + kLandMonster.X, 100 + kLandMonster.Y);
    view.centreOnContent(monster * zoom);
    const QPoint at = terrain.at(monster);
    QCOMPARE(view.toolTipAt(at), MonsterInfoLines(kLandMonster));
    QCOMPARE(view.toolTipAt(at + QPoint(int(12 * std::max(1.0, zoom)), 0)), QString());

    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QLatin1String("77")), qPrintable(QToolTip::text()));
    QToolTip::hideText();
    // The session's hovered markers are the shown map's alone.
    QSignalSpy hovered(&terrain.session, &MapSession::markerPointed);
    QTest::mouseMove(view.viewport(), at);
    QCOMPARE(hovered.count(), 0);
    const QPointF shownExit(110 + 2, 40 + 2);
    view.centreOnContent(shownExit * zoom);
    QTest::mouseMove(view.viewport(), terrain.at(shownExit));
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(hovered.at(0).at(0).value<MarkerHit>(), MarkerHit::exit(1));
    QCOMPARE(view.toolTipAt(terrain.at(shownExit)), ExitToolTip(2) + '\n' + LevelLimitText(0));
    // No window shows another map's exit in its item panel: the tooltip
    // says what it asks.
    const QPointF stairs(150 + kLockedStairs.X + 2, 100 + kLockedStairs.Y + 2);
    view.centreOnContent(stairs * zoom);
    QCOMPARE(view.toolTipAt(terrain.at(stairs)),
             ExitToolTip(7) + QStringLiteral("\nНужен предмет: Факел <b>\n") + LevelLimitText(15));
}

void TestTerrainView::clickOnAnExitTravels_data()
{
    QTest::addColumn<QPointF>("exit"); // in land pixels
    QTest::addColumn<int>("target");
    QTest::addColumn<QPoint>("arrival");
    QTest::newRow("of the shown map") << QPointF(110 + 2, 40 + 2) << 2 << QPoint(10, 40);
    QTest::newRow("of another map") << QPointF(145 + 2, 90 + 50 + 2) << 4 << QPoint(3, 40);
}

void TestTerrainView::clickOnAnExitTravels()
{
    QFETCH(QPointF, exit);
    QFETCH(int, target);
    QFETCH(QPoint, arrival);
    Terrain terrain(world_.maps());
    TerrainView& view = *terrain.view;
    QTRY_VERIFY(view.land());
    view.setZoom(1);
    view.centreOnContent(exit);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, terrain.at(exit));
    QCOMPARE(terrain.session.shownNumber(), std::optional<MapNumber>(MapNumber(target)));
    QCOMPARE(terrain.session.shownMap().Arrival, std::optional<QPoint>(arrival));
}

void TestTerrainView::doubleClick_data()
{
    QTest::addColumn<QPointF>("at"); // in land pixels
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("arrived");
    QTest::newRow("bare map shows it") << QPointF(30, 150) << 3 << false;
    // The second press lands on the map arrived at and takes no second step.
    QTest::newRow("exit travels once") << QPointF(145 + 2, 90 + 50 + 2) << 4 << true;
}

void TestTerrainView::doubleClick()
{
    QFETCH(QPointF, at);
    QFETCH(int, shown);
    QFETCH(bool, arrived);
    Terrain terrain(world_.maps());
    TerrainView& view = *terrain.view;
    QTRY_VERIFY(view.land());
    view.setZoom(1);
    view.centreOnContent(at);
    const QPoint point = terrain.at(at);
    QSignalSpy loads(&terrain.session, &MapSession::mapShown);
    // As a real double-click comes: press, release, double-click, release.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(terrain.session.shownNumber(), std::optional<MapNumber>(shown));
    QCOMPARE(loads.count(), 1);
    QCOMPARE(bool(terrain.session.shownMap().Arrival), arrived);
}

// The overview is made from thumbnails that never finish until told to
// stop: the view goes while its threads are inside them.
void TestTerrainView::closingDuringPictureWorkLeavesNoThread()
{
    MapSession session(world_.maps());
    session.showMap(1);
    QSignalSpy finished(&session.worldIndex(), &WorldIndexBuilder::finished);
    session.worldIndex().start();
    QVERIFY(finished.wait(20000));
    // Qt's own pool converts and scales large images on threads of its own,
    // which stay idle for a while unless told otherwise; they are not ours.
    QThreadPool::globalInstance()->setExpiryTimeout(0);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    const QStringList before = ThreadNames();

    QTemporaryDir cacheFolder;
    auto entered = std::make_shared<std::atomic<int>>(0);
    PictureCache::Decoders decoders = PictureCache::DefaultDecoders();
    decoders.Thumbnail = [entered](const QString&, QSize, const std::atomic<bool>* stop, FileStamp*) {
        ++*entered;
        while (!stop->load())
            std::this_thread::yield();
        return QImage();
    };
    auto view =
        std::make_unique<TerrainView>(session,
                                      std::make_shared<PictureCache>(std::make_shared<DiskCache>(cacheFolder.path()),
                                                                     decoders));
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY(entered->load() > 0);
    QVERIFY(view->pictures().pending() > 0);
    view.reset();
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QTRY_VERIFY2(NoThreadBeyond(before), qPrintable(ThreadNames().join(QLatin1String(", "))));
}

QTEST_MAIN(TestTerrainView)
#include "test_terrain_view.moc"
