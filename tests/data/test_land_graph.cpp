#include "data/land_graph.h"
#include "data/world_graph.h"
#include "data/world_index.h"
#include "data/world_lands.h"
#include "tests/support/land_graph_world.h"
#include "tools/worldgen/world_writer.h"

#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

QString Describe(const LandGraphNode& node)
{
    return QStringLiteral("%1: %2 maps, named by %3 %4")
        .arg(node.Land)
        .arg(node.Maps)
        .arg(node.Largest)
        .arg(node.Title);
}

// "1>3 both: 1:2 2:2 | 4:1"
QString Describe(const LandGraphEdge& edge)
{
    const auto steps = [](const QList<RouteStep>& list) {
        QStringList out;
        for (const RouteStep& step : list)
            out.append(QStringLiteral("%1:%2").arg(step.Map).arg(step.Exit));
        return out.join(QLatin1Char(' '));
    };
    QString text = QStringLiteral("%1>%2").arg(edge.A).arg(edge.B);
    if (edge.BothWays)
        text += QStringLiteral(" both");
    if (edge.Dashed)
        text += QStringLiteral(" dashed");
    text += QStringLiteral(": ") + steps(edge.Forward);
    if (!edge.Backward.isEmpty())
        text += QStringLiteral(" | ") + steps(edge.Backward);
    return text;
}

LandGraph Build(const WorldIndex& index)
{
    return BuildLandGraph(index, LayOutLands(index));
}

} // namespace

class LandGraphTest : public QObject {
    Q_OBJECT

private slots:
    void nodesAndEdges();
    void largestMapOfALand_data();
    void largestMapOfALand();
    void drawnAsTheMapGraph();
    void countText_data();
    void countText();
    void sampleWorld();
};

// Edge exits stay inside their lands; stairs and portals between lands are
// one edge per pair, drawn as the map graph draws a pair of maps.
void LandGraphTest::nodesAndEdges()
{
    const TestWorld world;
    WriteLandWorld(world, QStringLiteral("Грот"));
    const std::optional<WorldIndex> index = BuildWorldIndex(world.maps());
    QVERIFY(index);
    const LandGraph graph = Build(*index);

    QStringList nodes;
    for (const LandGraphNode& node : graph.Nodes)
        nodes.append(Describe(node));
    QCOMPARE(nodes,
             (QStringList{"1: 2 maps, named by 1 Деревня(1)", "3: 2 maps, named by 4 Грот(4)",
                          "5: 1 maps, named by 5 Остров(5)", "6: 1 maps, named by 6 Башня(6)"}));
    QStringList edges;
    for (const LandGraphEdge& edge : graph.Edges)
        edges.append(Describe(edge));
    // Both ways from the smaller land; one way from the exits' land, even
    // when that is the larger number.
    QCOMPARE(edges, (QStringList{"1>3 both: 1:2 2:2 | 4:1", "3>5 dashed: 3:2", "5>1: 5:1", "5>6: 5:4"}));
    QCOMPARE(graph.nodeIndex(5), 2);
    QCOMPARE(graph.nodeIndex(4), -1); // a map of a land, not a land's number
}

void LandGraphTest::largestMapOfALand_data()
{
    QTest::addColumn<QSize>("first");
    QTest::addColumn<QSize>("second");
    QTest::addColumn<int>("largest");

    // By area, not by width or height alone; the smaller number on a tie.
    QTest::newRow("second larger") << QSize(40, 40) << QSize(50, 60) << 8;
    QTest::newRow("wider but smaller") << QSize(90, 40) << QSize(60, 61) << 8;
    QTest::newRow("tie") << QSize(60, 60) << QSize(40, 90) << 7;
    QTest::newRow("first larger") << QSize(70, 70) << QSize(40, 40) << 7;
}

void LandGraphTest::largestMapOfALand()
{
    QFETCH(QSize, first);
    QFETCH(QSize, second);
    QFETCH(int, largest);
    const TestWorld world;
    world.addMap(7,
                 {.Picture = GradientPicture(first.width(), first.height()),
                  .Title = QStringLiteral("Семь"),
                  .Exits = QList<ExitEntry>{Exit(int16_t(first.width() - 1), int16_t(first.height() / 2), 8, 0, 10)}});
    world.addMap(8, {.Picture = GradientPicture(second.width(), second.height()), .Title = QStringLiteral("Восемь")});
    const std::optional<WorldIndex> index = BuildWorldIndex(world.maps());
    QVERIFY(index);
    const LandGraph graph = Build(*index);
    QCOMPARE(graph.Nodes.size(), 1);
    QCOMPARE(graph.Nodes[0].Maps, 2);
    QCOMPARE(graph.Nodes[0].Largest, MapNumber(largest));
}

