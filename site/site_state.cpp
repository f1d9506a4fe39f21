#include "site/site_state.h"

#include "data/regular_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QIODevice>

namespace mapview {

namespace {

constexpr qint64 kHashChunk = qint64(1) << 20;

// The state's layout; another reads as no state at all.
const QByteArray kStateMagic = QByteArrayLiteral("mapviewer site state");
constexpr qint32 kStateLayout = 1;

QDataStream& operator<<(QDataStream& out, const SourceStamp& stamp)
{
    return out << qint64(stamp.Size) << qint64(stamp.ModifiedNs) << stamp.Hash;
}

QDataStream& operator>>(QDataStream& in, SourceStamp& stamp)
{
    qint64 size = 0, time = 0;
    in >> size >> time >> stamp.Hash;
    stamp.Size = size;
    stamp.ModifiedNs = time;
    return in;
}

// A stamp as the JSON state kept it: "size:time:hash".
SourceStamp StampFromJson(const QJsonValue& value)
{
    const QStringList parts = value.toString().split(QLatin1Char(':'));
    SourceStamp stamp;
    if (parts.size() != 3)
        return stamp;
    bool sizeOk = false, timeOk = false;
    stamp.Size = parts[0].toLongLong(&sizeOk);
    stamp.ModifiedNs = parts[1].toLongLong(&timeOk);
    stamp.Hash = parts[2].toLatin1();
    if (!sizeOk || !timeOk)
        return {};
    return stamp;
}

} // namespace

QString SiteWriterName()
{
    // Tiles 256 pixels, blocks of 8 x 8, levels below a block from 2 x 2 means.
    return QStringLiteral("mapviewer site 2");
}

SourceStamp StampSource(const QString& path, const SourceStamp* previous, std::atomic<int>* reads,
                        const FileStamp* known)
{
    const FileStamp now = known ? *known : StampOfFile(path);
    SourceStamp stamp;
    if (!now.isFile())
        return stamp;
    stamp.Size = now.Size;
    stamp.ModifiedNs = now.ModifiedNs;
    if (previous && previous->Size == now.Size && previous->ModifiedNs == now.ModifiedNs && !previous->Hash.isEmpty()) {
        stamp.Hash = previous->Hash;
        return stamp;
    }
    if (reads)
        ++*reads;
    RegularFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray chunk(kHashChunk, Qt::Uninitialized);
    qint64 offset = 0;
    while (file.isOpen()) {
        const qint64 got = file.readAt(offset, chunk.data(), kHashChunk);
        if (got <= 0)
            break;
        hash.addData(QByteArrayView(chunk.constData(), got));
        offset += got;
    }
    // Size as read, so that a file that changes while it is read differs
    // from what it becomes.
    stamp.Size = offset;
    stamp.Hash = hash.result().toHex();
    return stamp;
}

QByteArray SiteMapState::renderKey() const
{
    QByteArray key;
    for (MapFile file : {MapFile::Picture, MapFile::HiddenObjects, MapFile::Monsters, MapFile::Exits})
        key += Files[size_t(file)].Hash + ':';
    return key;
}

QByteArray SiteState::toBytes() const
{
    // Binary, for speed: as JSON, reading and writing the state of ten
    // thousand maps took longer than all else a run with one change does.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kStateMagic << kStateLayout << Writer;
    out << qint32(Maps.size());
    for (auto it = Maps.cbegin(); it != Maps.cend(); ++it) {
        const SiteMapState& m = it.value();
        out << qint16(it.key());
        for (const SourceStamp& stamp : m.Files)
            out << stamp;
        out << m.Picture << m.Placed << qint16(m.Land) << qint64(m.X) << qint64(m.Y) << qint32(m.Width)
            << qint32(m.Height) << qint32(m.Order);
    }
    out << qint32(Lands.size());
    for (auto it = Lands.cbegin(); it != Lands.cend(); ++it)
        out << qint16(it.key()) << qint64(it->Width) << qint64(it->Height) << qint32(it->MaxZoom);
    out << qint32(ItemPictures.size());
    for (auto it = ItemPictures.cbegin(); it != ItemPictures.cend(); ++it)
        out << qint32(it.key()) << it.value();
    out << qint32(ItemOutputs.size());
    for (auto it = ItemOutputs.cbegin(); it != ItemOutputs.cend(); ++it)
        out << qint32(it.key()) << qint32(it.value());
    out << qint32(Outputs.size());
    for (auto it = Outputs.cbegin(); it != Outputs.cend(); ++it)
        out << it.key() << it.value();
    return bytes;
}

SiteState SiteState::fromBytes(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray magic;
    qint32 layout = 0;
    SiteState state;
    in >> magic >> layout >> state.Writer;
    // Counts are checked against what is left: a damaged count must not
    // make a loop of billions over nothing.
    const auto count = [&](qint64 leastBytes) {
        qint32 n = -1;
        in >> n;
        return in.status() == QDataStream::Ok && n >= 0 && n <= (bytes.size() - in.device()->pos()) / leastBytes ? n
                                                                                                                 : -1;
    };
    if (in.status() != QDataStream::Ok || magic != kStateMagic || layout != kStateLayout)
        return {};
    const qint32 maps = count(2 + 5 * 20 + 2 + 2 + 16 + 12);
    for (qint32 i = 0; i < maps; ++i) {
        qint16 n = 0, land = 0;
        qint64 x = 0, y = 0;
        qint32 width = 0, height = 0, order = 0;
        SiteMapState m;
        in >> n;
        for (SourceStamp& stamp : m.Files)
            in >> stamp;
        in >> m.Picture >> m.Placed >> land >> x >> y >> width >> height >> order;
        m.Land = land;
        m.X = x;
        m.Y = y;
        m.Width = width;
        m.Height = height;
        m.Order = order;
        state.Maps.insert(n, m);
    }
    const qint32 lands = maps < 0 ? -1 : count(2 + 8 + 8 + 4);
    for (qint32 i = 0; i < lands; ++i) {
        qint16 n = 0;
        qint64 width = 0, height = 0;
        qint32 zoom = 0;
        in >> n >> width >> height >> zoom;
        state.Lands.insert(n, {width, height, zoom});
    }
    const qint32 pictures = lands < 0 ? -1 : count(4 + 20);
    for (qint32 i = 0; i < pictures; ++i) {
        qint32 n = 0;
        SourceStamp stamp;
        in >> n >> stamp;
        state.ItemPictures.insert(n, stamp);
    }
    const qint32 items = pictures < 0 ? -1 : count(8);
    for (qint32 i = 0; i < items; ++i) {
        qint32 item = 0, picture = 0;
        in >> item >> picture;
        state.ItemOutputs.insert(item, picture);
    }
    const qint32 outputs = items < 0 ? -1 : count(8);
    for (qint32 i = 0; i < outputs; ++i) {
        QString path;
        QByteArray key;
        in >> path >> key;
        state.Outputs.insert(path, key);
    }
    // Nothing kept of a state that does not read to its end as written.
    if (outputs < 0 || in.status() != QDataStream::Ok || !in.atEnd())
        return {};
    return state;
}

SiteState SiteState::fromOldJson(const QByteArray& json)
{
    SiteState state;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    state.Writer = root.value(QStringLiteral("writer")).toString();
    const QJsonObject maps = root.value(QStringLiteral("maps")).toObject();
    for (auto it = maps.constBegin(); it != maps.constEnd(); ++it) {
        const std::optional<MapNumber> n = MapNumberFromText(it.key());
        if (!n)
            continue;
        const QJsonObject map = it.value().toObject();
        SiteMapState m;
        const QJsonArray files = map.value(QStringLiteral("files")).toArray();
        for (qsizetype i = 0; i < files.size() && i < qsizetype(m.Files.size()); ++i)
            m.Files[size_t(i)] = StampFromJson(files[i]);
        m.Picture = map.value(QStringLiteral("picture")).toInt() == 1;
        const QJsonArray place = map.value(QStringLiteral("place")).toArray();
        if (place.size() == 6) {
            m.Placed = true;
            m.Land = MapNumber(place[0].toInt());
            m.X = place[1].toInteger();
            m.Y = place[2].toInteger();
            m.Width = place[3].toInt();
            m.Height = place[4].toInt();
            m.Order = place[5].toInt();
        }
        state.Maps.insert(*n, m);
    }
    const QJsonObject lands = root.value(QStringLiteral("lands")).toObject();
    for (auto it = lands.constBegin(); it != lands.constEnd(); ++it) {
        const std::optional<MapNumber> n = MapNumberFromText(it.key());
        const QJsonArray a = it.value().toArray();
        if (!n || a.size() != 3)
            continue;
        state.Lands.insert(*n, {a[0].toInteger(), a[1].toInteger(), a[2].toInt()});
    }
    const QJsonObject sources = root.value(QStringLiteral("itemPictures")).toObject();
    for (auto it = sources.constBegin(); it != sources.constEnd(); ++it) {
        if (const std::optional<int> n = WholeNumberFromText(it.key()))
            state.ItemPictures.insert(*n, StampFromJson(it.value()));
    }
    const QJsonObject items = root.value(QStringLiteral("items")).toObject();
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        if (const std::optional<int> n = WholeNumberFromText(it.key()))
            state.ItemOutputs.insert(*n, it.value().toInt());
    }
    const QJsonObject outputs = root.value(QStringLiteral("outputs")).toObject();
    for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it)
        state.Outputs.insert(it.key(), it.value().toString().toLatin1());
    return state;
}

} // namespace mapview
