#include "site/site_state.h"

#include "data/regular_file.h"
#include "site/site_json.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mapview {

namespace {

constexpr qint64 kHashChunk = qint64(1) << 20;

// One text a stamp: "size:time:hash". The time in nanoseconds is beyond
// what a JSON number holds exactly, and one string a file keeps the state
// quick to read and write for thousands of maps.
QString StampText(const SourceStamp& stamp)
{
    return QString::number(stamp.Size) + QLatin1Char(':') + QString::number(stamp.ModifiedNs) + QLatin1Char(':') +
        QString::fromLatin1(stamp.Hash);
}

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

QByteArray SiteState::toJson() const
{
    // Written as text straight away, keys in a fixed order: building a
    // QJsonObject for every map cost a tenth of a run that changes nothing.
    SiteJsonWriter json;
    json.beginObject();
    json.key("itemPictures");
    json.beginObject();
    for (auto it = ItemPictures.cbegin(); it != ItemPictures.cend(); ++it) {
        json.key(QByteArray::number(it.key()).constData());
        json.value(StampText(it.value()));
    }
    json.endObject();
    json.key("items");
    json.beginObject();
    for (auto it = ItemOutputs.cbegin(); it != ItemOutputs.cend(); ++it) {
        json.key(QByteArray::number(it.key()).constData());
        json.value(it.value());
    }
    json.endObject();
    json.key("lands");
    json.beginObject();
    for (auto it = Lands.cbegin(); it != Lands.cend(); ++it) {
        json.key(QByteArray::number(it.key()).constData());
        json.beginArray();
        json.value(it->Width);
        json.value(it->Height);
        json.value(it->MaxZoom);
        json.endArray();
    }
    json.endObject();
    json.key("maps");
    json.beginObject();
    for (auto it = Maps.cbegin(); it != Maps.cend(); ++it) {
        const SiteMapState& m = it.value();
        json.key(QByteArray::number(it.key()).constData());
        json.beginObject();
        json.key("files");
        json.beginArray();
        for (const SourceStamp& stamp : m.Files)
            json.value(StampText(stamp));
        json.endArray();
        json.key("picture");
        json.value(m.Picture ? 1 : 0);
        if (m.Placed) {
            json.key("place");
            json.beginArray();
            for (qint64 v :
                 {qint64(m.Land), qint64(m.X), qint64(m.Y), qint64(m.Width), qint64(m.Height), qint64(m.Order)})
                json.value(v);
            json.endArray();
        }
        json.endObject();
    }
    json.endObject();
    json.key("outputs");
    json.beginObject();
    for (auto it = Outputs.cbegin(); it != Outputs.cend(); ++it) {
        json.key(it.key().toUtf8().constData());
        json.value(QString::fromLatin1(it.value()));
    }
    json.endObject();
    json.key("writer");
    json.value(Writer);
    json.endObject();
    return json.take() + '\n';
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
