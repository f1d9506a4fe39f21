#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/item_database.h"
#include "data/map_catalogue.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "scene/map_picture.h"
#include "tests/e2e/x_session.h"
#include "tests/support/viewer_layout.h"
#include "tools/game_file_writer.h"
#include "tools/worldgen/world_writer.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <optional>

using namespace mapview;

namespace {

// The window's layout in pixels (its twips divided by 15), relative to its
// client area, which is where the window is when no window manager frames it.
constexpr QSize kWindowSize(860, 613);
constexpr QPoint kCanvasOrigin(274, 2);    // Picture1 at 272,0, inside its 2-pixel border
constexpr QPoint kPlainViewOrigin(274, 4); // Picture13 at 272,2, same border
constexpr QSize kPlainViewSize(381, 299);
constexpr QPoint kList1FirstLine(30, 7);
constexpr QPoint kCheck1(190, 275);
constexpr QRect kLabel25Below3rdLine(178, 524, 371, 80); // Label25 at 178,484
constexpr QPoint kWbOrigin(668, 168);                    // wb at 10,164 in Frame2 at 658,4
constexpr QPoint kNowhere(720, 580);                     // no control, no tooltip
constexpr QPoint kBackgroundSample(850, 600);

constexpr QSize kScreenSize(1024, 768);
constexpr int kStepTimeoutMs = 15000;
constexpr QRgb kMagenta = 0xffff00ff;
constexpr QRgb kRed = 0xffff0000;
// No mark reaches further from its centre: the hidden-object ring has radius 6.
constexpr int kMarkReach = 7;

// A map of the generated world as the data readers see it.
struct WorldMap {
    MapNumber Number = 0;
    int Row = 0; // in both lists
    QImage Picture;
    QList<MonsterEntry> Monsters;
    QList<HiddenObject> HiddenObjects;
    QList<ExitEntry> Exits;
};

QList<WorldMap> ReadWorld(const QString& maps)
{
    QList<WorldMap> world;
    const MapCatalogue catalogue = BuildMapCatalogue(maps);
    for (int row = 0; row < catalogue.Files.size(); ++row) {
        const std::optional<MapNumber> n = MapNumberFromFileName(catalogue.Files[row]);
        if (!n)
            continue;
        world.append({*n, row,
                      DecodeMapPicture(ReadMapPictureFile(MapFilePath(maps, *n, MapFile::Picture)))
                          .convertToFormat(QImage::Format_RGB32),
                      LoadMonsterFile(maps, *n).Entries, LoadHiddenObjectFile(maps, *n).Objects,
                      LoadExitFile(maps, *n).Entries});
    }
    return world;
}

const WorldMap* FindMap(const QList<WorldMap>& world, MapNumber n)
{
    for (const WorldMap& map : world) {
        if (map.Number == n)
            return &map;
    }
    return nullptr;
}

QRect ExitSquare(const ExitEntry& exit)
{
    return QRect(exit.X, exit.Y, 5, 5);
}

QPoint ExitMiddle(const ExitEntry& exit)
{
    return QPoint(exit.X + 2, exit.Y + 2);
}

QPoint ArrivalPoint(const ExitEntry& exit)
{
    return QPoint(exit.ArrivalX, exit.ArrivalY);
}

bool UnderAnExit(const QList<ExitEntry>& exits, QPoint p, qsizetype from = 0)
{
    for (qsizetype i = from; i < exits.size(); ++i) {
        if (ExitSquare(exits[i]).contains(p))
            return true;
    }
    return false;
}

// The pixels of the arrival ring (radii 2, 3, 4) on the axes through its
// centre; the ring has them whatever way it is rasterised.
QList<QPoint> ArrivalRingPixels(QPoint centre)
{
    QList<QPoint> pixels;
    for (int r : {2, 3, 4})
        pixels << centre + QPoint(r, 0) << centre - QPoint(r, 0) << centre + QPoint(0, r) << centre - QPoint(0, r);
    return pixels;
}

// The ring pixels that can be seen on the target map and that differ from its
// bare picture, so both the marked and the bare view can be told apart.
QList<QPoint> TellingRingPixels(const WorldMap& target, QPoint arrival)
{
    QList<QPoint> telling;
    for (QPoint p : ArrivalRingPixels(arrival)) {
        if (kCanvasVisible.contains(p) && target.Picture.rect().contains(p) && !UnderAnExit(target.Exits, p) &&
            target.Picture.pixel(p) != kRed)
            telling.append(p);
    }
    return telling;
}

// What the run does in the window: a map chosen in the list, one of its
// monsters hovered, an exit that needs an item hovered, an exit clicked.
struct Route {
    const WorldMap* Map = nullptr;
    MonsterEntry Monster;
    ExitEntry Hovered;
    QImage HoveredItemPicture;
    ExitEntry Clicked;
    const WorldMap* Target = nullptr;
};

// The first map, in list order, that offers all of it in the visible part of
// the canvas, each marker on top where the pointer goes.
std::optional<Route> FindRoute(const QList<WorldMap>& world, const QString& itemRoot)
{
    for (const WorldMap& map : world) {
        if (map.Picture.isNull())
            continue;
        Route route;
        route.Map = &map;
        bool monster = false;
        for (qsizetype i = 0; i < map.Monsters.size() && !monster; ++i) {
            const QPoint at(map.Monsters[i].X, map.Monsters[i].Y);
            bool covered = UnderAnExit(map.Exits, at);
            for (qsizetype j = i + 1; j < map.Monsters.size() && !covered; ++j)
                covered = qAbs(map.Monsters[j].X - at.x()) <= 3 && qAbs(map.Monsters[j].Y - at.y()) <= 3;
            if (kCanvasVisible.contains(at) && !covered) {
                route.Monster = map.Monsters[i];
                monster = true;
            }
        }
        QList<ExitEntry> reachable;
        for (qsizetype i = 0; i < map.Exits.size(); ++i) {
            if (kCanvasVisible.contains(ExitMiddle(map.Exits[i])) &&
                !UnderAnExit(map.Exits, ExitMiddle(map.Exits[i]), i + 1))
                reachable.append(map.Exits[i]);
        }
        bool hovered = false;
        for (const ExitEntry& exit : reachable) {
            if (exit.RequiredItem <= 0 || hovered)
                continue;
            const ItemRecord item = ReadItemRecord(ItemDatabasePath(itemRoot), exit.RequiredItem);
            route.HoveredItemPicture = QImage(ItemPicturePath(itemRoot, item.PictureNumber));
            route.Hovered = exit;
            hovered = !route.HoveredItemPicture.isNull();
        }
        if (!monster || !hovered)
            continue;
        // The hovered exit is clicked when its arrival shows; otherwise another.
        reachable.prepend(route.Hovered);
        for (const ExitEntry& exit : reachable) {
            const WorldMap* target = FindMap(world, exit.TargetMap);
            if (target && !target->Picture.isNull() && TellingRingPixels(*target, ArrivalPoint(exit)).size() >= 6) {
                route.Clicked = exit;
                route.Target = target;
                return route;
            }
        }
    }
    return std::nullopt;
}

QString Colour(QRgb rgb)
{
    return QColor(rgb).name();
}

// Compares screen pixels with what they should be; the first few differences.
class PixelCheck {
public:
    explicit PixelCheck(const QImage& shot) : shot_(shot) { }
    void expect(QPoint screen, QRgb wanted, const char* what, QPoint reported)
    {
        const QRgb got = shot_.rect().contains(screen) ? shot_.pixel(screen) : 0;
        if (qRgb(qRed(got), qGreen(got), qBlue(got)) == qRgb(qRed(wanted), qGreen(wanted), qBlue(wanted)))
            return;
        if (++differences_ <= 3)
            report_ += QStringLiteral("%1 at %2,%3 is %4, not %5; ")
                           .arg(QLatin1String(what))
                           .arg(reported.x())
                           .arg(reported.y())
                           .arg(Colour(got), Colour(wanted));
    }
    QString result() const
    {
        return differences_ == 0 ? QString() : report_ + QStringLiteral("%1 pixels differ").arg(differences_);
    }

private:
    const QImage& shot_;
    QString report_;
    int differences_ = 0;
};

} // namespace

