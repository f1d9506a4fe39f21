/*
 * Runs the viewer's --find command on a small made-up world and compares its output, exit status
 * and error text with exact expectations. initTestCase writes the world once, and the tests share
 * it, so a change to WriteWorld shifts the expected figures in the rows and in Skeleton. The three
 * outcomes are kept apart by status: 0 with results as tab-separated lines or JSON, 1 for a search
 * that finds nothing, 2 for arguments that are refused.
 */
#include "tests/support/headless_run.h"
#include "tests/support/test_world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace mapview;

namespace {

const QString kProgram = QStringLiteral(MAPVIEWER_PROGRAM);

using Run = HeadlessRun;

Run Viewer(const QStringList& arguments)
{
    return RunWithoutDisplay(kProgram, arguments);
}

// 1 Деревня: monsters kind 5 (guard) and kind 0; exits 1 -> 3 (item 2, level
// 20) and 1 -> 6; one hidden object. 3 Замок: a kind 5 monster; exit 3 -> 7,
// where no map is. 6: nothing leads out. 9: a kind 5 monster nothing listed
// leads to. 40: not listed, an exit to 9 and nothing else.
void WriteWorld(const TestWorld& world)
{
    // The figures from HP to Experience all differ, so two swapped columns would show in the
    // output. RarItem appears in no expected result.
    const MonsterEntry skeleton{.Kind = 5,
                                .HP = 40,
                                .X = 11,
                                .Y = 12,
                                .Attack = 3,
                                .Defence = 4,
                                .Resist = 5,
                                .AttackRange = 6,
                                .Experience = 120,
                                .RarItem = 9,
                                .Guard = 1};
    // Differs from the skeleton in kind and guard alone, so in the searches for kind 5 nothing but
    // the kind can leave it out.
    MonsterEntry elf = skeleton;
    elf.Kind = 0;
    elf.Guard = 0;
    // The other X tells the monsters of maps 3 and 9 from the one on map 1.
    MonsterEntry far = skeleton;
    far.X = 70;
    world.addMap(1,
                 {.Picture = GradientPicture(4, 4),
                  .Title = QStringLiteral("Деревня"),
                  .HiddenObjects = QList<HiddenObject>{{8, 9}},
                  .Monsters = QList<MonsterEntry>{skeleton, elf},
                  .Exits = QList<ExitEntry>{Exit(20, 21, 3, 22, 23, 2, 20), Exit(24, 25, 6)}});
    world.addMap(3,
                 {.Picture = GradientPicture(4, 4),
                  .Title = QStringLiteral("Замок"),
                  .Monsters = QList<MonsterEntry>{far},
                  .Exits = QList<ExitEntry>{Exit(30, 31, 7)}});
    world.addMap(6, {.Picture = GradientPicture(4, 4)});
    world.addMap(9, {.Picture = GradientPicture(4, 4), .Monsters = QList<MonsterEntry>{far}});
    // Makes 40 a start from which the monster on 9 is one step away. Maps 1 and 3 cannot be
    // reached from there, so their monsters follow with empty steps.
    world.addMap(40, {.Exits = QList<ExitEntry>{Exit(1, 1, 9)}});
}

// The JSON expected for a kind 5 monster from WriteWorld; what varies between the maps is passed
// in. index counts from 1, and a default QJsonValue as steps stands for null. Objects are compared
// whole, so an extra key in the program's output fails as surely as a missing one.
QJsonObject Skeleton(int map, int index, int x, QJsonValue steps)
{
    return {{"map", map},        {"index", index},    {"x", x},      {"y", 12},      {"steps", steps},
            {"kind", 5},         {"hp", 40},          {"attack", 3}, {"defence", 4}, {"resist", 5},
            {"attack_range", 6}, {"experience", 120}, {"guard", 1}};
}

} // namespace

class FindCommandTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void text_data();
    void text();
    void json();
    void noResult_data();
    void noResult();
    void badInput_data();
    void badInput();

private:
    // Empty until initTestCase; the world then stays in place for all the rows, which search it
    // and write nothing to it themselves.
    std::unique_ptr<TestWorld> world_;
};

void FindCommandTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteWorld(*world_);
}

