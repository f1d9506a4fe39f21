#include "graph/layout_cache.h"

#include <QCryptographicHash>
#include <QStandardPaths>

#include <cmath>
#include <cstring>
#include <vector>

namespace mapview {

namespace {

constexpr char kLayoutMagic[4] = {'M', 'V', 'L', 'Y'};
constexpr quint32 kLayoutVersion = 2;
// Edge flags: arrowheads at A and at B, and a straight edge stored by its
// two ends (a hundred thousand of them in a whole world: a third less to
// read than four points each).
constexpr quint8 kArrowAtA = 1;
constexpr quint8 kArrowAtB = 2;
constexpr quint8 kStraight = 4;

bool IsStoredStraight(const QList<QPointF>& points)
{
    return points.size() == 4 && points[0] == points[1] && points[2] == points[3];
}
constexpr QByteArrayView kLayoutKind("layout");
constexpr int kKeyBytes = 32;
// Farther than any layout goes, in points: a position beyond, or not a
// number, reads as damage.
constexpr float kFarthestPoint = 1e8f;

void Append(QByteArray& out, const void* data, size_t bytes)
{
    out.append(static_cast<const char*>(data), qsizetype(bytes));
}

void PutU32(QByteArray& out, quint32 value)
{
    Append(out, &value, sizeof value);
}

void PutPoint(QByteArray& out, QPointF point)
{
    const float xy[2] = {float(point.x()), float(point.y())};
    Append(out, xy, sizeof xy);
}

// Fields read in turn, failing for good at the first that reaches past the
// end or is not a sane number.
class LayoutReader {
public:
    explicit LayoutReader(QByteArrayView bytes) : bytes_(bytes) { }
    bool ok() const { return ok_; }
    bool atEnd() const { return position_ == bytes_.size(); }

    quint32 u32() { return take<quint32>(); }
    qint32 i32() { return take<qint32>(); }
    quint8 u8() { return take<quint8>(); }
    qreal coordinate()
    {
        const float value = take<float>();
        if (!std::isfinite(value) || std::abs(value) > kFarthestPoint)
            ok_ = false;
        return ok_ ? qreal(value) : 0;
    }
    QPointF point()
    {
        const qreal x = coordinate();
        return {x, coordinate()};
    }
    // A count of items of at least itemBytes each that the rest can hold.
    quint32 count(qsizetype itemBytes)
    {
        const quint32 n = u32();
        if (ok_ && qsizetype(n) > (bytes_.size() - position_) / itemBytes)
            ok_ = false;
        return ok_ ? n : 0;
    }

private:
    template <typename T>
    T take()
    {
        T value{};
        if (!ok_ || bytes_.size() - position_ < qsizetype(sizeof value)) {
            ok_ = false;
            return value;
        }
        std::memcpy(&value, bytes_.data() + position_, sizeof value);
        position_ += qsizetype(sizeof value);
        return value;
    }

    QByteArrayView bytes_;
    qsizetype position_ = 0;
    bool ok_ = true;
};

DiskCacheKey EntryKey(const QString& place, const QByteArray& key)
{
    // The place names the entry, so a world laid out again replaces its
    // old layout; the graph's hash is the stamp it must match.
    DiskCacheKey entry{place, {}, kLayoutKind.toByteArray()};
    entry.Stamp.Size = 0;
    if (key.size() >= 16) {
        std::memcpy(&entry.Stamp.ModifiedNs, key.constData(), 8);
        std::memcpy(&entry.Stamp.Inode, key.constData() + 8, 8);
    }
    return entry;
}

} // namespace

LayoutCache::LayoutCache(std::shared_ptr<DiskCache> store) : store_(std::move(store)) { }

QString LayoutCache::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/mapviewer/layouts";
}

QByteArray LayoutCache::Key(const WorldGraph& graph, QByteArrayView settings)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray bytes;
    PutU32(bytes, quint32(settings.size()));
    bytes.append(settings);
    PutU32(bytes, quint32(graph.Nodes.size()));
    for (const WorldGraphNode& node : graph.Nodes) {
        const QByteArray label = node.Label.toUtf8();
        PutU32(bytes, quint32(node.Map));
        PutU32(bytes, quint32(label.size()));
        bytes.append(label);
    }
    PutU32(bytes, quint32(graph.Edges.size()));
    for (const WorldGraphEdge& edge : graph.Edges) {
        PutU32(bytes, quint32(edge.A));
        PutU32(bytes, quint32(edge.B));
        bytes.append(char((edge.BothWays ? 1 : 0) | (edge.Dashed ? 2 : 0)));
        if (bytes.size() > (1 << 16)) {
            hash.addData(bytes);
            bytes.clear();
        }
    }
    hash.addData(bytes);
    return hash.result();
}