// The built viewer run as a user runs it: copied into a generated world's map
// folder, started on its own X server and driven by real X input events, with
// every step checked on screenshots against the world's files.
class ViewerInX : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void chooseHoverTravelAndShowTheBareMap();
    void wholeMapTravelsBeyondTheCanvas();

private:
    bool xdotool(const QStringList& arguments) { return x_.run(QStringLiteral("xdotool"), arguments).has_value(); }
    bool pointTo(QPoint inWindow);
    bool clickAt(QPoint inWindow);
    QString waitForScreen(const QString& step, const std::function<QString(const QImage&)>& check);
    QString findWindow();

    QString canvasShows(const QImage& shot, const WorldMap& map, std::optional<QPoint> arrival) const;
    QString plainViewShows(const QImage& shot, const WorldMap& map) const;
    QString wholeMapShows(const QImage& shot, const WorldMap& map, std::optional<QPoint> arrival) const;
    int inkIn(const QImage& shot, QRect area) const;

    // Declared before the session, so the viewer has ended when its folder goes.
    QTemporaryDir root_;
    QString maps_;
    QList<WorldMap> world_;
    XSession x_;
    QProcess* viewer_ = nullptr;
    QPoint window_; // the window's top-left corner on the screen
};

// The check is a lambda, whose commas the preprocessor would split on.
#define QVERIFY_SCREEN(step, ...)                                                 \
    do {                                                                          \
        const QString failure = waitForScreen(QStringLiteral(step), __VA_ARGS__); \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                         \
    } while (false)

