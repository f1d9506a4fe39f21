/*
 * Writes a small world to disk, indexes it, builds the graph of its maps and exits, and compares
 * nodes, edges, neighbourhoods and tooltips with expected text and counts. Qt Test runs
 * initTestCase once before the other tests, which share its index and graph and only read them.
 * The last test instead fills a graph by hand, to see what finishing it does with edges that lead
 * outside its nodes.
 */
#include "data/world_graph.h"
#include "data/world_index.h"
#include "tests/support/test_world.h"
#include "tools/bitmap_writer.h"
#include "tools/game_file_writer.h"

#include <QTest>

#include <memory>

using namespace mapview;

namespace {

//   1 Деревня: -> 2 (item 5), -> 3 (level 20), -> 1 (itself), -> 1 again
//   2 Лес\tи поле: -> 1, -> 7 (no files), -> 7 again (level 5)
//   3 Замок:   -> 2 (item -1, level -1: neither asked)
//   4:         -> 1
//   5, listed also as 05: -> 6 (item 9)
//   6:         -> 5 (level 3)
//   8:         exits only, no picture: -> 5, -> 9
//   9:         -> 8
//   10:        alone
void WriteGraphWorld(const TestWorld& world)
{
    // Without a title the label is just the number in brackets, as "(4)" for map 4.
    const auto map = [&](MapNumber n, std::optional<QString> title, QList<ExitEntry> exits) {
        world.addMap(n, {.Picture = GradientPicture(4, 4), .Title = title, .Exits = exits});
    };
    // The first two numbers of an exit are its position and the third its target; the sixth is the
    // item asked for and the seventh the level.
    map(1, QStringLiteral("Деревня"),
        {Exit(1, 2, 2, 0, 0, 5), Exit(3, 4, 3, 0, 0, 0, 20), Exit(5, 6, 1), Exit(7, 8, 1)});
    // The tab in the title must come out as a space in labels and tooltips. Only the second exit
    // to 7 asks for a level, so the first keeps that edge from being dashed.
    map(2, QStringLiteral("Лес\tи поле"), {Exit(9, 9, 1), Exit(10, 10, 7), Exit(11, 11, 7, 0, 0, 0, 5)});
    map(3, QStringLiteral("Замок"), {Exit(12, 12, 2, 0, 0, -1, -1)});
    // Nothing leads to map 4, so a walk from map 1 finds it only by following an exit backwards.
    map(4, {}, {Exit(13, 13, 1)});
    map(5, QStringLiteral("Пять"), {Exit(14, 14, 6, 0, 0, 9)});
    WriteFileBytes(world.maps() + QStringLiteral("/05.map.full"), EncodeMapPicture(GradientPicture(4, 4), {}));
    map(6, {}, {Exit(15, 15, 5, 0, 0, 0, 3)});
    world.addMap(8, {.Exits = QList<ExitEntry>{Exit(16, 16, 5), Exit(17, 17, 9)}});
    map(9, {}, {Exit(18, 18, 8)});
    map(10, {}, {});
    // Items count from 1: the fifth entry is the key that map 1's exit with item 5 asks for.
    world.writeItems({{}, {}, {}, {}, {QStringLiteral("Ключ"), {}, 1}});
}

// "1>2 both dashed: 1:1>2 | 2:1>1"; exits as map:exit>target.
QString Describe(const WorldGraphEdge& edge)
{
    const auto steps = [](const QList<RouteStep>& list) {
        QStringList out;
        for (const RouteStep& step : list)
            out.append(QStringLiteral("%1:%2>%3").arg(step.Map).arg(step.Exit).arg(step.Entry.TargetMap));
        return out.join(QLatin1Char(' '));
    };
    QString text = QStringLiteral("%1>%2").arg(edge.A).arg(edge.B);
    if (edge.BothWays)
        text += QStringLiteral(" both");
    // Follows "both" when the two are set, as in "5>6 both dashed: 5:1>6 | 6:1>5".
    if (edge.Dashed)
        text += QStringLiteral(" dashed");
    text += QStringLiteral(": ") + steps(edge.Forward);
    if (!edge.Backward.isEmpty())
        text += QStringLiteral(" | ") + steps(edge.Backward);
    return text;
}

// Keeps the order of the nodes, so comparing the list checks their order too.
QList<int> Numbers(const WorldGraph& graph)
{
    QList<int> numbers;
    for (const WorldGraphNode& node : graph.Nodes)
        numbers.append(node.Map);
    return numbers;
}

} // namespace

class WorldGraphTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void nodes();
    void edges();
    void neighbourhood_data();
    void neighbourhood();
    void tooltips();
    void strayEdges();

private:
    // Kept for the whole run, because tooltips() still reads item names from its folder.
    std::unique_ptr<TestWorld> world_;
    WorldIndex index_;
    WorldGraph graph_;
};

void WorldGraphTest::initTestCase()
{
    world_ = std::make_unique<TestWorld>();
    WriteGraphWorld(*world_);
    // value() throws if the build gave no index, so no test runs on an empty world.
    index_ = BuildWorldIndex(world_->maps()).value();
    graph_ = BuildWorldGraph(index_);
}

void WorldGraphTest::nodes()
{
    QStringList described;
    for (const WorldGraphNode& node : graph_.Nodes) {
        // Exits to the map itself count as exits but not as entrances: map 1 has four exits, two
        // of them to itself, and its two entrances come from maps 2 and 4. Entrances count exits,
        // not maps, so map 7 has two, both from map 2.
        described.append(QStringLiteral("%1 [%2]%3%4 exits %5 entrances %6")
                             .arg(node.Map)
                             .arg(node.Label, node.Listed ? QString() : QStringLiteral(" unlisted"),
                                  node.HasPicture ? QString() : QStringLiteral(" no picture"))
                             .arg(node.Exits)
                             .arg(node.Entrances));
    }
    // Map 5 once for its two names, with its first catalogue line; 7 without files and 8 without a picture
    // are nodes all the same.
    QCOMPARE(described,
             (QStringList{
                 "1 [Деревня(1)] exits 4 entrances 2",
                 "2 [Лес и поле(2)] exits 3 entrances 2",
                 "3 [Замок(3)] exits 1 entrances 1",
                 "4 [(4)] exits 1 entrances 0",
                 "5 [(05)] exits 1 entrances 2",
                 "6 [(6)] exits 1 entrances 1",
                 "7 [(7)] unlisted no picture exits 0 entrances 2",
                 "8 [(8)] unlisted no picture exits 2 entrances 1",
                 "9 [(9)] exits 1 entrances 1",
                 "10 [(10)] exits 0 entrances 0",
             }));
    for (qsizetype i = 0; i < graph_.Nodes.size(); ++i)
        QCOMPARE(graph_.nodeIndex(graph_.Nodes[i].Map), int(i));
    // No exit leads to 11 and it has no files, so it has no node.
    QCOMPARE(graph_.nodeIndex(11), -1);
}

void WorldGraphTest::edges()
{
    // The order matters as well: tooltips() picks edges by their position in this list. The edge
    // 1>2 is not dashed although its way out needs item 5, because the way back asks nothing; 5>6
    // is, with an item one way and a level the other.
    QStringList described;
    for (const WorldGraphEdge& edge : graph_.Edges)
        described.append(Describe(edge));
    // Self-exits are left out; a pair both ways is one edge from the smaller
    // number, dashed only when every exit of both ways asks something; a
    // one-way edge leads from its exits' map, even to a smaller number.
    QCOMPARE(described,
             (QStringList{
                 "1>2 both: 1:1>2 | 2:1>1",
                 "1>3 dashed: 1:2>3",
                 "2>7: 2:2>7 2:3>7",
                 "3>2: 3:1>2",
                 "4>1: 4:1>1",
                 "5>6 both dashed: 5:1>6 | 6:1>5",
                 "8>5: 8:1>5",
                 "8>9 both: 8:2>9 | 9:1>8",
             }));
}

void WorldGraphTest::neighbourhood_data()
{
    QTest::addColumn<int>("centre");
    QTest::addColumn<int>("radius");
    QTest::addColumn<QList<int>>("nodes");
    QTest::addColumn<int>("edges");

    // Directions are ignored: 4 reaches 1 only by its own exit, and 1 is
    // reached back from it.
    QTest::newRow("1, radius 1") << 1 << 1 << QList<int>{1, 2, 3, 4} << 4;
    QTest::newRow("4, radius 1, against an exit") << 4 << 1 << QList<int>{1, 4} << 1;
    QTest::newRow("4, radius 2") << 4 << 2 << QList<int>{1, 2, 3, 4} << 4;
    // The steps are 9 to 8, 8 to 5 and 5 to 6, the middle one through a map known only by its
    // exits.
    QTest::newRow("9, radius 3, through a map without picture") << 9 << 3 << QList<int>{5, 6, 8, 9} << 3;
    QTest::newRow("alone") << 10 << 5 << QList<int>{10} << 0;
    // An unknown centre gives an empty graph, not a failure.
    QTest::newRow("not in the world") << 11 << 2 << QList<int>{} << 0;
}

