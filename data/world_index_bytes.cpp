/*
 * Turns a WorldIndex into one flat run of bytes and back. Out appends raw values, counted strings
 * and counted lists to a buffer; In walks such a run with a position and a flag that stays false
 * after the first read that fails. Nothing in the bytes names a field, so WorldIndexBytes and
 * WorldIndexFromBytes must go through the same fields, at the same widths, in the same order. A
 * change to one needs the same change in the other, and a new number in kMagic so that bytes
 * already kept are refused instead of misread.
 */
#include "data/world_index_bytes.h"

#include <cstring>
#include <type_traits>

namespace mapview {

namespace {

// The layout's name and number; the second word tells this machine's byte
// order from another's.
constexpr char kMagic[8] = {'M', 'V', 'W', 'I', 'D', 'X', '0', '1'};
// Written natively and compared natively: a little-endian machine stores 04 03 02 01, which a
// big-endian one reads as 0x04030201 and refuses.
constexpr quint32 kByteOrder = 0x01020304;

// The records are plain 16-bit fields side by side, written as they lie in
// memory.
static_assert(std::is_trivially_copyable_v<ExitEntry> && sizeof(ExitEntry) == 7 * sizeof(int16_t));
static_assert(std::is_trivially_copyable_v<MonsterEntry> && sizeof(MonsterEntry) == 11 * sizeof(int16_t));
// The sizes catch a field added or widened, but two fields swapped still compile, and older bytes
// would then be read with those two crossed.
static_assert(std::is_trivially_copyable_v<HiddenObject> && sizeof(HiddenObject) == 2 * sizeof(int16_t));

class Out {
public:
    template <typename T>
    void value(const T& v)
    {
        // Keeps out types such as QString, whose own bytes hold a pointer and not the text.
        static_assert(std::is_trivially_copyable_v<T>);
        bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // The count is in UTF-16 units, not bytes: "abc" takes 4 + 6 = 10 bytes.
    void text(const QString& s)
    {
        value(qint32(s.size()));
        bytes_.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
    }
    template <typename T>
    void list(const QList<T>& items)
    {
        value(qint32(items.size()));
        bytes_.append(reinterpret_cast<const char*>(items.constData()), items.size() * qsizetype(sizeof(T)));
    }
    void stamp(const FileStamp& s)
    {
        value(s.Size);
        value(s.ModifiedNs);
        value(s.Inode);
    }
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

// Every read checks what is left first; the first one that finds too little
// spoils the rest, and the caller then throws the whole away.
class In {
public:
    explicit In(QByteArrayView bytes) : bytes_(bytes) { }
    bool ok() const { return ok_; }
    bool atEnd() const { return at_ == bytes_.size(); }

    template <typename T>
    T value()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T v{};
        // take() has already moved at_ past the value, so the copy starts sizeof v bytes back.
        // When it fails, v stays zero, and callers must ask ok() to tell that from a stored zero.
        if (take(sizeof v))
            std::memcpy(&v, bytes_.data() + at_ - qsizetype(sizeof v), sizeof v);
        return v;
    }
    QString text()
    {
        const qint32 size = count(sizeof(QChar));
        if (!ok_)
            return {};
        QString s(size, Qt::Uninitialized);
        std::memcpy(s.data(), bytes_.data() + at_, size_t(size) * sizeof(QChar));
        at_ += qsizetype(size) * qsizetype(sizeof(QChar));
        return s;
    }
    template <typename T>
    QList<T> list()
    {
        const qint32 size = count(sizeof(T));
        // An empty list is a good read and leaves ok_ true; only ok_ tells it from a refused one.
        if (!ok_ || size == 0)
            return {};
        QList<T> items(size);
        std::memcpy(items.data(), bytes_.data() + at_, size_t(size) * sizeof(T));
        at_ += qsizetype(size) * qsizetype(sizeof(T));
        return items;
    }
    FileStamp stamp()
    {
        FileStamp s;
        s.Size = value<qint64>();
        s.ModifiedNs = value<qint64>();
        s.Inode = value<quint64>();
        return s;
    }

private:
    bool take(size_t n)
    {
        if (!ok_ || qsizetype(n) > bytes_.size() - at_)
            ok_ = false;
        else
            at_ += qsizetype(n);
        return ok_;
    }
    // A count of items of itemBytes each, refused unless that many are left:
    // a damaged count never makes a large allocation.
    qint32 count(size_t itemBytes)
    {
        const qint32 size = value<qint32>();
        // Dividing what is left, not multiplying the count, rules out overflow. With 30 bytes left
        // and items of 14, 30 / 14 = 2, so a count of 3 is refused.
        if (size < 0 || qsizetype(size) > (bytes_.size() - at_) / qsizetype(itemBytes))
            ok_ = false;
        return ok_ ? size : 0;
    }

    QByteArrayView bytes_;
    qsizetype at_ = 0;
    bool ok_ = true;
};

} // namespace

QByteArray WorldIndexBytes(const WorldIndex& index)
{
    Out out;
    for (char c : kMagic)
        out.value(c);
    out.value(kByteOrder);
    out.value(qint32(index.Maps.size()));
    for (const WorldMap& map : index.Maps) {
        out.value(map.Number);
        out.text(map.PictureFileName);
        out.text(map.Title);
        out.text(map.CatalogueLine);
        // Width and height follow even when there is no size, as zeros, so this part of a record
        // has one fixed length.
        out.value(quint8(map.PictureSize.has_value()));
        out.value(qint32(map.PictureSize ? map.PictureSize->width() : 0));
        out.value(qint32(map.PictureSize ? map.PictureSize->height() : 0));
        // These three go out at the width their members are declared with, while the reader asks
        // for int16_t by name; the casts below pin the width whatever the member's type.
        out.value(map.StoredHiddenObjects);
        out.value(map.StoredMonsters);
        out.value(map.StoredExits);
        out.value(qint32(map.ReadHiddenObjects));
        out.value(qint32(map.ReadMonsters));
        out.value(map.Experience);
        out.value(qint32(map.Guards));
        out.list(map.Exits);
        out.list(map.Monsters);
        out.list(map.HiddenObjects);
        // No count is written: the reader fills as many stamps as a new WorldMap holds.
        for (const FileStamp& stamp : map.Stamps)
            out.stamp(stamp);
    }
    out.value(qint32(index.Unlisted.size()));
    for (const UnlistedMap& map : index.Unlisted) {
        out.value(map.Number);
        out.list(map.Exits);
        out.stamp(map.ExitStamp);
    }
    return out.take();
}

std::optional<WorldIndex> WorldIndexFromBytes(QByteArrayView bytes, std::stop_token stop)
{
    In in(bytes);
    for (char c : kMagic) {
        if (in.value<char>() != c)
            return std::nullopt;
    }
    if (in.value<quint32>() != kByteOrder)
        return std::nullopt;
    WorldIndex index;
    // A map takes more than 64 bytes, so a count beyond that is damage.
    const qint32 maps = in.value<qint32>();
    // ok() is needed here because a failed read gives 0, which would pass for an index without
    // maps.
    if (!in.ok() || maps < 0 || maps > bytes.size() / 64)
        return std::nullopt;
    index.Maps.reserve(maps);
    for (qint32 i = 0; i < maps && in.ok(); ++i) {
        if (stop.stop_requested())
            return std::nullopt;
        WorldMap map;
        map.Number = in.value<MapNumber>();
        map.PictureFileName = in.text();
        map.Title = in.text();
        map.CatalogueLine = in.text();
        const bool sized = in.value<quint8>() != 0;
        // Read into locals one statement at a time, since the order in which QSize's arguments are
        // evaluated is not fixed, and read even when unsized to keep the position right.
        const qint32 width = in.value<qint32>();
        const qint32 height = in.value<qint32>();
        if (sized)
            map.PictureSize = QSize(width, height);
        map.StoredHiddenObjects = in.value<int16_t>();
        map.StoredMonsters = in.value<int16_t>();
        map.StoredExits = in.value<int16_t>();
        map.ReadHiddenObjects = in.value<qint32>();
        map.ReadMonsters = in.value<qint32>();
        map.Experience = in.value<int32_t>();
        map.Guards = in.value<qint32>();
        map.Exits = in.list<ExitEntry>();
        map.Monsters = in.list<MonsterEntry>();
        map.HiddenObjects = in.list<HiddenObject>();
        for (FileStamp& stamp : map.Stamps)
            stamp = in.stamp();
        index.Maps.append(std::move(map));
    }
    const qint32 unlisted = in.value<qint32>();
    // The same guard with a smaller floor: the list's count and the stamp alone take 4 + 24 = 28
    // bytes, above the 16 assumed.
    if (!in.ok() || unlisted < 0 || unlisted > bytes.size() / 16)
        return std::nullopt;
    for (qint32 i = 0; i < unlisted && in.ok(); ++i) {
        UnlistedMap map;
        map.Number = in.value<MapNumber>();
        map.Exits = in.list<ExitEntry>();
        map.ExitStamp = in.stamp();
        index.Unlisted.append(std::move(map));
    }
    // Bytes left over mean the fields did not line up with what was written, so they are refused
    // like a short read.
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    index.finish();
    return index;
}

} // namespace mapview