void ViewerInX::initTestCase()
{
    for (const char* tool : {"Xvfb", "xdotool", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(
                QStringLiteral("%1 is not installed; script/bootstrap installs it").arg(QLatin1String(tool))));
    }
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty(),
             "ImageMagick's import takes the screenshots; script/bootstrap installs it");

    QVERIFY(root_.isValid());
    QVERIFY(WriteWorld(root_.path()));
    maps_ = root_.path() + QStringLiteral("/maps");
    // The viewer shows the folder it runs from.
    QVERIFY(QFile::copy(QStringLiteral(MAPVIEWER_PROGRAM), maps_ + QStringLiteral("/mapviewer")));
    world_ = ReadWorld(maps_);
    QVERIFY(!world_.isEmpty());

    const QString started = x_.start(kScreenSize, kStepTimeoutMs);
    QVERIFY2(started.isEmpty(), qPrintable(started));
}

bool ViewerInX::pointTo(QPoint inWindow)
{
    const QPoint at = window_ + inWindow;
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

bool ViewerInX::clickAt(QPoint inWindow)
{
    const QPoint at = window_ + inWindow;
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Takes screenshots until check finds nothing wrong or the step's time is up;
// then the last screenshot is kept for a look.
QString ViewerInX::waitForScreen(const QString& step, const std::function<QString(const QImage&)>& check)
{
    const QDeadlineTimer deadline(kStepTimeoutMs);
    QImage shot;
    QString problem;
    for (;;) {
        if (viewer_->state() == QProcess::NotRunning)
            return step + QStringLiteral(": the viewer ") + XSession::howItEnded(*viewer_);
        shot = x_.screenshot();
        problem = shot.isNull() ? QStringLiteral("no screenshot could be taken") : check(shot);
        if (problem.isEmpty())
            return {};
        if (deadline.hasExpired())
            break;
        viewer_->waitForFinished(50); // a pause that also notices the viewer ending
    }
    const QString saved = QStringLiteral(E2E_ARTIFACT_DIR "/") + step + QStringLiteral(".png");
    if (!shot.isNull())
        shot.save(saved);
    return QStringLiteral("%1: %2 (last screenshot: %3)").arg(step, problem, saved);
}

// The viewer's window once it is mapped: found by the viewer's process id.
QString ViewerInX::findWindow()
{
    const QDeadlineTimer deadline(kStepTimeoutMs);
    while (!deadline.hasExpired() && viewer_->state() != QProcess::NotRunning) {
        const std::optional<QByteArray> found =
            x_.run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                    QString::number(viewer_->processId())});
        if (found && !found->trimmed().isEmpty())
            return QString::fromLatin1(found->trimmed().split('\n').first());
        viewer_->waitForFinished(50);
    }
    return {};
}