void WorldGraphTest::neighbourhood()
{
    QFETCH(int, centre);
    QFETCH(int, radius);
    QFETCH(QList<int>, nodes);
    QFETCH(int, edges);

    const WorldGraph part = graph_.around(MapNumber(centre), radius);
    QCOMPARE(Numbers(part), nodes);
    QCOMPARE(part.Edges.size(), edges);
    // Edges are those of the whole graph among the maps kept, lookups rebuilt.
    for (const WorldGraphEdge& edge : part.Edges) {
        // Checked before the lookup below, so that edgesAt is not handed the -1 of a missing map.
        // Positions differ between the graphs: map 5 is at 4 in the whole one and at 0 in the part
        // around map 9.
        QVERIFY(part.contains(edge.A) && part.contains(edge.B));
        QVERIFY(part.edgesAt(part.nodeIndex(edge.A)).size() > 0);
    }
}

void WorldGraphTest::tooltips()
{
    ItemNames items(world_->maps());
    // Edge 0 is 1>2: forward exits come first, then those leading back, one line each. An exit
    // that asks nothing ends after its position.
    QCOMPARE(EdgeTooltip(index_, graph_.Edges[0], items),
             QStringLiteral("Деревня(1) → Лес и поле(2): выход у (1, 2), «Ключ»\n"
                            "Лес и поле(2) → Деревня(1): выход у (9, 9)"));
    // Edge 2 is 2>7, one way with two exits. Map 7 has no files, so only its number can be shown.
    QCOMPARE(EdgeTooltip(index_, graph_.Edges[2], items),
             QStringLiteral("Лес и поле(2) → (7): выход у (10, 10)\n"
                            "Лес и поле(2) → (7): выход у (11, 11), <5lvl"));
    QCOMPARE(NodeTooltip(index_, graph_.Nodes[0]),
             QStringLiteral("Деревня(1)\nРазмер: 4 × 4\nМонстры: 0, гварды: 0\n"
                            "Опыт: 0\nСундуки: 0\nВыходы: 4\nВходы: 2"));
    // Node 7 is map 8, since map 1 is at 0. Being unlisted, it gets a note in place of the size,
    // monster, experience and chest lines.
    QCOMPARE(NodeTooltip(index_, graph_.Nodes[7]), QStringLiteral("(8)\nНет в каталоге\nВыходы: 2\nВходы: 1"));
}

void WorldGraphTest::strayEdges()
{
    // A graph made by hand may name maps that are not nodes; such an edge
    // cannot be drawn or walked, and must not reach the lookups.
    WorldGraph graph;
    for (MapNumber n : {1, 2}) {
        WorldGraphNode node;
        node.Map = n;
        graph.Nodes.append(node);
    }
    // Only the first pair joins two nodes. The second has an unknown B, the third an unknown A
    // that is also negative.
    for (auto [a, b] : {std::pair<MapNumber, MapNumber>{1, 2}, {1, 3}, {-4, 2}}) {
        WorldGraphEdge edge;
        edge.A = a;
        edge.B = b;
        graph.Edges.append(edge);
    }
    // Called once nodes and edges are in place: it drops the stray edges and prepares the lookups
    // used below.
    graph.finish();
    QCOMPARE(graph.Edges.size(), 1);
    QCOMPARE(graph.edgesAt(graph.nodeIndex(1)).size(), size_t(1));
    // Would be 2 if the edge from -4 were still registered at its known end.
    QCOMPARE(graph.edgesAt(graph.nodeIndex(2)).size(), size_t(1));
    // The radius exceeds the graph, so the walk must end when it runs out of maps, without adding
    // map 3.
    QCOMPARE(graph.around(1, 5).Nodes.size(), 2);
}

QTEST_GUILESS_MAIN(WorldGraphTest)
#include "test_world_graph.moc"
