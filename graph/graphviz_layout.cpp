#include "graph/graphviz_layout.h"

#include "graph/spread_layout.h"

#include <QFile>
#include <QScopeGuard>

#include <graphviz/gvc.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace mapview {

namespace {

// Graphviz's parser, layouts and renderers share globals; this lock is the
// only way into it.
std::mutex& GraphvizLock()
{
    static std::mutex lock;
    return lock;
}

// Messages Graphviz reports while the lock is held, for the caller's error.
QString& Reported()
{
    static QString messages;
    return messages;
}

int CollectMessage(char* message)
{
    Reported() += QString::fromUtf8(message).trimmed() + QLatin1Char(' ');
    return 0;
}

// Taken with the lock held: one context for the process, its plugins loaded
// once.
GVC_t* Context()
{
    static GVC_t* const context = [] {
        agseterr(AGERR); // warnings about fonts and overlaps are not failures
        agseterrf(CollectMessage);
        return gvContext();
    }();
    return context;
}

class Session {
public:
    Session() : hold_(GraphvizLock())
    {
        context_ = Context();
        Reported().clear();
    }
    GVC_t* context() const { return context_; }
    void fail(QString* error, const QString& what) const
    {
        if (error)
            *error = (what + QStringLiteral(": ") + Reported()).trimmed();
    }

private:
    std::lock_guard<std::mutex> hold_;
    GVC_t* context_ = nullptr;
};

// The bitmap's resolution, Graphviz's own default, and the drawing's largest
// side in inches, with room in the bound for the pad of 4 points around it
// and Graphviz's rounding.
constexpr int kBitmapDpi = 96;
constexpr double kBitmapInches = (kMostGraphPixels - 32) / double(kBitmapDpi);

const char* EngineName(LayoutEngine engine)
{
    switch (engine) {
    case LayoutEngine::Sfdp:
        return "sfdp";
    case LayoutEngine::Spread:
        return "twopi";
    case LayoutEngine::Neato:
        break;
    }
    return "neato";
}

// Graphviz reads \N, \G, \n and the like in labels and tooltips, and turns
// entities such as &amp; or &#10; into the characters they name in every
// output: a game text is shown as it is, with its own line breaks kept as
// breaks.
QByteArray EscapedText(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('\r'), QString());
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return escaped.toUtf8();
}

// A line of a label at fontsize 10, with room to spare.
constexpr int kLabelLinePoints = 14;

char* Text(const char* text)
{
    return const_cast<char*>(text);
}

char* Text(QByteArray& bytes)
{
    return bytes.data();
}