QString ViewerInX::canvasShows(const QImage& shot, const WorldMap& map, std::optional<QPoint> arrival) const
{
    const QPoint canvas = window_ + kCanvasOrigin;
    PixelCheck check(shot);
    // The picture, sampled away from every mark.
    QList<QPoint> marks;
    for (const MonsterEntry& monster : map.Monsters)
        marks.append(QPoint(monster.X, monster.Y));
    for (const HiddenObject& object : map.HiddenObjects)
        marks.append(QPoint(object.X, object.Y));
    if (arrival)
        marks.append(*arrival);
    const QRect sampled = kCanvasVisible.intersected(map.Picture.rect());
    for (int y = sampled.top() + 3; y <= sampled.bottom(); y += 7) {
        for (int x = sampled.left() + 3; x <= sampled.right(); x += 7) {
            const QPoint p(x, y);
            bool nearMark = false;
            for (QPoint mark : std::as_const(marks))
                nearMark = nearMark || (qAbs(mark.x() - x) <= kMarkReach && qAbs(mark.y() - y) <= kMarkReach);
            for (const ExitEntry& exit : map.Exits)
                nearMark = nearMark || ExitSquare(exit).adjusted(-1, -1, 1, 1).contains(p);
            if (!nearMark)
                check.expect(canvas + p, map.Picture.pixel(p), "map pixel", p);
        }
    }
    // Every exit square, as far as it shows.
    for (const ExitEntry& exit : map.Exits) {
        const QRect square = ExitSquare(exit).intersected(kCanvasVisible);
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x)
                check.expect(canvas + QPoint(x, y), kMagenta, "exit square pixel", QPoint(x, y));
        }
    }
    if (arrival) {
        for (QPoint p : TellingRingPixels(map, *arrival))
            check.expect(canvas + p, kRed, "arrival ring pixel", p);
    }
    return check.result();
}

QString ViewerInX::plainViewShows(const QImage& shot, const WorldMap& map) const
{
    PixelCheck check(shot);
    const QRect shown = QRect(QPoint(0, 0), kPlainViewSize).intersected(map.Picture.rect());
    for (int y = shown.top(); y <= shown.bottom(); ++y) {
        for (int x = shown.left(); x <= shown.right(); ++x)
            check.expect(window_ + kPlainViewOrigin + QPoint(x, y), map.Picture.pixel(x, y), "bare map pixel",
                         QPoint(x, y));
    }
    return check.result();
}

// How many pixels of an area differ from the window's background: text.
int ViewerInX::inkIn(const QImage& shot, QRect area) const
{
    const QRgb background = shot.pixel(window_ + kBackgroundSample);
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ink += shot.pixel(window_ + QPoint(x, y)) != background;
    }
    return ink;
}