QByteArray LayoutCache::Encode(const GraphLayout& layout)
{
    QByteArray out;
    out.reserve(64 + layout.Nodes.size() * 20 + layout.Edges.size() * 60);
    out.append(kLayoutMagic, sizeof kLayoutMagic);
    PutU32(out, kLayoutVersion);
    PutPoint(out, layout.Bounds.topLeft());
    PutPoint(out, QPointF(layout.Bounds.width(), layout.Bounds.height()));
    PutU32(out, quint32(layout.Nodes.size()));
    for (const GraphLayout::Node& node : layout.Nodes) {
        PutU32(out, quint32(node.Map));
        PutPoint(out, node.Centre);
        PutPoint(out, QPointF(node.Size.width(), node.Size.height()));
    }
    PutU32(out, quint32(layout.Edges.size()));
    for (const GraphLayout::Edge& edge : layout.Edges) {
        PutU32(out, quint32(edge.A));
        PutU32(out, quint32(edge.B));
        const bool straight = IsStoredStraight(edge.Points);
        out.append(
            char((edge.ArrowAtA ? kArrowAtA : 0) | (edge.ArrowAtB ? kArrowAtB : 0) | (straight ? kStraight : 0)));
        if (straight) {
            PutPoint(out, edge.Points.first());
            PutPoint(out, edge.Points.last());
        } else {
            PutU32(out, quint32(edge.Points.size()));
            for (const QPointF& point : edge.Points)
                PutPoint(out, point);
        }
        if (edge.ArrowAtA)
            PutPoint(out, *edge.ArrowAtA);
        if (edge.ArrowAtB)
            PutPoint(out, *edge.ArrowAtB);
    }
    return out;
}

std::optional<GraphLayout> LayoutCache::Decode(QByteArrayView bytes)
{
    if (bytes.size() < qsizetype(sizeof kLayoutMagic) || std::memcmp(bytes.data(), kLayoutMagic, sizeof kLayoutMagic))
        return std::nullopt;
    LayoutReader in(bytes.sliced(sizeof kLayoutMagic));
    if (in.u32() != kLayoutVersion)
        return std::nullopt;
    GraphLayout layout;
    const QPointF origin = in.point();
    const QPointF size = in.point();
    if (size.x() < 0 || size.y() < 0)
        return std::nullopt;
    layout.Bounds = QRectF(origin, QSizeF(size.x(), size.y()));
    const quint32 nodes = in.count(20);
    layout.Nodes.reserve(nodes);
    for (quint32 i = 0; in.ok() && i < nodes; ++i) {
        GraphLayout::Node node;
        const qint32 map = in.i32();
        node.Map = MapNumber(map);
        node.Centre = in.point();
        const QPointF nodeSize = in.point();
        // By map number, each once, as the hit tests and look-ups need.
        if (map != node.Map || nodeSize.x() < 0 || nodeSize.y() < 0 ||
            (!layout.Nodes.isEmpty() && layout.Nodes.last().Map >= node.Map))
            return std::nullopt;
        node.Size = QSizeF(nodeSize.x(), nodeSize.y());
        layout.Nodes.append(node);
    }
    // Which map numbers have nodes: one look each for the edges' ends,
    // where a search of the nodes costs a tenth of the whole read.
    std::vector<bool> isNode(size_t(1) << 16);
    for (const GraphLayout::Node& node : std::as_const(layout.Nodes))
        isNode[size_t(quint16(node.Map))] = true;
    const auto known = [&](MapNumber map) { return isNode[size_t(quint16(map))]; };
    const quint32 edges = in.count(25);
    layout.Edges.reserve(edges);
    for (quint32 i = 0; in.ok() && i < edges; ++i) {
        GraphLayout::Edge edge;
        const qint32 a = in.i32();
        const qint32 b = in.i32();
        edge.A = MapNumber(a);
        edge.B = MapNumber(b);
        if (a != edge.A || b != edge.B)
            return std::nullopt;
        const quint8 flags = in.u8();
        if (!in.ok() || flags > (kArrowAtA | kArrowAtB | kStraight) || !known(edge.A) || !known(edge.B))
            return std::nullopt;
        if (flags & kStraight) {
            const QPointF from = in.point();
            const QPointF to = in.point();
            edge.Points = {from, from, to, to};
        } else {
            const quint32 points = in.count(8);
            // A start and three points a piece.
            if (!in.ok() || points < 4 || (points - 1) % 3 != 0)
                return std::nullopt;
            edge.Points.reserve(points);
            for (quint32 k = 0; k < points; ++k)
                edge.Points.append(in.point());
        }
        if (flags & kArrowAtA)
            edge.ArrowAtA = in.point();
        if (flags & kArrowAtB)
            edge.ArrowAtB = in.point();
        layout.Edges.append(std::move(edge));
    }
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    layout.index();
    return layout;
}

std::optional<GraphLayout> LayoutCache::get(const QString& place, const QByteArray& key)
{
    if (key.size() != kKeyBytes)
        return std::nullopt;
    const std::optional<QByteArray> bytes = store_->get(EntryKey(place, key));
    // The whole key is stored with the layout: the stamp holds only half.
    if (!bytes || !bytes->startsWith(key))
        return std::nullopt;
    return Decode(QByteArrayView(*bytes).sliced(kKeyBytes));
}

bool LayoutCache::put(const QString& place, const QByteArray& key, const GraphLayout& layout)
{
    if (key.size() != kKeyBytes)
        return false;
    return store_->put(EntryKey(place, key), key + Encode(layout));
}

} // namespace mapview