void FindCommandTest::text_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("expected");
    // map, index, x, y, the record's figures, steps (empty: not counted or
    // unreachable); no header line.
    QTest::newRow("monsters of a kind, by map") << "--find monsters --kind 5"
                                                << QByteArray("1\t1\t11\t12\t5\t40\t3\t4\t5\t6\t120\t1\t\n"
                                                              "3\t1\t70\t12\t5\t40\t3\t4\t5\t6\t120\t1\t\n"
                                                              "9\t1\t70\t12\t5\t40\t3\t4\t5\t6\t120\t1\t\n");
    // Exits on the start map itself count 0 steps. Map 3's one exit goes to 7, where no map is, so
    // map 1 is out of reach: its exits come last, although 1 is the lower number, and their steps
    // are empty.
    QTest::newRow("exits, nearest first from 3") << "--find exits --from 3"
                                                 << QByteArray("3\t1\t30\t31\t7\t0\t0\t0\t0\t0\n"
                                                               "1\t1\t20\t21\t3\t22\t23\t2\t20\t\n"
                                                               "1\t2\t24\t25\t6\t0\t0\t0\t0\t\n");
    QTest::newRow("hidden objects") << "--find hidden --from 1" << QByteArray("1\t1\t8\t9\t0\n");
    // The exit from 1 to 3, with its item and level limit, is dropped, and the other exit of map 1
    // keeps its index 2. The exit to the absent map 7 stays: a missing target does not make an
    // exit impassable here. With no --from, steps are not counted.
    QTest::newRow("passable exits") << "--find exits --passable"
                                    << QByteArray("1\t2\t24\t25\t6\t0\t0\t0\t0\t\n"
                                                  "3\t1\t30\t31\t7\t0\t0\t0\t0\t\n");
    // A start that only exits lead to is still a start.
    QTest::newRow("from a map only its exit file makes") << "--find monsters --kind 5 --from 40"
                                                         << QByteArray("9\t1\t70\t12\t5\t40\t3\t4\t5\t6\t120\t1\t1\n"
                                                                       "1\t1\t11\t12\t5\t40\t3\t4\t5\t6\t120\t1\t\n"
                                                                       "3\t1\t70\t12\t5\t40\t3\t4\t5\t6\t120\t1\t\n");
}

void FindCommandTest::text()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, expected);
    // Splitting at single spaces means no argument in a row may contain one. The folder is added
    // apart, so a space in its path does no harm.
    const Run run = Viewer(QStringList{world_->maps()} + arguments.split(QLatin1Char(' ')));
    QCOMPARE(run.Out, expected);
    QCOMPARE(run.Status, 0);
    QCOMPARE(run.Err, QByteArray());
}

void FindCommandTest::json()
{
    // From map 1 the way without items leads just to 6, so the monsters on 3 and 9 both get null
    // steps and come in map order after the one on the start map, which has 0.
    const Run run = Viewer({world_->maps(), QStringLiteral("--find"), QStringLiteral("monsters"),
                            QStringLiteral("--kind"), QStringLiteral("5"), QStringLiteral("--from"),
                            QStringLiteral("1"), QStringLiteral("--no-items"), QStringLiteral("--json")});
    QCOMPARE(run.Status, 0);
    QVERIFY(run.Out.endsWith('\n'));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.Out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // 3 needs an item to reach: unreachable without items, and so last.
    QCOMPARE(document.array(),
             (QJsonArray{Skeleton(1, 1, 11, 0), Skeleton(3, 1, 70, QJsonValue()), Skeleton(9, 1, 70, QJsonValue())}));

    // Item 2 belongs to one exit, 1 to 3, so one object is expected. Its steps are null because no
    // start is given.
    const Run exits = Viewer({world_->maps(), QStringLiteral("--find"), QStringLiteral("exits"),
                              QStringLiteral("--item"), QStringLiteral("2"), QStringLiteral("--json")});
    QCOMPARE(exits.Status, 0);
    QCOMPARE(QJsonDocument::fromJson(exits.Out).array(),
             (QJsonArray{QJsonObject{{"map", 1},
                                     {"index", 1},
                                     {"x", 20},
                                     {"y", 21},
                                     {"steps", QJsonValue()},
                                     {"target", 3},
                                     {"arrival_x", 22},
                                     {"arrival_y", 23},
                                     {"item", 2},
                                     {"level_limit", 20}}}));
}

void FindCommandTest::noResult_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("text") << "--find monsters --kind 7" << QByteArray();
    // No exit leads to map 40. The JSON form still prints an empty array, so a reader can parse
    // it, whereas the text form prints nothing.
    QTest::newRow("json") << "--find exits --to 40 --json" << QByteArray("[]\n");
    // The guards all have 40 HP, so a minimum of 41 just leaves them out.
    QTest::newRow("guards above the range") << "--find monsters --guards --min-hp 41" << QByteArray();
}

void FindCommandTest::noResult()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, expected);
    const Run run = Viewer(QStringList{world_->maps()} + arguments.split(QLatin1Char(' ')));
    QCOMPARE(run.Status, 1);
    QCOMPARE(run.Out, expected);
}

void FindCommandTest::badInput_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("unknown kind of search") << "--find chests" << QByteArray("unknown kind of search: 'chests'");
    QTest::newRow("not a number") << "--find monsters --min-exp ten"
                                  << QByteArray("--min-exp takes a whole number, not 'ten'");
    // No record makes or mentions map 44, unlike 40, which has an exit file and is accepted as a
    // start.
    QTest::newRow("start the world does not know") << "--find monsters --from 44" << QByteArray("no map 44");
}

void FindCommandTest::badInput()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, message);
    const Run run = Viewer(QStringList{world_->maps()} + arguments.split(QLatin1Char(' ')));
    QCOMPARE(run.Status, 2);
    // Nothing may reach standard output on a refusal, or a script could take it for results.
    QCOMPARE(run.Out, QByteArray());
    // The row holds the beginning of the message, so more text may follow it, but the newline
    // count keeps the whole refusal to one line.
    QVERIFY2(run.Err.startsWith("mapviewer: " + message), run.Err.constData());
    QCOMPARE(run.Err.count('\n'), 1);
}

QTEST_GUILESS_MAIN(FindCommandTest)
#include "test_find_command.moc"
