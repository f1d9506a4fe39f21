#include "graph/graphviz_layout.h"
#include "graph/spread_layout.h"

#include <QLineF>
#include <QTest>

#include <random>
#include <set>

using namespace mapview;

namespace {

// n maps, each joined to the next and to a few others at random, labelled
// as the game names them, some long.
WorldGraph RandomWorld(int n, int seed)
{
    WorldGraph graph;
    std::mt19937 random(seed);
    for (int i = 1; i <= n; ++i) {
        const QString title = i % 7 == 0 ? QStringLiteral("Очень длинное название подземелья %1").arg(i)
                                         : QStringLiteral("Деревня %1").arg(i);
        graph.Nodes.append({.Map = MapNumber(i), .Label = title, .Listed = true, .HasPicture = true});
    }
    std::set<std::pair<int, int>> joined;
    for (int i = 1; i <= n; ++i) {
        for (int k = 0; k < 3; ++k) {
            const int other = k == 0 ? i % n + 1 : int(random() % n) + 1;
            if (other != i)
                joined.insert({std::min(i, other), std::max(i, other)});
        }
    }
    for (const auto& [a, b] : joined)
        graph.Edges.append({.A = MapNumber(a),
                            .B = MapNumber(b),
                            .BothWays = (a + b) % 2 == 0,
                            .Dashed = (a * b) % 3 == 0,
                            .Forward = {},
                            .Backward = {}});
    graph.finish();
    return graph;
}

// Pairs of boxes that overlap; boxes sorted by their left side, so only
// neighbours along x are compared.
int OverlappingPairs(const GraphLayout& layout)
{
    QList<QRectF> boxes;
    for (const GraphLayout::Node& node : layout.Nodes)
        boxes.append(node.rect());
    std::sort(boxes.begin(), boxes.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    int pairs = 0;
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        for (qsizetype j = i + 1; j < boxes.size() && boxes[j].left() < boxes[i].right(); ++j)
            pairs += boxes[i].intersects(boxes[j]);
    }
    return pairs;
}

} // namespace

class SpreadLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void gridKeepsBoxesApart_data();
    void gridKeepsBoxesApart();
    void largeWorldLabelsApartAndEdgesBetweenBorders_data();
    void largeWorldLabelsApartAndEdgesBetweenBorders();
    void dotOfASpreadLayoutReadsBack();
};

void SpreadLayoutTest::gridKeepsBoxesApart_data()
{
    // Where the force-directed layout left the centres.
    QTest::addColumn<QList<QPointF>>("centres");
    QTest::newRow("all in one point") << QList<QPointF>(50, QPointF(3, 3));
    QList<QPointF> line;
    for (int i = 0; i < 40; ++i)
        line.append(QPointF(i * 0.5, 7));
    QTest::newRow("on a horizontal line, closer than a box") << line;
    QList<QPointF> column;
    for (int i = 0; i < 40; ++i)
        column.append(QPointF(-2, i));
    QTest::newRow("on a vertical line") << column;
    QTest::newRow("one") << QList<QPointF>{QPointF(1e6, -1e6)};
    QList<QPointF> clusters;
    for (int i = 0; i < 60; ++i)
        clusters.append(i % 2 ? QPointF(i * 0.01, 0) : QPointF(1000 + i * 0.01, 1000));
    QTest::newRow("two tight clusters far apart") << clusters;
}

void SpreadLayoutTest::gridKeepsBoxesApart()
{
    QFETCH(QList<QPointF>, centres);
    GraphLayout layout;
    for (qsizetype i = 0; i < centres.size(); ++i)
        layout.Nodes.append({MapNumber(i + 1), centres[i], QSizeF(40 + 30 * (i % 3), 24)});
    SpreadOnGrid(layout);
    QCOMPARE(OverlappingPairs(layout), 0);
    for (const GraphLayout::Node& node : std::as_const(layout.Nodes))
        QVERIFY(layout.Bounds.adjusted(-0.01, -0.01, 0.01, 0.01).contains(node.rect()));
    // Sizes stay; the layout is no larger than its cells need, give or take.
    QCOMPARE(layout.Nodes.first().Size, QSizeF(40, 24));
    const qreal cellArea = (100 + kSpreadGap) * (24 + kSpreadGap);
    QVERIFY(layout.Bounds.width() * layout.Bounds.height() <=
            20 * kSpreadCellsPerNode * cellArea * qreal(layout.Nodes.size()));
}

void SpreadLayoutTest::largeWorldLabelsApartAndEdgesBetweenBorders_data()
{
    QTest::addColumn<QSizeF>("nodeSize");
    QTest::newRow("label boxes") << QSizeF();
    QTest::newRow("thumbnails") << QSizeF(130, 112);
}