void ViewerInX::chooseHoverTravelAndShowTheBareMap()
{
    const std::optional<Route> route = FindRoute(world_, ItemRoot(maps_).value_or(QString()));
    QVERIFY2(route,
             "no map of the sample world shows a monster, an exit that needs an item with a picture and an "
             "exit whose arrival point shows");
    const WorldMap& map = *route->Map;
    const WorldMap& target = *route->Target;
    const WorldMap& firstMap = world_.first();
    qInfo("map %d (row %d): monster at %d,%d; exit at %d,%d needs item %d; exit at %d,%d leads to map %d, arrival "
          "%d,%d",
          map.Number, map.Row, route->Monster.X, route->Monster.Y, route->Hovered.X, route->Hovered.Y,
          route->Hovered.RequiredItem, route->Clicked.X, route->Clicked.Y, target.Number, route->Clicked.ArrivalX,
          route->Clicked.ArrivalY);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    const QString runtime = root_.path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    viewer_ = x_.launch(maps_ + QStringLiteral("/mapviewer"), {}, environment);
    QVERIFY2(viewer_->waitForStarted(kStepTimeoutMs), qPrintable(viewer_->errorString()));

    // No window manager: the window is where it is put, with no frame.
    const QString window = findWindow();
    const QString ended = XSession::howItEnded(*viewer_);
    QVERIFY2(!window.isEmpty(),
             qPrintable(QStringLiteral("the viewer's window did not appear") +
                        (ended.isEmpty() ? QString() : QStringLiteral("; the viewer ") + ended)));
    QVERIFY(xdotool({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}));
    QDeadlineTimer moved(kStepTimeoutMs);
    QByteArray geometry;
    while (!geometry.contains("X=0\nY=0\n") && !moved.hasExpired()) {
        geometry =
            x_.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                .value_or(QByteArray());
        viewer_->waitForFinished(20);
    }
    QVERIFY2(geometry.contains("X=0\nY=0\n"), geometry.constData());
    QVERIFY2(geometry.contains(
                 QStringLiteral("WIDTH=%1\nHEIGHT=%2\n").arg(kWindowSize.width()).arg(kWindowSize.height()).toLatin1()),
             geometry.constData());
    window_ = QPoint(0, 0);
    // Keyboard input and tooltips go to the focused window only.
    QVERIFY(xdotool({QStringLiteral("windowfocus"), window}));

    // What a desktop matches the window to its menu entry by: the class is
    // the entry's StartupWMClass, and the window carries the icon itself,
    // drawn without Qt's SVG plugin.
    const QByteArray properties =
        x_.run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_CLASS"),
                                         QStringLiteral("_NET_WM_ICON")})
            .value_or(QByteArray());
    QVERIFY2(properties.contains("WM_CLASS(STRING) = \"mapviewer\", \"mapviewer\"\n"), properties.left(300).constData());
    QVERIFY2(properties.contains("Icon (16 x 16)"), properties.left(300).constData());

    // At start no map is shown and Label25 holds its one-line caption.
    QVERIFY_SCREEN("start", [&](const QImage& shot) -> QString {
        const QRgb blank = shot.pixel(window_ + kCanvasOrigin);
        if (qGray(blank) < 64)
            return QStringLiteral("the window is not painted yet");
        for (int y = 0; y < kCanvasVisible.height(); y += 5) {
            for (int x = 0; x < kCanvasVisible.width(); x += 5) {
                if (shot.pixel(window_ + kCanvasOrigin + QPoint(x, y)) != blank)
                    return QStringLiteral("the canvas is not blank at %1,%2").arg(x).arg(y);
            }
        }
        return inkIn(shot, kLabel25Below3rdLine) == 0 ? QString() : QStringLiteral("Label25 has more than one line");
    });

    // A click on the catalogue's first line loads its map; Down moves on line
    // by line, each one loading its map, to the chosen one.
    QVERIFY(clickAt(kList1FirstLine));
    QVERIFY_SCREEN("first-map", [&](const QImage& shot) { return canvasShows(shot, firstMap, std::nullopt); });
    if (map.Row > 0) {
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")};
        for (int i = 0; i < map.Row; ++i)
            keys.append(QStringLiteral("Down"));
        QVERIFY(xdotool(keys));
        QVERIFY_SCREEN("chosen-map", [&](const QImage& shot) { return canvasShows(shot, map, std::nullopt); });
    }

    // Over a monster, Label25 shows its nine lines of statistics.
    QVERIFY(pointTo(kCanvasOrigin + QPoint(route->Monster.X, route->Monster.Y)));
    QVERIFY_SCREEN("monster-hover", [&](const QImage& shot) {
        return inkIn(shot, kLabel25Below3rdLine) > 50 ? QString() : QStringLiteral("Label25 shows no statistics");
    });

    // Over an exit that needs an item, the panel shows the item's picture.
    QVERIFY(pointTo(kCanvasOrigin + ExitMiddle(route->Hovered)));
    QVERIFY_SCREEN("exit-hover", [&](const QImage& shot) {
        PixelCheck check(shot);
        const QImage& item = route->HoveredItemPicture;
        for (int y = 0; y < item.height(); ++y) {
            for (int x = 0; x < item.width(); ++x) {
                if (qAlpha(item.pixel(x, y)) == 255)
                    check.expect(window_ + kWbOrigin + QPoint(x, y), item.pixel(x, y), "item picture pixel",
                                 QPoint(x, y));
            }
        }
        return check.result();
    });

    // A click on an exit opens its map with the arrival ring; the pointer then
    // leaves the canvas so that no tooltip lies over it.
    QVERIFY(clickAt(kCanvasOrigin + ExitMiddle(route->Clicked)));
    QVERIFY(pointTo(kNowhere));
    const QPoint arrival = ArrivalPoint(route->Clicked);
    QVERIFY_SCREEN("arrival", [&](const QImage& shot) { return canvasShows(shot, target, arrival); });

    // Check1 covers the canvas with the bare map: no squares, no rings.
    QVERIFY(clickAt(kCheck1));
    QVERIFY_SCREEN("bare-map", [&](const QImage& shot) { return plainViewShows(shot, target); });
    // Clearing it shows the marks again.
    QVERIFY(clickAt(kCheck1));
    QVERIFY_SCREEN("marks-again", [&](const QImage& shot) { return canvasShows(shot, target, arrival); });
}

