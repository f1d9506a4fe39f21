/*
 * Drives a MapSession through short text scripts and checks the signals it emits, in order, along
 * with the state readable at each one. Run turns a script into calls on the session, SignalLog
 * turns the signals back into text lines, and the data table pairs scripts with the lines
 * expected. The other tests query the session directly for what signals do not carry: the revealed
 * marker or point, the length of the history, and the route text. Route tests depend on the world
 * index, which is built asynchronously, so they either wait for it first or check what happens
 * while it is still missing.
 */
#include "data/world_index_builder.h"
#include "tests/support/test_world.h"
#include "tests/ui/route_world.h"
#include "ui/map_session.h"

#include <QMetaEnum>
#include <QTest>

using namespace mapview;

namespace {

// Works only for enums registered with Qt's meta-object system. A value without a key gives a null
// string, which would show up as a missing word in the logged line.
template <typename E>
QString EnumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

QString ArrivalName(MapSession::Arrival how)
{
    // There is no default case, so compilers that check enum switches can point out an enumerator
    // added later. The empty return after the switch covers values outside the enum.
    switch (how) {
    case MapSession::Arrival::Chosen:
        return QStringLiteral("Chosen");
    case MapSession::Arrival::Travelled:
        return QStringLiteral("Travelled");
    case MapSession::Arrival::Reloaded:
        return QStringLiteral("Reloaded");
    }
    return {};
}

// Every signal of the session that a view follows, one line each in the order
// they come, with the state a view would read when it comes.
class SignalLog {
public:
    // The lambdas capture this and are connected without a context object, so the connections last
    // as long as the session. The log must stay at its address and outlive the last signal the
    // session emits; declaring it after the session and driving the session only within that scope
    // keeps this true.
    explicit SignalLog(MapSession& session) : session_(session)
    {
        QObject::connect(&session, &MapSession::mapShown,
                         [this](MapNumber n, MapSession::Arrival how, MapSession::Cause cause) {
                             QString line =
                                 QStringLiteral("shown %1 %2 %3").arg(n).arg(ArrivalName(how), EnumName(cause));
                             // The arrival point is read from the session and not from the signal,
                             // so this also checks that shownMap() is already up to date when
                             // mapShown is emitted. A map without a point gets no "@" part: "shown
                             // 4 Chosen Atlas" against "shown 2 Travelled Exit @5,5".
                             if (const std::optional<QPoint> at = session_.shownMap().Arrival)
                                 line += QStringLiteral(" @%1,%2").arg(at->x()).arg(at->y());
                             lines.append(line);
                         });
        QObject::connect(&session, &MapSession::historyChanged, [this] {
            // Two digits, back then forward: "history 10" means there is a step behind and none
            // ahead. The casts to int make the flags print as 0 or 1.
            lines.append(
                QStringLiteral("history %1%2").arg(int(session_.canGoBack())).arg(int(session_.canGoForward())));
        });
        QObject::connect(&session, &MapSession::markerRevealed, [this](MarkerHit hit) {
            lines.append(QStringLiteral("revealed %1 %2")
                             .arg(hit.isExit() ? QStringLiteral("exit") : QStringLiteral("monster"))
                             .arg(hit.Index));
        });
        QObject::connect(&session, &MapSession::pointRevealed, [this](QPoint at) {
            lines.append(QStringLiteral("revealed point %1,%2").arg(at.x()).arg(at.y()));
        });
        QObject::connect(&session, &MapSession::routeOptionsChanged, [this] {
            // Neither flag set logs the bare word "options", which is how a script clearing both
            // is recognised.
            const RouteOptions options = session_.routeOptions();
            lines.append(QStringLiteral("options%1%2")
                             .arg(options.NoItems ? QStringLiteral(" items") : QString())
                             .arg(options.NoLevelLimits ? QStringLiteral(" levels") : QString()));
        });
        // The next step is read inside the slot, so the route must be in place before routeStarted
        // is emitted. The lost, arrived and stopped lines carry no step.
        QObject::connect(&session, &MapSession::routeStarted,
                         [this](MapNumber target) { lines.append(QStringLiteral("started %1").arg(target) + next()); });
        QObject::connect(&session, &MapSession::routeAdvanced,
                         [this] { lines.append(QStringLiteral("advanced") + next()); });
        QObject::connect(&session, &MapSession::routeLost,
                         [this](MapNumber target) { lines.append(QStringLiteral("lost %1").arg(target)); });
        QObject::connect(&session, &MapSession::routeArrived,
                         [this](MapNumber target) { lines.append(QStringLiteral("arrived %1").arg(target)); });
        QObject::connect(&session, &MapSession::routeStopped, [this] { lines.append(QStringLiteral("stopped")); });
    }

