/*
 * Lays out small world graphs through Graphviz, draws them as DOT, SVG and PNG, and reads laid-out
 * DOT back. Most tests start from one four-node graph and a drawing that sets just the engine,
 * then add a node size or tooltips where they need them. The DOT output goes back through the
 * reader and is compared with a separate layout of the same graph, so both paths must agree on
 * places. The remaining tests hand the reader small DOT texts written by hand, to fix which ones
 * it refuses.
 */
#include "graph/graphviz_layout.h"

#include <QLineF>
#include <QTest>

using namespace mapview;

namespace {

// -3 <-> 1 both ways, 1 -> 2 dashed, 5 alone with a label Graphviz would
// otherwise expand (\N is its node name).
WorldGraph SmallGraph()
{
    WorldGraph graph;
    // The nodes stand in ascending map order, and tests compare them with the layout index by
    // index. Map 2 keeps the defaults for Listed and HasPicture, so a node without either is laid
    // out too.
    graph.Nodes = {{.Map = -3, .Label = QStringLiteral("Подземелье(-3)"), .Listed = true, .HasPicture = true},
                   {.Map = 1, .Label = QStringLiteral("Деревня(1)"), .Listed = true, .HasPicture = true},
                   {.Map = 2, .Label = QStringLiteral("(2)")},
                   {.Map = 5, .Label = QStringLiteral("\\N\\n\"x\"(5)"), .Listed = true, .HasPicture = true}};
    // The exit lists have no initialisers of their own: GCC warns when a
    // designated list leaves them out.
    graph.Edges = {{.A = -3, .B = 1, .BothWays = true, .Forward = {}, .Backward = {}},
                   {.A = 1, .B = 2, .Dashed = true, .Forward = {}, .Backward = {}}};
    graph.finish();
    return graph;
}

// Sets the engine alone; node size and tooltips keep their defaults until a test fills them in.
GraphDrawing Drawing(LayoutEngine engine)
{
    GraphDrawing drawing;
    drawing.Engine = engine;
    return drawing;
}

} // namespace

class GraphvizLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void positions_data();
    void positions();
    void dotReadsBackAsLaidOut();
    void drawings();
    void unreadableDot();
    void implausibleDotIsRefused_data();
    void implausibleDotIsRefused();
    void entitiesStayText();
};

void GraphvizLayoutTest::positions_data()
{
    // A default QSizeF is empty, which positions() takes as no size to check.
    QTest::addColumn<LayoutEngine>("engine");
    QTest::addColumn<QSizeF>("nodeSize");
    QTest::newRow("neato") << LayoutEngine::Neato << QSizeF();
    QTest::newRow("neato, thumbnails") << LayoutEngine::Neato << QSizeF(120, 110);
    QTest::newRow("sfdp") << LayoutEngine::Sfdp << QSizeF();
}

void GraphvizLayoutTest::positions()
{
    QFETCH(LayoutEngine, engine);
    QFETCH(QSizeF, nodeSize);

    GraphDrawing drawing = Drawing(engine);
    drawing.NodeSize = nodeSize;
    const std::optional<GraphLayout> layout = LayOutWorldGraph(SmallGraph(), drawing);
    QVERIFY(layout);
    QCOMPARE(layout->Nodes.size(), 4);
    QCOMPARE(layout->Edges.size(), 2);
    for (qsizetype i = 0; i < layout->Nodes.size(); ++i) {
        const GraphLayout::Node& node = layout->Nodes[i];
        QCOMPARE(node.Map, SmallGraph().Nodes[i].Map);
        // A box may stick out of the bounds by one unit on each side.
        QVERIFY(layout->Bounds.adjusted(-1, -1, 1, 1).contains(node.rect()));
        if (!nodeSize.isEmpty())
            QCOMPARE(node.Size, nodeSize);
        // Boxes do not overlap, and each is found under its centre.
        QCOMPARE(layout->nodeAt(node.Centre), int(i));
    }
    const GraphLayout::Edge& both = layout->Edges[0];
    QVERIFY(both.ArrowAtA && both.ArrowAtB);
    // The points form a chain of cubic Bézier curves that share their end points, so n curves take
    // 3n + 1 points: 4, 7 and 10 pass, 6 does not.
    QVERIFY(both.Points.size() >= 4 && (both.Points.size() - 1) % 3 == 0);
    const GraphLayout::Edge& oneWay = layout->Edges[1];
    QVERIFY(!oneWay.ArrowAtA && oneWay.ArrowAtB);
    // The middle of the straight line between the ends stands in for a point on the edge, with 2
    // units of slack for its bend. A node lying there would be hit instead, so the edge is then
    // not looked up.
    const QPointF middle = (oneWay.Points.first() + oneWay.Points.last()) / 2;
    if (layout->nodeAt(middle) < 0)
        QCOMPARE(layout->edgeAt(middle, 2), 1);
    QCOMPARE(layout->nodeAt(layout->Bounds.bottomRight() + QPointF(100, 100)), -1);
}

