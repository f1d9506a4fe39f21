/*
 * Keeps what one run of the site writer leaves for the next, so that unchanged files can be
 * recognised without reading them. StampSource describes a source file and reuses the previous
 * hash while size and time agree. toBytes writes stamps, placements and output hashes through
 * StateOut, and fromBytes reads them back through StateIn in exactly the same order, giving an
 * empty state rather than part of one when anything fails. fromOldJson fills the same structure
 * from JSON, but keeps what it can and skips the entries it cannot use.
 */
#include "site/site_state.h"

#include "data/regular_file.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QIODevice>

namespace mapview {

namespace {

// Bytes hashed per step, 1 MiB, so that memory use does not grow with the file.
constexpr qint64 kHashChunk = qint64(1) << 20;

// The state's layout; another reads as no state at all.
const QByteArray kStateMagic = QByteArrayLiteral("mapviewer site state");
// Has to change whenever toBytes writes its fields differently: they carry no tags, so fromBytes
// would take the bytes of one field for another.
constexpr qint32 kStateLayout = 1;

// The state's bytes are QDataStream's (version 6.0: big-endian numbers,
// bool as a byte, arrays and strings after their byte length, all ones for
// a null one), written and read here field by field in memory: through the
// stream, ten thousand maps took a tenth of a run with one change.
class StateOut {
public:
    // expected only reserves room; a state that outgrows it still fits, at the cost of a move.
    explicit StateOut(qsizetype expected) { bytes_.reserve(expected); }
    // The argument's type sets how many bytes are written, which is why callers cast: qint16(5)
    // gives 00 05, qint32(5) gives 00 00 00 05. StateIn::number has to be called with the same
    // type.
    template <typename T>
    void number(T v)
    {
        v = qToBigEndian(v);
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void flag(bool v) { bytes_.append(char(v ? 1 : 0)); }
    void bytes(const QByteArray& b)
    {
        // For a null array the marker is all there is, as the append below then adds nothing.
        number(b.isNull() ? quint32(0xffffffff) : quint32(b.size()));
        bytes_.append(b);
    }
    void text(const QString& s)
    {
        if (s.isNull()) {
            number(quint32(0xffffffff));
            return;
        }
        // The length counts bytes, two for each UTF-16 unit: "abc" is written as 6 followed by six
        // bytes.
        number(quint32(s.size() * 2));
        const qsizetype at = bytes_.size();
        bytes_.resize(at + s.size() * 2);
        qToBigEndian<char16_t>(s.utf16(), s.size(), bytes_.data() + at);
    }
    // Takes at least 20 bytes: 8 for the size, 8 for the time and 4 for the hash's length.
    // fromBytes counts with that figure.
    void stamp(const SourceStamp& s)
    {
        number(qint64(s.Size));
        number(qint64(s.ModifiedNs));
        bytes(s.Hash);
    }
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

// Reads what StateOut wrote, with the same types in the same order. The first failure sticks:
// after it take() moves no further and every number reads as 0, so a caller may read several
// fields and ask ok() afterwards. Only a reference to the bytes is held, so they have to outlive
// the reader.
class StateIn {
public:
    explicit StateIn(const QByteArray& bytes) : bytes_(bytes) { }
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    qsizetype left() const { return bytes_.size() - at_; }

    template <typename T>
    T number()
    {
        T v{};
        // take() has already moved past the value, so it is read from sizeof v bytes back.
        if (take(sizeof v))
            v = qFromBigEndian<T>(bytes_.constData() + at_ - qsizetype(sizeof v));
        return v;
    }
    bool flag() { return number<qint8>() != 0; }
    QByteArray bytes()
    {
        const quint32 size = number<quint32>();
        // The null marker is a valid value and leaves ok_ true; taken as a length it would ask for
        // 4 GiB and fail the whole state.
        if (!ok_ || size == 0xffffffff)
            return {};
        if (!take(size))
            return {};
        return bytes_.sliced(at_ - qsizetype(size), qsizetype(size));
    }
    QString text()
    {
        const quint32 size = number<quint32>();
        if (!ok_ || size == 0xffffffff)
            return {};
        // An odd number of bytes cannot be whole UTF-16 units, so it counts as damage.
        if (size % 2 != 0 || !take(size))
            return fail(), QString();
        QString s(qsizetype(size / 2), Qt::Uninitialized);
        qFromBigEndian<char16_t>(bytes_.constData() + at_ - qsizetype(size), size / 2, s.data());
        return s;
    }
    SourceStamp stamp()
    {
        SourceStamp s;
        s.Size = number<qint64>();
        s.ModifiedNs = number<qint64>();
        s.Hash = bytes();
        return s;
    }
    // A count of things of at least leastBytes each, or -1 when that many
    // cannot be left: a damaged count must not make a loop of billions over
    // nothing.
    qint32 count(qint64 leastBytes)
    {
        const qint32 n = number<qint32>();
        // With 100 bytes left and at least 8 for each thing, 12 passes and 13 fails. The -1 also
        // keeps the caller's loop from running at all.
        if (!ok_ || n < 0 || n > left() / leastBytes)
            return fail(), -1;
        return n;
    }

private:
    void fail() { ok_ = false; }
    bool take(qint64 n)
    {
        // The position moves only when all n bytes are there, so left() never becomes negative.
        if (!ok_ || n > left())
            ok_ = false;
        else
            at_ += qsizetype(n);
        return ok_;
    }

    const QByteArray& bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

// A stamp as the JSON state kept it: "size:time:hash".
SourceStamp StampFromJson(const QJsonValue& value)
{
    const QStringList parts = value.toString().split(QLatin1Char(':'));
    SourceStamp stamp;
    // The default stamp has no hash, and StampSource reuses no empty hash, so such a file is
    // simply read again.
    if (parts.size() != 3)
        return stamp;
    bool sizeOk = false, timeOk = false;
    stamp.Size = parts[0].toLongLong(&sizeOk);
    stamp.ModifiedNs = parts[1].toLongLong(&timeOk);
    stamp.Hash = parts[2].toLatin1();
    // A number that does not parse comes back as 0, which would look like a real size or time, so
    // the stamp is dropped whole.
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

// Looks at the file itself only when the caller has not. The lambda holds path by reference, which
// is enough because it is called before this function returns.
SourceStamp StampSource(const QString& path, const SourceStamp* previous, std::atomic<int>* reads,
                        const FileStamp* known)
{
    return StampSource([&path] { return path; }, previous, reads, known ? *known : StampOfFile(path));
}

SourceStamp StampSource(const std::function<QString()>& path, const SourceStamp* previous, std::atomic<int>* reads,
                        const FileStamp& known)
{
    const FileStamp& now = known;
    SourceStamp stamp;
    // Missing files and folders keep the size of -1 and an empty hash.
    if (!now.isFile())
        return stamp;
    stamp.Size = now.Size;
    stamp.ModifiedNs = now.ModifiedNs;
    // Matching size and time are not enough without an earlier hash, as there would be nothing to
    // carry over.
    if (previous && previous->Size == now.Size && previous->ModifiedNs == now.ModifiedNs && !previous->Hash.isEmpty()) {
        stamp.Hash = previous->Hash;
        return stamp;
    }
    if (reads)
        ++*reads;
    RegularFile file(path());
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray chunk(kHashChunk, Qt::Uninitialized);
    qint64 offset = 0;
    // A file that cannot be opened ends up with size 0, so a later run that sees a larger size
    // reads it again. A failed read ends the loop as the end of the file does.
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

// Compares hashes alone, so a file with a new time but the same bytes makes no difference, and two
// missing files are equal with their empty hashes. The title is the one stamp of the five left
// out.
bool SiteMapState::sameRendering(const SiteMapState& other) const
{
    for (MapFile file : {MapFile::Picture, MapFile::HiddenObjects, MapFile::Monsters, MapFile::Exits}) {
        if (Files[size_t(file)].Hash != other.Files[size_t(file)].Hash)
            return false;
    }
    return true;
}

QByteArray SiteState::toBytes() const
{
    // Binary, for speed: as JSON, reading and writing the state of ten
    // thousand maps took longer than all else a run with one change does.
    // Room for a map's stamps and place and for a file's path and key, so
    // that the bytes are not moved as they grow.
    StateOut out(Maps.size() * 300 + Outputs.size() * 120 + 4096);
    out.bytes(kStateMagic);
    out.number(kStateLayout);
    out.text(Writer);
    // Each kind of entry follows its count, since nothing in the bytes marks where a kind ends.
    out.number(qint32(Maps.size()));
    for (auto it = Maps.cbegin(); it != Maps.cend(); ++it) {
        const SiteMapState& m = it.value();
        out.number(qint16(it.key()));
        // The five stamps have no count of their own: another array size is another layout.
        for (const SourceStamp& stamp : m.Files)
            out.stamp(stamp);
        out.flag(m.Picture);
        out.flag(m.Placed);
        out.number(qint16(m.Land));
        out.number(qint64(m.X));
        out.number(qint64(m.Y));
        out.number(qint32(m.Width));
        out.number(qint32(m.Height));
        out.number(qint32(m.Order));
    }
    out.number(qint32(Lands.size()));
    for (auto it = Lands.cbegin(); it != Lands.cend(); ++it) {
        out.number(qint16(it.key()));
        out.number(qint64(it->Width));
        out.number(qint64(it->Height));
        out.number(qint32(it->MaxZoom));
    }
    out.number(qint32(ItemPictures.size()));
    for (auto it = ItemPictures.cbegin(); it != ItemPictures.cend(); ++it) {
        out.number(qint32(it.key()));
        out.stamp(it.value());
    }
    out.number(qint32(ItemOutputs.size()));
    for (auto it = ItemOutputs.cbegin(); it != ItemOutputs.cend(); ++it) {
        out.number(qint32(it.key()));
        out.number(qint32(it.value()));
    }
    out.number(qint32(Outputs.size()));
    for (auto it = Outputs.cbegin(); it != Outputs.cend(); ++it) {
        out.text(it.key());
        out.bytes(it.value());
    }
    return out.take();
}

SiteState SiteState::fromBytes(const QByteArray& bytes)
{
    StateIn in(bytes);
    SiteState state;
    const QByteArray magic = in.bytes();
    const qint32 layout = in.number<qint32>();
    state.Writer = in.text();
    // The three header fields are judged together, after reading. That works because a failed read
    // yields zeros and nulls, and no count is believed before this check.
    if (!in.ok() || magic != kStateMagic || layout != kStateLayout)
        return {};
    // Each kind was written in the order of its keys: every insert goes at
    // the end.
    const qint32 maps = in.count(2 + 5 * 20 + 2 + 2 + 16 + 12);
    // A map takes at least 134 bytes, the sum given to count(): 2 for its number, 100 for five
    // stamps, 2 for the flags, 2 for the land, 16 for X and Y, 12 for the last three numbers. It
    // has to follow any change to these fields, as too large a figure could refuse a good state. A
    // count of -1 skips the loop.
    for (qint32 i = 0; i < maps && in.ok(); ++i) {
        SiteMapState m;
        const qint16 n = in.number<qint16>();
        for (SourceStamp& stamp : m.Files)
            stamp = in.stamp();
        m.Picture = in.flag();
        m.Placed = in.flag();
        m.Land = in.number<qint16>();
        m.X = in.number<qint64>();
        m.Y = in.number<qint64>();
        m.Width = in.number<qint32>();
        m.Height = in.number<qint32>();
        m.Order = in.number<qint32>();
        state.Maps.insert(state.Maps.cend(), n, m);
    }
    const qint32 lands = in.count(2 + 8 + 8 + 4);
    for (qint32 i = 0; i < lands && in.ok(); ++i) {
        const qint16 n = in.number<qint16>();
        SiteLandState land;
        land.Width = in.number<qint64>();
        land.Height = in.number<qint64>();
        land.MaxZoom = in.number<qint32>();
        state.Lands.insert(state.Lands.cend(), n, land);
    }
    const qint32 pictures = in.count(4 + 20);
    for (qint32 i = 0; i < pictures && in.ok(); ++i) {
        const qint32 n = in.number<qint32>();
        state.ItemPictures.insert(state.ItemPictures.cend(), n, in.stamp());
    }
    const qint32 items = in.count(8);
    for (qint32 i = 0; i < items && in.ok(); ++i) {
        const qint32 item = in.number<qint32>();
        state.ItemOutputs.insert(state.ItemOutputs.cend(), item, in.number<qint32>());
    }
    // The least an output takes is its two lengths of 4 bytes, with an empty path and an empty
    // hash.
    const qint32 outputs = in.count(8);
    for (qint32 i = 0; i < outputs && in.ok(); ++i) {
        // Read into a variable first: the order in which a call's arguments are evaluated is not
        // fixed, and the path comes before the hash.
        QString path = in.text();
        state.Outputs.insert(state.Outputs.cend(), path, in.bytes());
    }
    // Nothing kept of a state that does not read to its end as written.
    if (!in.ok() || !in.atEnd())
        return {};
    return state;
}

// Does not report failure: JSON that does not parse gives an empty object, and missing or
// ill-typed values give Qt's defaults, so the result may be partly or wholly empty.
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
        // Matched by position: a shorter list leaves default stamps at the end, and further
        // entries are ignored.
        for (qsizetype i = 0; i < files.size() && i < qsizetype(m.Files.size()); ++i)
            m.Files[size_t(i)] = StampFromJson(files[i]);
        m.Picture = map.value(QStringLiteral("picture")).toInt() == 1;
        const QJsonArray place = map.value(QStringLiteral("place")).toArray();
        // Land, X, Y, width, height and order count only together; with any other number of values
        // the map stays unplaced.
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