    QStringList lines;

private:
    // The exit the views ring, as "map:exit".
    QString next() const
    {
        // A missing step is written out as "next none" so that it fails a comparison visibly
        // instead of shortening the line.
        const std::optional<RouteStep> step = session_.nextRouteStep();
        return step ? QStringLiteral(" next %1:%2").arg(step->Map).arg(step->Exit) : QStringLiteral(" next none");
    }

    MapSession& session_;
};

// Runs "show 1; through 2; back; …" on the session, as the views would.
void Run(MapSession& session, const QString& script)
{
    // An empty script splits into no commands, so rows whose "before" is QString() leave the
    // session untouched.
    for (const QString& command : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Skipping empty parts swallows the space after each semicolon, so " through 2" still
        // yields the verb as word 0.
        const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A part made only of spaces gives an empty verb and ends in the failure branch, so a
        // script must not end in "; ".
        const QString verb = words.value(0);
        // A missing or non-numeric word reads as 0, because value() returns an empty string past
        // the end and toInt() returns 0 for it. A forgotten argument therefore passes 0 to the
        // session without any complaint here.
        const auto number = [&](int at) { return words.value(at).toInt(); };
        // An unmatched verb fails the test through qFail, but the loop still goes on with the
        // commands after it. The "options" verb sets both flags each time, so "options levels"
        // also switches "items" off.
        if (verb == QLatin1String("show"))
            session.showMap(MapNumber(number(1)));
        else if (verb == QLatin1String("atlas"))
            session.chooseMap(MapNumber(number(1)), MapSession::Cause::Atlas);
        else if (verb == QLatin1String("through"))
            session.travelThrough(number(1));
        else if (verb == QLatin1String("step"))
            session.travelTo(MapNumber(number(1)), QPoint(number(2), number(3)));
        else if (verb == QLatin1String("reload"))
            session.reloadShownMap();
        else if (verb == QLatin1String("back"))
            session.goBack();
        else if (verb == QLatin1String("forward"))
            session.goForward();
        else if (verb == QLatin1String("reveal-exit"))
            session.revealMarker(MarkerHit::exit(number(1)));
        else if (verb == QLatin1String("reveal-monster"))
            session.revealMarker(MarkerHit::monster(number(1)));
        else if (verb == QLatin1String("reveal-point"))
            session.revealPoint(QPoint(number(1), number(2)));
        else if (verb == QLatin1String("options"))
            session.setRouteOptions({.NoItems = words.contains(QLatin1String("items")),
                                     .NoLevelLimits = words.contains(QLatin1String("levels"))});
        else if (verb == QLatin1String("follow"))
            session.followRoute(MapNumber(number(1)));
        else if (verb == QLatin1String("stop"))
            session.stopRoute();
        else
            QTest::qFail(qPrintable(QStringLiteral("no such command: ") + command), __FILE__, __LINE__);
    }
}

} // namespace

// Each test writes its own world and makes its own sessions, so the tests share no state and can
// run in any order.
class TestMapSession : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with signalsInOrder by the _data suffix and runs that test once per row;
    // renaming one without the other breaks the link.
    void signalsInOrder_data();
    void signalsInOrder();
    void revealedUntilTheNextMap();
    void historyKeepsItsLatestSteps();
    void routeFoundOnceTheIndexIsBuilt();
    void routeTextSaysWhereAndWhatItNeeds();
};

