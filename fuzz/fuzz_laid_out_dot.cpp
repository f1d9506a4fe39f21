#include "fuzz/fuzz_check.h"
#include "graph/graphviz_layout.h"

#include <cmath>

using namespace mapview;

namespace {

bool Finite(QPointF p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

} // namespace

// What the whole-world layout child prints is read back by the viewer: a
// child that is not ours (a stale or replaced program), or one cut short,
// prints anything.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray dot(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<GraphLayout> layout = ReadLaidOutDot(dot, &error);
    FUZZ_CHECK(layout.has_value() == error.isEmpty());
    if (!layout)
        return 0;
    for (qsizetype i = 0; i < layout->Nodes.size(); ++i) {
        const GraphLayout::Node& node = layout->Nodes[i];
        FUZZ_CHECK(Finite(node.Centre) && std::isfinite(node.Size.width()) && std::isfinite(node.Size.height()));
        FUZZ_CHECK(i == 0 || layout->Nodes[i - 1].Map < node.Map);
    }
    for (const GraphLayout::Edge& edge : layout->Edges) {
        FUZZ_CHECK(layout->nodeIndex(edge.A) >= 0 && layout->nodeIndex(edge.B) >= 0);
        for (QPointF p : edge.Points)
            FUZZ_CHECK(Finite(p));
    }
    // The hit tables the view asks on every pointer move.
    const QPointF middle = layout->Bounds.center();
    const int node = layout->nodeAt(middle);
    FUZZ_CHECK(node >= -1 && node < layout->Nodes.size());
    const int edge = layout->edgeAt(middle, 4);
    FUZZ_CHECK(edge >= -1 && edge < layout->Edges.size());
    return 0;
}