void GraphvizLayoutTest::dotReadsBackAsLaidOut()
{
    const WorldGraph graph = SmallGraph();
    const std::optional<GraphLayout> laidOut = LayOutWorldGraph(graph, Drawing(LayoutEngine::Neato));
    const std::optional<QByteArray> dot = RenderWorldGraph(graph, Drawing(LayoutEngine::Neato), GraphFormat::Dot);
    QVERIFY(laidOut && dot);
    // Names are map numbers; labels are the texts as they are.
    QVERIFY(dot->contains("-3 -> 1"));
    QVERIFY(dot->contains("dir=both"));
    QVERIFY(dot->contains("style=dashed"));
    // The label \N\n"x"(5) must come out with its backslashes doubled and its quotes escaped, or
    // Graphviz would expand it. The raw string needs the delimiter x because the text itself
    // contains )", which would end a plain one.
    QVERIFY(dot->contains(R"x(label="\\N\\n\"x\"(5)")x"));
    const std::optional<GraphLayout> read = ReadLaidOutDot(*dot);
    QVERIFY(read);
    // The same layout again gives the same places; DOT rounds them.
    QCOMPARE(read->Nodes.size(), laidOut->Nodes.size());
    // The sizes were compared first, as a failed QCOMPARE leaves the test before an index can run
    // past the end.
    for (qsizetype i = 0; i < read->Nodes.size(); ++i) {
        QCOMPARE(read->Nodes[i].Map, laidOut->Nodes[i].Map);
        QVERIFY(QLineF(read->Nodes[i].Centre, laidOut->Nodes[i].Centre).length() < 0.1);
        QVERIFY(std::abs(read->Nodes[i].Size.width() - laidOut->Nodes[i].Size.width()) < 0.1);
    }
    QCOMPARE(read->Edges.size(), laidOut->Edges.size());
    for (qsizetype i = 0; i < read->Edges.size(); ++i) {
        QCOMPARE(read->Edges[i].A, laidOut->Edges[i].A);
        QCOMPARE(read->Edges[i].Points.size(), laidOut->Edges[i].Points.size());
        // Just the presence of the arrow is compared, not its place.
        QCOMPARE(read->Edges[i].ArrowAtA.has_value(), laidOut->Edges[i].ArrowAtA.has_value());
    }
}

void GraphvizLayoutTest::drawings()
{
    GraphDrawing drawing = Drawing(LayoutEngine::Neato);
    // The tooltip holds a line break and Cyrillic letters, so both pass through the renderer.
    drawing.EdgeTooltip = [](const WorldGraphEdge& edge) { return QStringLiteral("выход\n%1").arg(edge.A); };
    const std::optional<QByteArray> svg = RenderWorldGraph(SmallGraph(), drawing, GraphFormat::Svg);
    QVERIFY(svg && svg->contains("<svg"));
    QVERIFY(svg->contains("Деревня(1)"));
    const std::optional<QByteArray> png = RenderWorldGraph(SmallGraph(), drawing, GraphFormat::Png);
    QVERIFY(png && png->startsWith("\x89PNG"));
    // An empty world is a drawing too.
    QVERIFY(RenderWorldGraph(WorldGraph(), drawing, GraphFormat::Png));
}

void GraphvizLayoutTest::unreadableDot()
{
    QString error;
    QVERIFY(!ReadLaidOutDot("not a graph {", &error));
    QVERIFY(!error.isEmpty());
    // The first node is complete; castle is no map number and has no position either.
    QVERIFY(!ReadLaidOutDot("digraph { bb=\"0,0,10,10\"; 1 [pos=\"1,1\", width=1, height=1]; castle }"));
    // This and the next text differ only in bb, so the missing bounding box is what gets the first
    // one refused.
    QVERIFY(!ReadLaidOutDot("digraph { 1 [pos=\"1,1\", width=1, height=1] }"));
    QVERIFY(ReadLaidOutDot("digraph { bb=\"0,0,10,10\"; 1 [pos=\"1,1\", width=1, height=1] }"));
}

void GraphvizLayoutTest::implausibleDotIsRefused_data()
{
    // Holds just the statements inside the braces. In the first row 1 and 01 are different names
    // to Graphviz but the same map number.
    QTest::addColumn<QByteArray>("nodes");
    QTest::addColumn<bool>("read");

    // Each would be one map shown twice, or hit tables sized by a number
    // nobody checked.
    QTest::newRow("one map, two nodes") << QByteArray(
                                               R"(1 [pos="1,1", width=1, height=1]; 01 [pos="5,5", width=1, height=1])")
                                        << false;
    // Every ordered comparison with NaN is false, so a plain test for too small or too large would
    // let it through.
    QTest::newRow("position not a number") << QByteArray(R"(1 [pos="nan,1", width=1, height=1])") << false;
    QTest::newRow("infinite width") << QByteArray(R"(1 [pos="1,1", width=inf, height=1])") << false;
    QTest::newRow("negative height") << QByteArray(R"(1 [pos="1,1", width=1, height=-2])") << false;
    QTest::newRow("far beyond any layout") << QByteArray(R"(1 [pos="1e15,1", width=1, height=1])") << false;
    // The node is sound and the edge has a valid count of four points; just the second one is out
    // of range.
    QTest::newRow("edge through nowhere")
        << QByteArray(R"(1 [pos="1,1", width=1, height=1]; 1 -> 1 [pos="1,1 1e300,1 2,2 3,3"])") << false;
    // The node lies far outside the 10 by 10 bounding box and has a negative coordinate, yet
    // neither is a reason to refuse it.
    QTest::newRow("large but plausible") << QByteArray(R"(1 [pos="900000,-5", width=4, height=3])") << true;
}

void GraphvizLayoutTest::implausibleDotIsRefused()
{
    QFETCH(QByteArray, nodes);
    QFETCH(bool, read);
    QString error;
    const std::optional<GraphLayout> layout = ReadLaidOutDot("digraph { bb=\"0,0,10,10\"; " + nodes + " }", &error);
    QCOMPARE(layout.has_value(), read);
    // The error text is filled exactly when the layout is refused.
    QCOMPARE(error.isEmpty(), read);
}

// Graphviz turns entities into characters in every output; a title that
// holds one is shown as written, in the label and in the tooltip.
void GraphvizLayoutTest::entitiesStayText()
{
    WorldGraph graph;
    graph.Nodes = {{.Map = 1, .Label = QStringLiteral("A &amp; B &#10;(1)"), .Listed = true, .HasPicture = true}};
    graph.finish();
    GraphDrawing drawing = Drawing(LayoutEngine::Neato);
    drawing.NodeTooltip = [](const WorldGraphNode& node) { return node.Label; };
    const std::optional<QByteArray> svg = RenderWorldGraph(graph, drawing, GraphFormat::Svg);
    QVERIFY(svg);
    // SVG writes each & as &amp;, so &#10; becomes &amp;#10; when it was kept as text. The two
    // matches are the label and the tooltip, which returns the same string; an expanded entity
    // would match neither.
    QCOMPARE(svg->count("A &amp;amp; B &amp;#10;(1)"), 2);
}

// Needs no display, since it creates no GUI application. The moc output follows the class because
// it needs the full definition.
QTEST_GUILESS_MAIN(GraphvizLayoutTest)
#include "test_graphviz_layout.moc"