// Node names are land numbers, labels title and count on two lines; a title
// from a game file stays the text it is.
void LandGraphTest::drawnAsTheMapGraph()
{
    const TestWorld world;
    const QString hostile = QStringLiteral("<b>\\N \"x\"\nвторая");
    WriteLandWorld(world, hostile);
    const std::optional<WorldIndex> index = BuildWorldIndex(world.maps());
    QVERIFY(index);
    const LandGraph lands = Build(*index);
    const WorldGraph graph = AsWorldGraph(lands);

    QCOMPARE(graph.Nodes.size(), 4);
    QCOMPARE(graph.Nodes[1].Map, MapNumber(3));
    QCOMPARE(graph.Nodes[1].Label, OnOneLine(index->lineOf(4)) + QStringLiteral("\n2 карты"));
    QVERIFY(graph.Nodes[1].Label.startsWith(QStringLiteral("<b>\\N \"x\"")));
    QCOMPARE(graph.Nodes[2].Label, QStringLiteral("Остров(5)\n1 карта"));
    QCOMPARE(graph.Edges.size(), 4);
    QVERIFY(graph.Edges[0].BothWays);
    QCOMPARE(graph.Edges[0].Backward.size(), 1);
    QVERIFY(graph.Edges[1].Dashed);
    // The lookups work on the copy: neighbourhoods count joins of lands.
    QCOMPARE(graph.around(5, 1).Nodes.size(), 4);
    QCOMPARE(graph.around(6, 1).Nodes.size(), 2);
    QCOMPARE(graph.around(3, 1).Edges.size(), 3);
    QCOMPARE(LandTooltip(lands.Nodes[0]), QStringLiteral("Деревня(1)\nКарт: 2\nРазмер: 200 × 80"));
}

void LandGraphTest::countText_data()
{
    QTest::addColumn<int>("maps");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << "1 карта";
    QTest::newRow("2") << 2 << "2 карты";
    QTest::newRow("4") << 4 << "4 карты";
    QTest::newRow("5") << 5 << "5 карт";
    QTest::newRow("11") << 11 << "11 карт";
    QTest::newRow("12") << 12 << "12 карт";
    QTest::newRow("14") << 14 << "14 карт";
    QTest::newRow("21") << 21 << "21 карта";
    QTest::newRow("22") << 22 << "22 карты";
    QTest::newRow("111") << 111 << "111 карт";
    QTest::newRow("1001") << 1001 << "1001 карта";
    QTest::newRow("10000") << 10000 << "10000 карт";
}

void LandGraphTest::countText()
{
    QFETCH(int, maps);
    QFETCH(QString, text);
    QCOMPARE(MapCountText(maps), text);
    // A window with no translation installed keeps the Russian forms.
    QCOMPARE(MapCountText(maps, Wording::Window), text);
}

// The overworld is one place; the dungeon, the cave and the island are
// others, each reached from it by stairs, a cave mouth or a portal.
void LandGraphTest::sampleWorld()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(WriteWorld(root.path()));
    const std::optional<WorldIndex> index = BuildWorldIndex(root.path() + QStringLiteral("/maps"));
    QVERIFY(index);
    const LandGraph graph = Build(*index);

    QStringList nodes;
    for (const LandGraphNode& node : graph.Nodes)
        nodes.append(QStringLiteral("%1:%2 %3").arg(node.Land).arg(node.Maps).arg(node.Largest));
    // The castle is the overworld's largest map.
    QCOMPARE(nodes, (QStringList{"-3:1 -3", "1:7 3", "7:1 7", "9:1 9"}));
    QVERIFY(graph.Nodes[1].Title.startsWith(QStringLiteral("Замок(")));
    // Stairs and a crypt into the dungeon, two caves into the cave, each
    // answered; the island has no exits.
    QStringList edges;
    for (const LandGraphEdge& edge : graph.Edges) {
        edges.append(QStringLiteral("%1>%2%3 %4+%5")
                         .arg(edge.A)
                         .arg(edge.B)
                         .arg(edge.BothWays ? QStringLiteral(" both") : QString())
                         .arg(edge.Forward.size())
                         .arg(edge.Backward.size()));
    }
    QCOMPARE(edges, (QStringList{"-3>1 both 2+2", "1>7 both 2+2"}));
}

QTEST_GUILESS_MAIN(LandGraphTest)
#include "test_land_graph.moc"