// The whole map at 1:1 in a window whose top-left corner is the screen's:
// the picture away from the marks, every exit square and the arrival ring.
namespace {

// Where the whole-map view shows a map's top-left pixel. A map smaller than
// the view is centred in it, and the window keeps its size when it travels
// to a smaller map, so the origin is looked for on the screen: the offset at
// which sampled rows of the picture match, marks allowing for a few misses.
QPoint WholeMapOrigin(const QImage& shot, const QImage& picture)
{
    QList<QPoint> samples;
    for (int y : {picture.height() / 3, 2 * picture.height() / 3}) {
        for (int x = 3; x < picture.width(); x += 7)
            samples.append(QPoint(x, y));
    }
    const qsizetype allowedMisses = samples.size() / 10;
    for (int oy = 0; oy + picture.height() <= shot.height(); ++oy) {
        for (int ox = 0; ox + picture.width() <= shot.width(); ++ox) {
            qsizetype misses = 0;
            for (QPoint p : std::as_const(samples)) {
                if ((shot.pixel(p + QPoint(ox, oy)) & 0xffffff) != (picture.pixel(p) & 0xffffff) &&
                    ++misses > allowedMisses)
                    break;
            }
            if (misses <= allowedMisses)
                return QPoint(ox, oy);
        }
    }
    return QPoint(0, 0);
}

} // namespace

QString ViewerInX::wholeMapShows(const QImage& shot, const WorldMap& map, std::optional<QPoint> arrival) const
{
    const QPoint origin = WholeMapOrigin(shot, map.Picture);
    PixelCheck check(shot);
    for (int y = 4; y < map.Picture.height(); y += 9) {
        for (int x = 4; x < map.Picture.width(); x += 9) {
            const QPoint p(x, y);
            bool nearMark = arrival && qAbs(arrival->x() - x) <= kMarkReach && qAbs(arrival->y() - y) <= kMarkReach;
            for (const MonsterEntry& monster : map.Monsters)
                nearMark = nearMark || (qAbs(monster.X - x) <= kMarkReach && qAbs(monster.Y - y) <= kMarkReach);
            for (const HiddenObject& object : map.HiddenObjects)
                nearMark = nearMark || (qAbs(object.X - x) <= kMarkReach && qAbs(object.Y - y) <= kMarkReach);
            for (const ExitEntry& exit : map.Exits)
                nearMark = nearMark || ExitSquare(exit).adjusted(-1, -1, 1, 1).contains(p);
            if (!nearMark)
                check.expect(origin + p, map.Picture.pixel(p), "whole map pixel", p);
        }
    }
    for (const ExitEntry& exit : map.Exits) {
        const QRect square = ExitSquare(exit).intersected(map.Picture.rect());
        for (int y = square.top(); y <= square.bottom(); ++y) {
            for (int x = square.left(); x <= square.right(); ++x)
                check.expect(origin + QPoint(x, y), kMagenta, "whole map exit square pixel", QPoint(x, y));
        }
    }
    if (arrival) {
        for (QPoint p : ArrivalRingPixels(*arrival)) {
            if (map.Picture.rect().contains(p) && !UnderAnExit(map.Exits, p))
                check.expect(origin + p, kRed, "whole map arrival ring pixel", p);
        }
    }
    return check.result();
}

