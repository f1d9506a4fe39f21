/*
 * Checks that graph layouts survive a trip through the disk cache and that stale or damaged
 * entries come back as misses. Chain builds a small world, LaidOut places it with the Spread
 * engine, and Key derives the cache key from the same graph and engine, so that a put and a later
 * get agree. The first three tests go through LayoutCache over a DiskCache in a temporary folder,
 * or compare keys alone; the last calls Encode and Decode directly, without a key or a file.
 */
#include "graph/graphviz_layout.h"
#include "graph/layout_cache.h"

#include <QFile>
#include <QLineF>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

// Maps 1 to n in a row, joined by n - 1 edges. Edges with an even i go both ways: Chain(3) has 1-2
// one way and 2-3 both ways. Only the first label can be chosen, which lets a test change one
// label and nothing else.
WorldGraph Chain(int n, const QString& firstLabel = QStringLiteral("Деревня(1)"))
{
    WorldGraph graph;
    for (int i = 1; i <= n; ++i)
        graph.Nodes.append({.Map = MapNumber(i), .Label = i == 1 ? firstLabel : QStringLiteral("(%1)").arg(i)});
    for (int i = 1; i < n; ++i)
        graph.Edges.append(
            {.A = MapNumber(i), .B = MapNumber(i + 1), .BothWays = i % 2 == 0, .Forward = {}, .Backward = {}});
    graph.finish();
    return graph;
}

// Sets the same engine as Key does; the two must stay in step, or a stored key would not describe
// the layout stored under it. The graph must be one the engine can lay out, since the result is
// dereferenced at once.
GraphLayout LaidOut(const WorldGraph& graph)
{
    GraphDrawing drawing;
    drawing.Engine = LayoutEngine::Spread;
    return *LayOutWorldGraph(graph, drawing);
}

void CompareLayouts(const GraphLayout& a, const GraphLayout& b)
{
    // Kept as floats: a hundredth of a point is far below a pixel.
    QVERIFY(QLineF(a.Bounds.topLeft(), b.Bounds.topLeft()).length() < 0.01);
    // Sizes come before the loops: a failed comparison returns from this function, so b is not
    // indexed past its end.
    QCOMPARE(a.Nodes.size(), b.Nodes.size());
    for (qsizetype i = 0; i < a.Nodes.size(); ++i) {
        QCOMPARE(a.Nodes[i].Map, b.Nodes[i].Map);
        QVERIFY(QLineF(a.Nodes[i].Centre, b.Nodes[i].Centre).length() < 0.01);
        QCOMPARE(a.Nodes[i].Size, b.Nodes[i].Size);
    }
    QCOMPARE(a.Edges.size(), b.Edges.size());
    for (qsizetype i = 0; i < a.Edges.size(); ++i) {
        QCOMPARE(a.Edges[i].A, b.Edges[i].A);
        QCOMPARE(a.Edges[i].B, b.Edges[i].B);
        // Only the number of points is compared here; everyCutOfTheBytesIsRefused compares the
        // points themselves. Arrowheads are compared by presence, not by place.
        QCOMPARE(a.Edges[i].Points.size(), b.Edges[i].Points.size());
        QCOMPARE(a.Edges[i].ArrowAtA.has_value(), b.Edges[i].ArrowAtA.has_value());
        QCOMPARE(a.Edges[i].ArrowAtB.has_value(), b.Edges[i].ArrowAtB.has_value());
    }
}

QByteArray Key(const WorldGraph& graph)
{
    GraphDrawing drawing;
    drawing.Engine = LayoutEngine::Spread;
    return LayoutCache::Key(graph, LayoutSettings(drawing));
}

} // namespace

class LayoutCacheTest : public QObject {
    Q_OBJECT

private slots:
    void keptAndFoundAgain();
    void keyFollowsWhatMovesNodes_data();
    void keyFollowsWhatMovesNodes();
    void damagedEntriesAreMisses();
    void everyCutOfTheBytesIsRefused_data();
    void everyCutOfTheBytesIsRefused();
};

