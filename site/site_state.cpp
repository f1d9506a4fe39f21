#include "site/site_state.h"

#include "data/regular_file.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mapview {

namespace {

constexpr qint64 kHashChunk = qint64(1) << 20;

QJsonValue StampJson(const SourceStamp& stamp)
{
    return QJsonArray{QString::number(stamp.Size), QString::number(stamp.ModifiedNs), QString::fromLatin1(stamp.Hash)};
}

SourceStamp StampFromJson(const QJsonValue& value)
{
    const QJsonArray a = value.toArray();
    SourceStamp stamp;
    if (a.size() != 3)
        return stamp;
    bool sizeOk = false, timeOk = false;
    stamp.Size = a[0].toString().toLongLong(&sizeOk);
    stamp.ModifiedNs = a[1].toString().toLongLong(&timeOk);
    stamp.Hash = a[2].toString().toLatin1();
    if (!sizeOk || !timeOk)
        return {};
    return stamp;
}

} // namespace

QString SiteWriterName()
{
    // Tiles 256 pixels, blocks of 8 x 8, levels below a block from 2 x 2 means.
    return QStringLiteral("mapviewer site 1");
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

QByteArray SiteState::toJson() const
{
    QJsonObject maps;
    for (auto it = Maps.cbegin(); it != Maps.cend(); ++it) {
        const SiteMapState& m = it.value();
        QJsonArray files;
        for (const SourceStamp& stamp : m.Files)
            files.append(StampJson(stamp));
        QJsonObject map{{QStringLiteral("files"), files}, {QStringLiteral("picture"), m.Picture}};
        if (m.Placed) {
            map.insert(QStringLiteral("place"),
                       QJsonArray{int(m.Land), QString::number(m.X), QString::number(m.Y), m.Width, m.Height, m.Order});
        }
        maps.insert(QString::number(it.key()), map);
    }
    QJsonObject lands;
    for (auto it = Lands.cbegin(); it != Lands.cend(); ++it) {
        lands.insert(QString::number(it.key()),
                     QJsonArray{QString::number(it->Width), QString::number(it->Height), it->MaxZoom});
    }
    QJsonObject sources;
    for (auto it = ItemPictures.cbegin(); it != ItemPictures.cend(); ++it)
        sources.insert(QString::number(it.key()), StampJson(it.value()));
    QJsonObject items;
    for (auto it = ItemOutputs.cbegin(); it != ItemOutputs.cend(); ++it)
        items.insert(QString::number(it.key()), it.value());
    QJsonObject outputs;
    for (auto it = Outputs.cbegin(); it != Outputs.cend(); ++it)
        outputs.insert(it.key(), QString::fromLatin1(it.value()));
    const QJsonObject root{{QStringLiteral("writer"), Writer},
                           {QStringLiteral("outputs"), outputs},
                           {QStringLiteral("maps"), maps},
                           {QStringLiteral("lands"), lands},
                           {QStringLiteral("itemPictures"), sources},
                           {QStringLiteral("items"), items}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

SiteState SiteState::fromJson(const QByteArray& json)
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
        m.Picture = map.value(QStringLiteral("picture")).toBool();
        const QJsonArray place = map.value(QStringLiteral("place")).toArray();
        if (place.size() == 6) {
            m.Placed = true;
            m.Land = MapNumber(place[0].toInt());
            m.X = place[1].toString().toLongLong();
            m.Y = place[2].toString().toLongLong();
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
        state.Lands.insert(*n, {a[0].toString().toLongLong(), a[1].toString().toLongLong(), a[2].toInt()});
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