// Ctrl+M opens the whole map of a map larger than the canvas; an exit that
// the canvas cannot show is clicked there, and both windows travel.
void ViewerInX::wholeMapTravelsBeyondTheCanvas()
{
    // A map that the whole-map window shows at 1:1 on this screen, with an
    // exit wholly beyond the canvas's corner leading to a map no larger. The
    // sample world keeps its exits within the corner, so the largest such
    // map gets one more, beyond it, before the viewer starts.
    const QSize fitsAtOneToOne(860, 620);
    const QRect canvas(QPoint(0, 0), QSize(389, 301));
    WorldMap* largest = nullptr;
    for (WorldMap& candidate : world_) {
        const QSize size = candidate.Picture.size();
        if (!candidate.Picture.isNull() && size.width() <= fitsAtOneToOne.width() &&
            size.height() <= fitsAtOneToOne.height() && size.width() > canvas.width() + 20 &&
            size.height() > canvas.height() + 20 &&
            (!largest || size.width() * size.height() > largest->Picture.width() * largest->Picture.height()))
            largest = &candidate;
    }
    QVERIFY2(largest, "the sample world has no map larger than the canvas that fits the screen at 1:1");
    const WorldMap* smallest = nullptr;
    for (const WorldMap& candidate : std::as_const(world_)) {
        if (!candidate.Picture.isNull() && candidate.Number != largest->Number &&
            (!smallest ||
             candidate.Picture.width() * candidate.Picture.height() <
                 smallest->Picture.width() * smallest->Picture.height()))
            smallest = &candidate;
    }
    QVERIFY(smallest);
    const ExitEntry added{int16_t(largest->Picture.width() - 15),
                          int16_t(largest->Picture.height() - 15),
                          int16_t(smallest->Picture.width() / 2),
                          int16_t(smallest->Picture.height() / 2),
                          smallest->Number,
                          0,
                          0};
    largest->Exits.append(added);
    QVERIFY(WriteFileBytes(MapFilePath(maps_, largest->Number, MapFile::Exits), ExitFileBytes(largest->Exits)));

    const WorldMap* map = nullptr;
    ExitEntry far;
    const WorldMap* target = nullptr;
    for (const WorldMap& candidate : std::as_const(world_)) {
        if (candidate.Picture.isNull() || candidate.Picture.width() > fitsAtOneToOne.width() ||
            candidate.Picture.height() > fitsAtOneToOne.height())
            continue;
        for (qsizetype i = 0; i < candidate.Exits.size() && !map; ++i) {
            const ExitEntry& exit = candidate.Exits[i];
            const WorldMap* leadsTo = FindMap(world_, exit.TargetMap);
            if (!ExitSquare(exit).intersects(canvas) && candidate.Picture.rect().contains(ExitSquare(exit)) &&
                !UnderAnExit(candidate.Exits, ExitMiddle(exit), i + 1) && leadsTo && !leadsTo->Picture.isNull() &&
                leadsTo->Picture.width() <= candidate.Picture.width() &&
                leadsTo->Picture.height() <= candidate.Picture.height()) {
                map = &candidate;
                far = exit;
                target = leadsTo;
            }
        }
        if (map)
            break;
    }
    QVERIFY2(map, "no map of the sample world has an exit beyond the canvas that the whole-map window can show");
    qInfo("map %d (row %d): exit at %d,%d leads to map %d, arrival %d,%d", map->Number, map->Row, far.X, far.Y,
          target->Number, far.ArrivalX, far.ArrivalY);

    // A viewer of its own, the earlier one gone.
    if (viewer_) {
        viewer_->kill();
        viewer_->waitForFinished(kStepTimeoutMs);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    const QString runtime = root_.path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    viewer_ = x_.launch(maps_ + QStringLiteral("/mapviewer"), {}, environment);
    QVERIFY2(viewer_->waitForStarted(kStepTimeoutMs), qPrintable(viewer_->errorString()));
    const QString mainWindow = findWindow();
    QVERIFY2(!mainWindow.isEmpty(),
             qPrintable(QStringLiteral("the viewer's window did not appear; %1, status %2: %3")
                            .arg(viewer_->state() == QProcess::NotRunning ? QStringLiteral("ended")
                                                                          : QStringLiteral("running"))
                            .arg(viewer_->exitCode())
                            .arg(QString::fromLocal8Bit(viewer_->readAllStandardError()))));
    const auto moveToCorner = [&](const QString& window) {
        if (!xdotool({QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")}))
            return false;
        const QDeadlineTimer moved(kStepTimeoutMs);
        while (!moved.hasExpired()) {
            const QByteArray geometry = x_.run(QStringLiteral("xdotool"),
                                               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window})
                                            .value_or(QByteArray());
            if (geometry.contains("X=0\nY=0\n"))
                return true;
            viewer_->waitForFinished(20);
        }
        return false;
    };
    QVERIFY(moveToCorner(mainWindow));
    window_ = QPoint(0, 0);
    QVERIFY(xdotool({QStringLiteral("windowfocus"), mainWindow}));

    QVERIFY(clickAt(kList1FirstLine));
    if (map->Row > 0) {
        QStringList keys{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("50")};
        for (int i = 0; i < map->Row; ++i)
            keys.append(QStringLiteral("Down"));
        QVERIFY(xdotool(keys));
    }
    QVERIFY_SCREEN("whole-chosen-map", [&](const QImage& shot) { return canvasShows(shot, *map, std::nullopt); });

    // Ctrl+M: a second window of the same process, put in the corner over
    // the first.
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+m")}));
    QString wholeWindow;
    const QDeadlineTimer appeared(kStepTimeoutMs);
    while (wholeWindow.isEmpty() && !appeared.hasExpired()) {
        const QByteArray found = x_.run(QStringLiteral("xdotool"),
                                        {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(viewer_->processId())})
                                     .value_or(QByteArray());
        for (const QByteArray& id : found.trimmed().split('\n')) {
            if (!id.isEmpty() && QString::fromLatin1(id) != mainWindow)
                wholeWindow = QString::fromLatin1(id);
        }
        viewer_->waitForFinished(50);
    }
    QVERIFY2(!wholeWindow.isEmpty(), "Ctrl+M opened no whole-map window");
    QVERIFY(moveToCorner(wholeWindow));
    QVERIFY_SCREEN("whole-map", [&](const QImage& shot) { return wholeMapShows(shot, *map, std::nullopt); });

    // The exit beyond the canvas is clicked in the whole map: it shows the
    // target with its arrival ring, and so does the canvas once the
    // whole-map window is closed with Escape.
    QVERIFY(clickAt(ExitMiddle(far)));
    QVERIFY(pointTo(QPoint(kScreenSize.width() - 1, kScreenSize.height() - 1))); // no tooltip over the map
    const QPoint arrival = ArrivalPoint(far);
    QVERIFY_SCREEN("whole-map-arrival", [&](const QImage& shot) { return wholeMapShows(shot, *target, arrival); });
    QVERIFY(xdotool({QStringLiteral("windowfocus"), wholeWindow}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QVERIFY(pointTo(kNowhere));
    QVERIFY_SCREEN("canvas-after-whole-map", [&](const QImage& shot) { return canvasShows(shot, *target, arrival); });
}

QTEST_GUILESS_MAIN(ViewerInX)
#include "test_viewer_in_x.moc"