void LayoutCacheTest::keptAndFoundAgain()
{
    QTemporaryDir folder;
    const WorldGraph graph = Chain(6);
    const GraphLayout layout = LaidOut(graph);
    {
        // The inner block destroys this cache and its DiskCache before the second pair opens the
        // folder, so the later hit has to come from disk.
        LayoutCache cache(std::make_shared<DiskCache>(folder.path()));
        QVERIFY(!cache.get(QStringLiteral("/world/maps"), Key(graph)));
        QVERIFY(cache.put(QStringLiteral("/world/maps"), Key(graph), layout));
    }
    // Another run: the same folder, a new cache object.
    LayoutCache cache(std::make_shared<DiskCache>(folder.path()));
    const std::optional<GraphLayout> kept = cache.get(QStringLiteral("/world/maps"), Key(graph));
    QVERIFY(kept);
    CompareLayouts(*kept, layout);
    // Indexed as it comes: hit tests work at once.
    QCOMPARE(kept->nodeAt(layout.Nodes[2].Centre), 2);
    // Another place has its own entry.
    QVERIFY(!cache.get(QStringLiteral("/other/maps"), Key(graph)));

    // A changed world replaces the entry: its old layout is not found, nor
    // does a second file pile up.
    const WorldGraph grown = Chain(7);
    QVERIFY(cache.put(QStringLiteral("/world/maps"), Key(grown), LaidOut(grown)));
    QVERIFY(!cache.get(QStringLiteral("/world/maps"), Key(graph)));
    QVERIFY(cache.get(QStringLiteral("/world/maps"), Key(grown)));
    // One file after two puts for one place; the miss for the other place left none behind either.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

void LayoutCacheTest::keyFollowsWhatMovesNodes_data()
{
    QTest::addColumn<WorldGraph>("changed");
    QTest::addColumn<QByteArray>("settings");
    // Each row is held against the key of Chain(5), so a row should differ from this base in one
    // respect only.
    const WorldGraph base = Chain(5);
    GraphDrawing drawing;
    drawing.Engine = LayoutEngine::Spread;
    const QByteArray settings = LayoutSettings(drawing);
    QTest::newRow("nothing changed, the same key") << base << settings;
    // With no NodeSize set, boxes are sized from their labels, so a longer label can move nodes.
    WorldGraph label = Chain(5, QStringLiteral("Деревня у моря(1)"));
    QTest::newRow("a label") << label << settings;
    WorldGraph edge = base;
    // Edges[1] joins maps 2 and 3 and goes both ways in the chain (i = 2); this makes it one-way
    // and leaves the number of edges alone.
    edge.Edges[1].BothWays = !edge.Edges[1].BothWays;
    QTest::newRow("an edge's direction") << edge << settings;
    WorldGraph fewer = base;
    fewer.Edges.removeLast();
    // The list of edges is shorter than when Chain called finish(), so it is called again.
    fewer.finish();
    QTest::newRow("an edge fewer") << fewer << settings;
    QTest::newRow("a map more") << Chain(6) << settings;
    // The settings of the rows above were taken before this change, so only the last row sees the
    // new size.
    drawing.NodeSize = QSizeF(130, 112);
    QTest::newRow("the node size") << base << LayoutSettings(drawing);
}

void LayoutCacheTest::keyFollowsWhatMovesNodes()
{
    QFETCH(WorldGraph, changed);
    QFETCH(QByteArray, settings);
    const QByteArray before = Key(Chain(5));
    const QByteArray after = LayoutCache::Key(changed, settings);
    QCOMPARE(after.size(), 32);
    // The row's name decides what is expected: the one starting with "nothing" must give the same
    // key, the others a different one. Renaming that row turns its check around.
    QCOMPARE(after == before, QByteArray(QTest::currentDataTag()).startsWith("nothing"));
}

void LayoutCacheTest::damagedEntriesAreMisses()
{
    QTemporaryDir folder;
    LayoutCache cache(std::make_shared<DiskCache>(folder.path()));
    const WorldGraph graph = Chain(8);
    const QString place = QStringLiteral("/world/maps");
    QVERIFY(cache.put(place, Key(graph), LaidOut(graph)));
    const QStringList entries = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(entries.size(), 1);
    QFile file(folder.filePath(entries.first()));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    // A flipped byte in the middle of the positions, then a cut file.
    QByteArray flipped = whole;
    // Exclusive or with 0x40 turns over one bit, so the byte differs whatever it was before.
    flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x40);
    // readAll() left the position at the end; without the seek the changed bytes would be appended
    // instead of replacing the old ones.
    QVERIFY(file.seek(0) && file.write(flipped) == flipped.size());
    // QFile buffers writes, and the handle stays open: unflushed, the change might not be on disk
    // when the cache reads the entry.
    file.flush();
    QVERIFY(!cache.get(place, Key(graph)));
    QVERIFY(file.resize(whole.size() - 9));
    file.flush();
    QVERIFY(!cache.get(place, Key(graph)));
    // Laid out again, the entry is whole once more.
    QVERIFY(cache.put(place, Key(graph), LaidOut(graph)));
    QVERIFY(cache.get(place, Key(graph)));
}

void LayoutCacheTest::everyCutOfTheBytesIsRefused_data()
{
    QTest::addColumn<LayoutEngine>("engine");
    QTest::newRow("straight edges, stored by their ends") << LayoutEngine::Spread;
    QTest::newRow("Graphviz's curves") << LayoutEngine::Neato;
}

void LayoutCacheTest::everyCutOfTheBytesIsRefused()
{
    QFETCH(LayoutEngine, engine);
    // What the checksums do not see (bytes of another program's version, or
    // made under another key): Decode alone must stay within the bytes.
    GraphDrawing drawing;
    drawing.Engine = engine;
    // Three maps keep the encoding short, as the loop below decodes each shorter prefix of it.
    const GraphLayout layout = *LayOutWorldGraph(Chain(3), drawing);
    const QByteArray bytes = LayoutCache::Encode(layout);
    const std::optional<GraphLayout> decoded = LayoutCache::Decode(bytes);
    QVERIFY(decoded);
    CompareLayouts(*decoded, layout);
    for (qsizetype i = 0; i < layout.Edges.size(); ++i) {
        for (qsizetype k = 0; k < layout.Edges[i].Points.size(); ++k)
            QVERIFY(QLineF(decoded->Edges[i].Points[k], layout.Edges[i].Points[k]).length() < 0.01);
    }
    // From no bytes at all up to one byte short of the whole. The cut is printed on failure, to
    // show which field let it through.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        QVERIFY2(!LayoutCache::Decode(QByteArrayView(bytes).first(cut)), qPrintable(QString::number(cut)));
    // Trailing bytes are refused too: a layout has to use up its bytes exactly.
    QVERIFY(!LayoutCache::Decode(bytes + QByteArray(1, '\0')));
    // A node count far beyond the bytes.
    QByteArray huge = bytes;
    const quint32 many = 0x7fffffff;
    // Overwrites the node count, which lies at byte 8 + 16 = 24; if Encode puts anything else
    // before it, this offset must follow.
    std::memcpy(huge.data() + 8 + 16, &many, 4);
    QVERIFY(!LayoutCache::Decode(huge));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(LayoutCacheTest)
#include "test_layout_cache.moc"