void SpreadLayoutTest::largeWorldLabelsApartAndEdgesBetweenBorders()
{
    QFETCH(QSizeF, nodeSize);
    const WorldGraph graph = RandomWorld(kNeatoMostNodes + 1, 3);
    QCOMPARE(EngineFor(graph), LayoutEngine::Spread);
    GraphDrawing drawing;
    drawing.Engine = LayoutEngine::Spread;
    drawing.NodeSize = nodeSize;
    const std::optional<GraphLayout> layout = LayOutWorldGraph(graph, drawing);
    QVERIFY(layout);
    QCOMPARE(layout->Nodes.size(), graph.Nodes.size());
    QCOMPARE(layout->Edges.size(), graph.Edges.size());
    // The view draws each label inside its box, scaled with the box: boxes
    // apart keep labels apart at every zoom, and a box as large as the
    // label's estimate shows it whole.
    QCOMPARE(OverlappingPairs(*layout), 0);
    for (qsizetype i = 0; i < layout->Nodes.size(); ++i) {
        const QSizeF wanted = nodeSize.isEmpty() ? LabelBox(graph.Nodes[i].Label) : nodeSize;
        QCOMPARE(layout->Nodes[i].Size, wanted);
    }
    // Edges run from border to border, arrowheads where the graph has them.
    for (qsizetype e = 0; e < layout->Edges.size(); ++e) {
        const GraphLayout::Edge& edge = layout->Edges[e];
        const WorldGraphEdge& source = graph.Edges[e];
        QCOMPARE(edge.A, source.A);
        QCOMPARE(edge.B, source.B);
        QCOMPARE(edge.ArrowAtA.has_value(), source.BothWays);
        QVERIFY(edge.ArrowAtB);
        const QRectF a = layout->Nodes[layout->nodeIndex(edge.A)].rect().adjusted(-0.01, -0.01, 0.01, 0.01);
        const QRectF b = layout->Nodes[layout->nodeIndex(edge.B)].rect().adjusted(-0.01, -0.01, 0.01, 0.01);
        QVERIFY(b.contains(*edge.ArrowAtB) && !b.adjusted(1, 1, -1, -1).contains(*edge.ArrowAtB));
        QVERIFY(a.contains(edge.ArrowAtA ? *edge.ArrowAtA : edge.Points.first()));
    }
    // The same graph lays out the same way.
    const std::optional<GraphLayout> again = LayOutWorldGraph(graph, drawing);
    QVERIFY(again);
    for (qsizetype i = 0; i < layout->Nodes.size(); ++i)
        QCOMPARE(again->Nodes[i].Centre, layout->Nodes[i].Centre);
}

void SpreadLayoutTest::dotOfASpreadLayoutReadsBack()
{
    // What the viewer's layout child writes and the window reads back.
    const WorldGraph graph = RandomWorld(300, 5);
    GraphDrawing drawing;
    drawing.Engine = LayoutEngine::Spread;
    const std::optional<GraphLayout> laidOut = LayOutWorldGraph(graph, drawing);
    const std::optional<QByteArray> dot = RenderWorldGraph(graph, drawing, GraphFormat::Dot);
    QVERIFY(laidOut && dot);
    // Edge statements both ways and dashed are wrapped over two lines.
    QVERIFY(dot->contains("dir=both,\n"));
    // Read whole, and read without its edges, as the window does: the
    // same places either way, the edges drawn from the graph.
    for (const bool nodesOnly : {false, true}) {
        std::optional<GraphLayout> read = nodesOnly ? ReadLaidOutDotNodes(*dot) : ReadLaidOutDot(*dot);
        QVERIFY(read);
        QCOMPARE(read->Edges.size(), nodesOnly ? 0 : laidOut->Edges.size());
        DrawStraightEdges(*read, graph);
        QCOMPARE(read->Nodes.size(), laidOut->Nodes.size());
        for (qsizetype i = 0; i < read->Nodes.size(); ++i) {
            QCOMPARE(read->Nodes[i].Map, laidOut->Nodes[i].Map);
            QVERIFY(QLineF(read->Nodes[i].Centre, laidOut->Nodes[i].Centre).length() < 0.1);
            QVERIFY(std::abs(read->Nodes[i].Size.width() - laidOut->Nodes[i].Size.width()) < 0.1);
        }
        QCOMPARE(read->Edges.size(), laidOut->Edges.size());
        QCOMPARE(OverlappingPairs(*read), 0);
    }
}

QTEST_GUILESS_MAIN(SpreadLayoutTest)
#include "test_spread_layout.moc"