// "before" runs with no log attached and only sets the scene, "script" runs with the log attached,
// and "expected" holds the complete list of lines. An empty list therefore asserts silence, not
// the absence of a check.
void TestMapSession::signalsInOrder_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    const QString atOne = QStringLiteral("show 1");
    // Its "started 3 next 1:1" is emitted before the log exists, so rows built on it do not expect
    // that line.
    const QString following = QStringLiteral("show 1; follow 3");

    // The first map still announces a history change, although there is nowhere to go in either
    // direction.
    QTest::newRow("choice") << QString() << atOne << QStringList{"shown 1 Chosen List", "history 00"};
    QTest::newRow("the shown map chosen again") << atOne << atOne << QStringList{};
    QTest::newRow("choice in another view") << atOne << "atlas 4" << QStringList{"shown 4 Chosen Atlas", "history 10"};
    QTest::newRow("journey") << atOne << "through 1" << QStringList{"shown 2 Travelled Exit @5,5", "history 10"};
    // Exits are numbered from one: 0 is refused just like a number past the last exit, and neither
    // changes the map or the history.
    QTest::newRow("exit the map does not have") << atOne << "through 4; through 0" << QStringList{};
    QTest::newRow("route step") << atOne << "step 3 7 8" << QStringList{"shown 3 Travelled Route @7,8", "history 10"};
    // Unlike choosing a map that was itself chosen, this is not silent: map 2 was entered through
    // an exit, so choosing it shows it again as Chosen, without the point 5,5.
    QTest::newRow("the map entered chosen again loses its ring")
        << "show 1; through 1"
        << "show 2" << QStringList{"shown 2 Chosen List", "history 10"};
    // A reload keeps the arrival point and emits no history line.
    QTest::newRow("reload is no step") << "show 1; through 1"
                                       << "reload" << QStringList{"shown 2 Reloaded Reload @5,5"};
    QTest::newRow("reload before any map") << QString() << "reload" << QStringList{};
    // A history step remembers how its map was reached: map 1 returns as Chosen without a point,
    // map 2 as Travelled at 5,5. Only the cause changes to History.
    QTest::newRow("back and forward show the map as it was")
        << "show 1; through 1"
        << "back; forward"
        << QStringList{"shown 1 Chosen History", "history 01", "shown 2 Travelled History @5,5", "history 10"};
    QTest::newRow("nothing behind the first step or ahead of the last") << atOne << "back; forward" << QStringList{};
    // Two steps back leave two ahead; showing map 4 from there discards both, so the final
    // "forward" logs nothing and the history ends at 10.
    QTest::newRow("a new step drops the ones ahead") << "show 1; through 1; through 2"
                                                     << "back; back; show 4; forward"
                                                     << QStringList{"shown 2 Travelled History @5,5",
                                                                    "history 11",
                                                                    "shown 1 Chosen History",
                                                                    "history 01",
                                                                    "shown 4 Chosen List",
                                                                    "history 10"};
    // With map 4 still ahead, choosing map 1 again is silent and must not cut off the forward
    // steps, so "forward" still reaches 4.
    QTest::newRow("choosing the step shown adds none")
        << "show 1; show 4"
        << "back; show 1; forward"
        << QStringList{"shown 1 Chosen History", "history 01", "shown 4 Chosen History", "history 10"};
    QTest::newRow("reveal") << atOne << "reveal-exit 2; reveal-monster 1; reveal-point 3 4"
                            << QStringList{"revealed exit 2", "revealed monster 1", "revealed point 3,4"};
    QTest::newRow("reveal what the map does not hold")
        << atOne << "reveal-exit 9; reveal-monster 2; reveal-exit 0" << QStringList{};
    QTest::newRow("reveal before any map") << QString() << "reveal-point 1 1" << QStringList{};
    // Setting the same options twice logs once. The last command has no flags and clears both.
    QTest::newRow("route options, each change once")
        << QString() << "options items; options items; options items levels; options"
        << QStringList{"options items", "options items levels", "options"};

    // For each move the order is map, history, route. On the target map "arrived 3" takes the
    // place of an "advanced" line.
    QTest::newRow("route followed to its end")
        << atOne << "follow 3; through 1; through 1"
        << QStringList{"started 3 next 1:1", "shown 2 Travelled Exit @5,5", "history 10",
                       "advanced next 2:1",  "shown 3 Travelled Exit @8,8", "history 10",
                       "arrived 3"};
    // Leaving the route is not an error: it is searched again from the map reached, here map 4,
    // whose exit 1 comes next.
    QTest::newRow("route found again after a journey elsewhere")
        << following << "through 2" << QStringList{"shown 4 Travelled Exit @3,3", "history 10", "advanced next 4:1"};
    // The second command adds no line: map 6 has no exit to take, and the route was already given
    // up on arriving there.
    QTest::newRow("route lost at a dead end")
        << following << "through 3; through 1" << QStringList{"shown 6 Travelled Exit @0,0", "history 10", "lost 3"};
    QTest::newRow("route found again after going back")
        << "show 1; follow 3; through 1"
        << "back" << QStringList{"shown 1 Chosen History", "history 01", "advanced next 1:1"};
    // Arrival depends on which map is shown, not on how it was reached, so a plain choice of map 3
    // completes the route.
    QTest::newRow("route ends on a choice of its map")
        << following << "show 3" << QStringList{"shown 3 Chosen List", "history 10", "arrived 3"};
    QTest::newRow("route kept through a reload") << following << "reload" << QStringList{"shown 1 Reloaded Reload"};
    // Barring level limits moves the first step from exit 1 to exit 2 of map 1; barring items as
    // well leaves no way, so the route is lost. The options line precedes its effect on the route.
    QTest::newRow("route options change the route")
        << following << "options levels; options items levels"
        << QStringList{"options levels", "advanced next 1:2", "options items levels", "lost 3"};
    QTest::newRow("route stopped once") << following << "stop; stop" << QStringList{"stopped"};
    // No signal comes at all, not even "arrived", when the target is already shown.
    QTest::newRow("route to the shown map") << atOne << "follow 1" << QStringList{};
    // A route that cannot be found reports "lost" without a "started" before it, so a view must
    // accept "lost" on its own.
    QTest::newRow("route where none leads") << "show 5"
                                            << "follow 3" << QStringList{"lost 3"};
    QTest::newRow("route with the options already set") << "show 1; options items levels"
                                                        << "follow 3" << QStringList{"lost 3"};
    // Replacing a target emits "started" for the new one with no "stopped" for the old. From map 2
    // the route to 5 takes exit 2, where the one to 3 takes exit 1.
    QTest::newRow("another route replaces the one followed")
        << following << "follow 5; through 1"
        << QStringList{"started 5 next 1:1", "shown 2 Travelled Exit @5,5", "history 10", "advanced next 2:2"};
}