std::optional<MapNumber> RootOf(const WorldGraph& graph, const GraphDrawing& drawing)
{
    if (drawing.Highlighted && graph.contains(*drawing.Highlighted))
        return drawing.Highlighted;
    if (graph.Nodes.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    for (qsizetype i = 1; i < graph.Nodes.size(); ++i) {
        if (graph.edgesAt(int(i)).size() > graph.edgesAt(int(best)).size())
            best = i;
    }
    return graph.Nodes[best].Map;
}

// A world graph as a Graphviz graph, laid out, closed on destruction.
class LaidOutGraph {
public:
    LaidOutGraph(const Session& session, const WorldGraph& graph, const GraphDrawing& drawing,
                 bool boundedBitmap = false)
        : context_(session.context())
    {
        graph_ = agopen(Text("world"), Agdirected, nullptr);
        agattr(graph_, AGRAPH, Text("outputorder"), Text("edgesfirst"));
        if (boundedBitmap) {
            // Graphviz reads both when it lays the graph out. Unbounded, a
            // world of hundreds of maps asks the bitmap renderer for a
            // picture of gigapixels; a drawing larger than the size is
            // scaled down to fit, a smaller one left as it is.
            QByteArray dpi = QByteArray::number(kBitmapDpi);
            QByteArray size =
                QByteArray::number(kBitmapInches, 'f', 2) + ',' + QByteArray::number(kBitmapInches, 'f', 2);
            agattr(graph_, AGRAPH, Text("dpi"), Text(dpi));
            agattr(graph_, AGRAPH, Text("size"), Text(size));
        }
        // Boxes apart, so that a label is never hidden under another: neato's
        // positions scaled up (removing overlaps by moving boxes took 0.2 s
        // more on a neighbourhood of 500 maps), sfdp's moved apart. neato
        // stops earlier than by default: its last hundred iterations of 130
        // moved the boxes of such a neighbourhood little and cost 0.4 s.
        const bool sfdp = drawing.Engine == LayoutEngine::Sfdp;
        spread_ = drawing.Engine == LayoutEngine::Spread;
        // Spread: places only. The grid removes overlaps, and edges are drawn
        // straight between the moved boxes (no "splines": Graphviz routes
        // none).
        agattr(graph_, AGRAPH, Text("overlap"), Text(spread_ ? "true" : sfdp ? "prism" : "scale"));
        if (spread_) {
            agattr(graph_, AGRAPH, Text("splines"), Text(""));
            // The rings' centre: the highlighted map, else the map with the
            // most edges. Named, so that twopi need not look for one.
            if (std::optional<MapNumber> root = RootOf(graph, drawing)) {
                QByteArray name = QByteArray::number(*root);
                agattr(graph_, AGRAPH, Text("root"), Text(name));
            }
        }
        if (drawing.Engine == LayoutEngine::Neato)
            agattr(graph_, AGRAPH, Text("epsilon"), Text("0.01"));
        agattr(graph_, AGNODE, Text("shape"), Text("box"));
        agattr(graph_, AGNODE, Text("fontsize"), Text("10"));
        Agsym_t* label = agattr(graph_, AGNODE, Text("label"), Text(""));
        Agsym_t* style = agattr(graph_, AGNODE, Text("style"), Text(""));
        Agsym_t* nodeTip = drawing.NodeTooltip ? agattr(graph_, AGNODE, Text("tooltip"), Text("")) : nullptr;
        Agsym_t* spreadWidth = nullptr;
        Agsym_t* spreadHeight = nullptr;
        if (!drawing.NodeSize.isEmpty()) {
            QByteArray width = QByteArray::number(drawing.NodeSize.width() / 72, 'g', 6);
            QByteArray height = QByteArray::number(drawing.NodeSize.height() / 72, 'g', 6);
            agattr(graph_, AGNODE, Text("fixedsize"), Text("true"));
            agattr(graph_, AGNODE, Text("width"), Text(width));
            agattr(graph_, AGNODE, Text("height"), Text(height));
        } else if (spread_) {
            // Sized from the labels' characters, which are then left out:
            // a font engine measuring ten thousand labels is most of the
            // time a large layout would take.
            agattr(graph_, AGNODE, Text("fixedsize"), Text("true"));
            spreadWidth = agattr(graph_, AGNODE, Text("width"), Text("0.75"));
            spreadHeight = agattr(graph_, AGNODE, Text("height"), Text("0.5"));
        }
        Agsym_t* image = nullptr;
        Agsym_t* imagePos = nullptr;
        Agsym_t* labelLoc = nullptr;
        Agsym_t* minHeight = nullptr;
        if (drawing.Picture) {
            image = agattr(graph_, AGNODE, Text("image"), Text(""));
            imagePos = agattr(graph_, AGNODE, Text("imagepos"), Text("mc"));
            labelLoc = agattr(graph_, AGNODE, Text("labelloc"), Text("c"));
            minHeight = drawing.NodeSize.isEmpty() ? agattr(graph_, AGNODE, Text("height"), Text("0.5")) : nullptr;
        }
        Agsym_t* dir = agattr(graph_, AGEDGE, Text("dir"), Text("forward"));
        Agsym_t* edgeStyle = agattr(graph_, AGEDGE, Text("style"), Text(""));
        Agsym_t* edgeTip = drawing.EdgeTooltip ? agattr(graph_, AGEDGE, Text("tooltip"), Text("")) : nullptr;

        nodes_.reserve(size_t(graph.Nodes.size()));
        for (const WorldGraphNode& node : graph.Nodes) {
            QByteArray name = QByteArray::number(node.Map);
            Agnode_t* n = agnode(graph_, Text(name), 1);
            QByteArray text = spread_ ? QByteArray() : EscapedText(node.Label);
            agxset(n, label, Text(text));
            if (spreadWidth) {
                const QSizeF box = LabelBox(node.Label);
                QByteArray width = QByteArray::number(box.width() / 72, 'g', 6);
                QByteArray height = QByteArray::number(box.height() / 72, 'g', 6);
                agxset(n, spreadWidth, Text(width));
                agxset(n, spreadHeight, Text(height));
            }
            const bool bold = drawing.Highlighted == node.Map;
            if (!node.HasPicture || bold) {
                QByteArray styles =
                    QByteArray(node.HasPicture ? "" : "dashed") + (bold ? (node.HasPicture ? "bold" : ",bold") : "");
                agxset(n, style, Text(styles));
            }
            if (nodeTip) {
                QByteArray tip = EscapedText(drawing.NodeTooltip(node));
                agxset(n, nodeTip, Text(tip));
            }
            if (const std::optional<NodePicture> picture = image ? drawing.Picture(node) : std::nullopt) {
                // The picture at the top and the label at the bottom of a
                // box tall enough for both, so that neither covers the other.
                QByteArray path = QFile::encodeName(picture->Path);
                agxset(n, image, Text(path));
                agxset(n, imagePos, Text("tc"));
                agxset(n, labelLoc, Text("b"));
                if (minHeight) {
                    const int lines = int(node.Label.count(QLatin1Char('\n'))) + 1;
                    QByteArray height =
                        QByteArray::number((picture->Size.height() * 72.0 / kBitmapDpi + lines * kLabelLinePoints + 8) /
                                               72,
                                           'g', 6);
                    agxset(n, minHeight, Text(height));
                }
            }
            nodes_.push_back(n);
        }
        edges_.reserve(size_t(graph.Edges.size()));
        for (const WorldGraphEdge& edge : graph.Edges) {
            Agnode_t* a = nodes_[size_t(graph.nodeIndex(edge.A))];
            Agnode_t* b = nodes_[size_t(graph.nodeIndex(edge.B))];
            Agedge_t* e = agedge(graph_, a, b, nullptr, 1);
            if (edge.BothWays)
                agxset(e, dir, Text("both"));
            if (edge.Dashed)
                agxset(e, edgeStyle, Text("dashed"));
            if (edgeTip) {
                QByteArray tip = EscapedText(drawing.EdgeTooltip(edge));
                agxset(e, edgeTip, Text(tip));
            }
            edges_.push_back(e);
        }
        laidOut_ = gvLayout(context_, graph_, EngineName(drawing.Engine)) == 0;
    }
    ~LaidOutGraph()
    {
        if (laidOut_)
            gvFreeLayout(context_, graph_);
        agclose(graph_);
    }
    LaidOutGraph(const LaidOutGraph&) = delete;
    LaidOutGraph& operator=(const LaidOutGraph&) = delete;

    bool laidOut() const { return laidOut_; }
    Agraph_t* graph() const { return graph_; }

    // The positions as a view takes them. A Spread layout is moved to its
    // grid here, in Graphviz's graph too, so that DOT written after holds
    // the grid's places.
    GraphLayout finish(const WorldGraph& graph)
    {
        GraphLayout layout = positions(graph);
        if (!spread_)
            return layout;
        SpreadOnGrid(layout);
        DrawStraightEdges(layout, graph);
        const qreal top = layout.Bounds.bottom();
        for (size_t i = 0; i < nodes_.size(); ++i) {
            const QPointF centre = layout.Nodes[qsizetype(i)].Centre;
            ND_coord(nodes_[i]) = pointf{centre.x(), top - centre.y()};
        }
        GD_bb(graph_) = boxf{{layout.Bounds.left(), 0}, {layout.Bounds.right(), layout.Bounds.height()}};
        return layout;
    }

    GraphLayout positions(const WorldGraph& graph) const
    {
        GraphLayout layout;
        const boxf box = GD_bb(graph_);
        const qreal top = box.UR.y;
        const auto point = [top](pointf p) { return QPointF(p.x, top - p.y); };
        layout.Bounds = QRectF(box.LL.x, 0, box.UR.x - box.LL.x, box.UR.y - box.LL.y);
        layout.Nodes.reserve(graph.Nodes.size());
        for (size_t i = 0; i < nodes_.size(); ++i) {
            Agnode_t* n = nodes_[i];
            layout.Nodes.append(
                {graph.Nodes[qsizetype(i)].Map, point(ND_coord(n)), QSizeF(ND_width(n) * 72, ND_height(n) * 72)});
        }
        layout.Edges.reserve(graph.Edges.size());
        for (size_t i = 0; i < edges_.size(); ++i) {
            const WorldGraphEdge& edge = graph.Edges[qsizetype(i)];
            GraphLayout::Edge drawn{edge.A, edge.B, {}, {}, {}};
            if (const splines* curves = ED_spl(edges_[i])) {
                for (int c = 0; c < curves->size; ++c) {
                    const bezier& curve = curves->list[c];
                    for (int k = drawn.Points.isEmpty() ? 0 : 1; k < curve.size; ++k)
                        drawn.Points.append(point(curve.list[k]));
                    if (curve.sflag && !drawn.ArrowAtA)
                        drawn.ArrowAtA = point(curve.sp);
                    if (curve.eflag)
                        drawn.ArrowAtB = point(curve.ep);
                }
            }
            if (drawn.Points.isEmpty()) {
                // No curve routed: a straight line between the centres.
                const QPointF a = point(ND_coord(nodes_[size_t(graph.nodeIndex(edge.A))]));
                const QPointF b = point(ND_coord(nodes_[size_t(graph.nodeIndex(edge.B))]));
                drawn.Points = {a, a, b, b};
            }
            layout.Edges.append(std::move(drawn));
        }
        layout.index();
        return layout;
    }

private:
    GVC_t* context_;
    Agraph_t* graph_ = nullptr;
    bool spread_ = false;
    std::vector<Agnode_t*> nodes_;
    std::vector<Agedge_t*> edges_;
    bool laidOut_ = false;
};

// Farther than any layout Graphviz makes of a world goes, in points. The
// text read back may come from elsewhere: beyond this (or not a number at
// all: "nan", "inf") a position would make the hit tables' grids enormous.
constexpr double kFarthest = 1e8;

bool Sane(double value)
{
    return std::isfinite(value) && std::abs(value) <= kFarthest;
}

std::optional<QPointF> PointFrom(QByteArrayView text)
{
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return std::nullopt;
    bool xOk = false;
    bool yOk = false;
    QByteArray y = text.sliced(comma + 1).toByteArray();
    if (y.endsWith('!'))
        y.chop(1);
    const double px = text.first(comma).toByteArray().toDouble(&xOk);
    const double py = y.toDouble(&yOk);
    if (!xOk || !yOk || !Sane(px) || !Sane(py))
        return std::nullopt;
    return QPointF(px, py);
}

// Graphviz's SVG names each picture by its path: each such reference becomes
// a data URL of the file's bytes.
bool EmbedPictures(QByteArray& svg, const WorldGraph& graph, const GraphDrawing& drawing)
{
    for (const WorldGraphNode& node : graph.Nodes) {
        const std::optional<NodePicture> picture = drawing.Picture(node);
        if (!picture)
            continue;
        QFile file(picture->Path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = "xlink:href=\"data:image/png;base64," + file.readAll().toBase64() + '"';
        // Escaped or not, depending on Graphviz's version.
        svg.replace("xlink:href=\"" + picture->Path.toHtmlEscaped().toUtf8() + '"', data);
        svg.replace("xlink:href=\"" + QFile::encodeName(picture->Path) + '"', data);
    }
    return true;
}

} // namespace

LayoutEngine EngineFor(const WorldGraph& graph)
{
    return graph.Nodes.size() <= kNeatoMostNodes ? LayoutEngine::Neato : LayoutEngine::Spread;
}

QByteArray LayoutSettings(const GraphDrawing& drawing)
{
    // Bumped whenever the layout code places nodes differently.
    constexpr int kLayoutCodeVersion = 1;
    return QByteArray("v") + QByteArray::number(kLayoutCodeVersion) + ' ' + EngineName(drawing.Engine) + ' ' +
        QByteArray::number(drawing.NodeSize.width()) + 'x' + QByteArray::number(drawing.NodeSize.height()) + ' ' +
        QByteArray::number(kSpreadGap) + ' ' + QByteArray::number(kSpreadCellsPerNode) + ' ' +
        QByteArray::number(LabelBox(QStringLiteral("ЖЖЖЖ")).width());
}

std::optional<GraphLayout> LayOutWorldGraph(const WorldGraph& graph, const GraphDrawing& drawing, QString* error)
{
    const Session session;
    LaidOutGraph laidOut(session, graph, drawing);
    if (!laidOut.laidOut()) {
        session.fail(error, QStringLiteral("the graph could not be laid out"));
        return std::nullopt;
    }
    return laidOut.finish(graph);
}

std::optional<QByteArray> RenderWorldGraph(const WorldGraph& graph, const GraphDrawing& drawing, GraphFormat format,
                                           QString* error)
{
    const Session session;
    // A drawing shows Graphviz's own edges, which Spread does not route.
    GraphDrawing settings = drawing;
    if (format != GraphFormat::Dot && settings.Engine == LayoutEngine::Spread)
        settings.Engine = LayoutEngine::Sfdp;
    LaidOutGraph laidOut(session, graph, settings, format == GraphFormat::Png);
    if (!laidOut.laidOut()) {
        session.fail(error, QStringLiteral("the graph could not be laid out"));
        return std::nullopt;
    }
    laidOut.finish(graph);
    const char* name = format == GraphFormat::Svg ? "svg" : format == GraphFormat::Png ? "png" : "dot";
    char* bytes = nullptr;
    unsigned int length = 0;
    if (gvRenderData(session.context(), laidOut.graph(), name, &bytes, &length) != 0 || !bytes) {
        session.fail(error, QStringLiteral("Graphviz could not write %1").arg(QLatin1String(name)));
        if (bytes)
            gvFreeRenderData(bytes);
        return std::nullopt;
    }
    QByteArray result(bytes, qsizetype(length));
    gvFreeRenderData(bytes);
    if (format == GraphFormat::Svg && drawing.Picture && !EmbedPictures(result, graph, drawing)) {
        if (error)
            *error = QStringLiteral("a node's picture could not be read");
        return std::nullopt;
    }
    return result;
}

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether line, as Graphviz writes DOT, starts an edge statement: a map
// number, " -> " and another.
bool StartsEdge(QByteArrayView line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == '\t' || line[i] == ' '))
        ++i;
    if (i < line.size() && line[i] == '-')
        ++i;
    const qsizetype digits = i;
    while (i < line.size() && IsDigit(line[i]))
        ++i;
    return i > digits && line.sliced(i).startsWith(" -> ");
}