void TestMapSession::signalsInOrder()
{
    QFETCH(QString, before);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    TestWorld world;
    WriteRouteWorld(world);
    MapSession session(world.maps());
    // Built first, so that a route is found at once.
    session.worldIndex().start();
    // The wait keeps the event loop running while the index is built; without an index,
    // followRoute would have nothing to search yet and its lines would come late.
    QTRY_VERIFY_WITH_TIMEOUT(session.worldIndex().hasIndex(), 10000);
    Run(session, before);
    // The log must be created between the two scripts, or the signals of "before" would end up in
    // the comparison.
    SignalLog log(session);
    Run(session, script);
    QCOMPARE(log.lines, expected);
}

void TestMapSession::revealedUntilTheNextMap()
{
    TestWorld world;
    WriteRouteWorld(world);
    MapSession session(world.maps());
    session.showMap(1);
    session.revealMarker(MarkerHit::exit(2));
    QCOMPARE(session.revealedMarker(), MarkerHit::exit(2));
    // A point replaces a marker, and the other way round.
    session.revealPoint(QPoint(3, 4));
    // A default-constructed MarkerHit stands for no marker revealed.
    QCOMPARE(session.revealedMarker(), MarkerHit());
    QCOMPARE(session.revealedPoint(), std::optional<QPoint>(QPoint(3, 4)));
    session.revealMarker(MarkerHit::monster(1));
    QCOMPARE(session.revealedPoint(), std::nullopt);
    // Held through a change of the bare view, gone with the map.
    session.setPlain(true);
    QCOMPARE(session.revealedMarker(), MarkerHit::monster(1));
    session.travelThrough(1);
    QCOMPARE(session.revealedMarker(), MarkerHit());
    QCOMPARE(session.revealedPoint(), std::nullopt);
    session.revealPoint(QPoint(1, 1));
    session.reloadShownMap();
    // Reloading counts as a new map here, even though the number shown stays the same.
    QCOMPARE(session.revealedPoint(), std::nullopt);
}