// dot without its edge statements. Graphviz ends each statement with ';' at
// the end of a line, its attributes perhaps wrapped over several lines;
// Spread's DOT has no text that could hold one.
QByteArray WithoutEdges(const QByteArray& dot)
{
    QByteArray kept;
    kept.reserve(dot.size() / 4);
    bool inEdge = false;
    for (qsizetype start = 0; start < dot.size();) {
        qsizetype end = dot.indexOf('\n', start);
        if (end < 0)
            end = dot.size();
        const QByteArrayView line(dot.constData() + start, end - start);
        if (!inEdge && StartsEdge(line))
            inEdge = true;
        if (inEdge) {
            QByteArrayView trimmed = line.trimmed();
            if (trimmed.endsWith(';'))
                inEdge = false;
        } else {
            kept.append(line.data(), line.size());
            kept.append('\n');
        }
        start = end + 1;
    }
    return kept;
}

} // namespace

std::optional<GraphLayout> ReadLaidOutDotNodes(const QByteArray& dot, QString* error)
{
    return ReadLaidOutDot(WithoutEdges(dot), error);
}

std::optional<GraphLayout> ReadLaidOutDot(const QByteArray& dot, QString* error)
{
    const Session session;
    const auto fail = [&](const QString& what) {
        session.fail(error, what);
        return std::nullopt;
    };
    // The parser reads up to a NUL; bytes after one are not part of the graph.
    Agraph_t* graph = agmemread(dot.constData());
    if (!graph)
        return fail(QStringLiteral("not a DOT graph"));
    const auto close = qScopeGuard([graph] { agclose(graph); });

    const QByteArray bb(agget(graph, Text("bb")));
    const QList<QByteArray> corners = bb.split(',');
    bool ok = corners.size() == 4;
    double box[4] = {};
    for (int i = 0; ok && i < 4; ++i) {
        box[i] = corners[i].toDouble(&ok);
        ok = ok && Sane(box[i]);
    }
    if (!ok)
        return fail(QStringLiteral("the graph has no bounding box"));
    const qreal top = box[3];
    const auto flip = [top](QPointF p) { return QPointF(p.x(), top - p.y()); };

    GraphLayout layout;
    layout.Bounds = QRectF(box[0], 0, box[2] - box[0], box[3] - box[1]);
    for (Agnode_t* n = agfstnode(graph); n; n = agnxtnode(graph, n)) {
        const std::optional<MapNumber> map = MapNumberFromText(QString::fromUtf8(agnameof(n)));
        const std::optional<QPointF> centre = PointFrom(agget(n, Text("pos")));
        bool widthOk = false;
        bool heightOk = false;
        const double width = QByteArray(agget(n, Text("width"))).toDouble(&widthOk);
        const double height = QByteArray(agget(n, Text("height"))).toDouble(&heightOk);
        if (!map || !centre || !widthOk || !heightOk || !Sane(width * 72) || !Sane(height * 72) || width < 0 ||
            height < 0)
            return fail(QStringLiteral("node '%1' has no map number or position").arg(QString::fromUtf8(agnameof(n))));
        layout.Nodes.append({*map, flip(*centre), QSizeF(width * 72, height * 72)});
    }
    std::sort(layout.Nodes.begin(), layout.Nodes.end(),
              [](const GraphLayout::Node& x, const GraphLayout::Node& y) { return x.Map < y.Map; });
    // "1" and "01" are two nodes to the parser and one map to us.
    const auto twice =
        std::adjacent_find(layout.Nodes.cbegin(), layout.Nodes.cend(),
                           [](const GraphLayout::Node& x, const GraphLayout::Node& y) { return x.Map == y.Map; });
    if (twice != layout.Nodes.cend())
        return fail(QStringLiteral("map %1 has two nodes").arg(twice->Map));

    for (Agnode_t* n = agfstnode(graph); n; n = agnxtnode(graph, n)) {
        for (Agedge_t* e = agfstout(graph, n); e; e = agnxtout(graph, e)) {
            GraphLayout::Edge edge;
            edge.A = *MapNumberFromText(QString::fromUtf8(agnameof(agtail(e))));
            edge.B = *MapNumberFromText(QString::fromUtf8(agnameof(aghead(e))));
            // "e,x,y s,x,y x,y x,y ..." per curve, curves separated by ';'.
            const QByteArray pos(agget(e, Text("pos")));
            for (const QByteArray& token : pos.simplified().replace(';', ' ').split(' ')) {
                if (token.isEmpty())
                    continue;
                const bool end = token.startsWith("e,");
                const bool start = token.startsWith("s,");
                const std::optional<QPointF> point = PointFrom(end || start ? token.sliced(2) : token);
                if (!point)
                    return fail(QStringLiteral("an edge position cannot be read"));
                if (end)
                    edge.ArrowAtB = flip(*point);
                else if (start)
                    edge.ArrowAtA = flip(*point);
                else
                    edge.Points.append(flip(*point));
            }
            if (edge.Points.isEmpty()) {
                const QPointF a = layout.Nodes[layout.nodeIndex(edge.A)].Centre;
                const QPointF b = layout.Nodes[layout.nodeIndex(edge.B)].Centre;
                edge.Points = {a, a, b, b};
            }
            layout.Edges.append(std::move(edge));
        }
    }
    std::sort(layout.Edges.begin(), layout.Edges.end(), [](const GraphLayout::Edge& x, const GraphLayout::Edge& y) {
        return std::pair(x.A, x.B) < std::pair(y.A, y.B);
    });
    layout.index();
    return layout;
}

} // namespace mapview