void TestMapSession::historyKeepsItsLatestSteps()
{
    TestWorld world;
    WriteRouteWorld(world);
    MapSession session(world.maps());
    // Steps 0 .. limit, alternating between maps 5 and 6: one more than kept.
    for (qsizetype step = 0; step <= MapSession::kHistoryLimit; ++step)
        session.showMap(step % 2 == 0 ? 5 : 6);
    // Neighbouring steps must differ, since choosing the shown map again adds no step and would
    // make the count fall short.
    qsizetype backs = 0;
    while (session.canGoBack()) {
        session.goBack();
        ++backs;
    }
    // One step is dropped and the current one is not counted. With a limit of 3, the maps shown
    // would be 5, 6, 5, 6, those kept 6, 5, 6, and two steps back would be possible.
    QCOMPARE(backs, MapSession::kHistoryLimit - 1);
    // The oldest kept is the second shown.
    QCOMPARE(session.shownNumber(), std::optional<MapNumber>(6));
    session.goForward();
    QCOMPARE(session.shownNumber(), std::optional<MapNumber>(5));
}

void TestMapSession::routeFoundOnceTheIndexIsBuilt()
{
    TestWorld world;
    WriteRouteWorld(world);
    MapSession session(world.maps());
    session.showMap(1);
    SignalLog log(session);
    session.followRoute(3);
    // The target is held at once, while the next step stays empty until the index allows a search.
    QCOMPARE(session.routeTarget(), std::optional<MapNumber>(3));
    QCOMPARE(session.nextRouteStep().has_value(), false);
    QVERIFY(session.hasWorldIndex());
    // The test does not start this index itself, so the session has to get it built. "started" is
    // expected exactly once, and only when the route is known.
    QTRY_COMPARE_WITH_TIMEOUT(log.lines, QStringList{"started 3 next 1:1"}, 10000);

    // Stopped before the index came, nothing is started after.
    MapSession waiting(world.maps());
    waiting.showMap(1);
    SignalLog waited(waiting);
    waiting.followRoute(3);
    waiting.stopRoute();
    // Stopping a route that still waits is reported, although no "started" came before it.
    QCOMPARE(waited.lines, QStringList{"stopped"});
    // The index is built to the end so that a route wrongly kept waiting would have its chance to
    // log a "started" line.
    waiting.worldIndex().start();
    QTRY_VERIFY_WITH_TIMEOUT(waiting.worldIndex().hasIndex(), 10000);
    QCOMPARE(waited.lines, QStringList{"stopped"});
}

void TestMapSession::routeTextSaysWhereAndWhatItNeeds()
{
    TestWorld world;
    WriteRouteWorld(world);
    MapSession session(world.maps());
    session.worldIndex().start();
    QTRY_VERIFY_WITH_TIMEOUT(session.worldIndex().hasIndex(), 10000);
    session.showMap(1);
    QCOMPARE(session.routeText(), QString());
    // With level limits barred the route goes by exit 2 of map 1, and its text must name the item
    // needed on the way.
    session.setRouteOptions({.NoLevelLimits = true});
    session.followRoute(3);
    const QString text = session.routeText();
    QVERIFY2(text.contains(QStringLiteral("Замок")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Башня")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("«Ключ от башни»")), qPrintable(text));
    // Clearing the options while the route is followed brings back the way through map 2, whose
    // text shows a level limit instead.
    session.setRouteOptions({});
    session.travelThrough(1);
    QVERIFY2(session.routeText().contains(QStringLiteral("<20lvl")), qPrintable(session.routeText()));
    session.stopRoute();
    QCOMPARE(session.routeText(), QString());

    // What became of a route is said until the next map.
    session.showMap(1);
    session.followRoute(3);
    session.travelThrough(3); // to 6, whence no exit leads
    // After a loss the text both says so and still names a map, so the user can tell which route
    // was meant.
    QVERIFY2(session.routeText().contains(QStringLiteral("потерян")), qPrintable(session.routeText()));
    QVERIFY2(session.routeText().contains(QStringLiteral("Замок")), qPrintable(session.routeText()));
    session.showMap(1);
    QCOMPARE(session.routeText(), QString());
    // Map 2 is one exit away, so the next move finishes the route and leaves the "пройден" text.
    session.followRoute(2);
    session.travelThrough(1);
    QVERIFY2(session.routeText().contains(QStringLiteral("пройден")), qPrintable(session.routeText()));
    // A new route replaces the message of the finished one at once, without waiting for a change
    // of map.
    session.followRoute(3);
    QVERIFY2(!session.routeText().contains(QStringLiteral("пройден")), qPrintable(session.routeText()));
}

// Runs the tests under a QCoreApplication, which gives the QTRY waits their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestMapSession)
#include "test_map_session.moc"
