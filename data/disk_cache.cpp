#include "data/disk_cache.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <vector>

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapview {

namespace {

constexpr char kMagic[4] = {'M', 'V', 'C', 'E'};
constexpr quint32 kVersion = 1;
constexpr QLatin1StringView kEntrySuffix(".entry");
// Entries being written; one left by a process that ended meanwhile is
// removed by a scan once it is this old.
constexpr QLatin1StringView kNewEntryPrefix(".new-");
constexpr qint64 kAbandonedNewEntryNs = qint64(3600) * 1000000000;
// No entry is read past this, whatever the limit: a file of another program
// under an entry's name costs no more.
constexpr qint64 kLargestEntryBytes = qint64(1) << 30;
// A scan runs at least after this share of the limit was put, so entries
// other processes put since are counted before long.
constexpr int kPutsShareBeforeScan = 8;

// FNV-1a over 64-bit words, then the tail and the length: each step is a
// bijection of the state for a given word, so any change confined to one
// word always changes the sum, and a flipped or dropped byte is caught.
quint64 Checksum(QByteArrayView bytes)
{
    constexpr quint64 kPrime = 0x100000001b3ull;
    quint64 sum = 0xcbf29ce484222325ull;
    const char* data = bytes.data();
    const qsizetype words = bytes.size() / 8;
    for (qsizetype i = 0; i < words; ++i) {
        quint64 word;
        std::memcpy(&word, data + 8 * i, sizeof word);
        sum = (sum ^ word) * kPrime;
    }
    quint64 tail = 0;
    std::memcpy(&tail, data + 8 * words, size_t(bytes.size() - 8 * words));
    sum = (sum ^ tail) * kPrime;
    return (sum ^ quint64(bytes.size())) * kPrime;
}

void Put(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void PutText(QByteArray& out, QByteArrayView text)
{
    Put(out, quint64(text.size()), 4);
    out.append(text);
}

// Reads fields in turn, failing for good at the first that would reach past
// the end.
class FieldReader {
public:
    explicit FieldReader(QByteArrayView bytes) : bytes_(bytes) { }
    bool ok() const { return ok_; }
    qsizetype position() const { return position_; }

    quint64 number(int bytes)
    {
        if (!ok_ || bytes_.size() - position_ < bytes) {
            ok_ = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= quint64(uchar(bytes_[position_ + i])) << (8 * i);
        position_ += bytes;
        return value;
    }
    QByteArrayView text()
    {
        const quint64 length = number(4);
        if (!ok_ || quint64(bytes_.size() - position_) < length) {
            ok_ = false;
            return {};
        }
        const QByteArrayView text = bytes_.sliced(position_, qsizetype(length));
        position_ += qsizetype(length);
        return text;
    }

private:
    QByteArrayView bytes_;
    qsizetype position_ = 0;
    bool ok_ = true;
};

QByteArray EntryHeader(const DiskCacheKey& key, QByteArrayView bytes)
{
    QByteArray header;
    header.append(kMagic, sizeof kMagic);
    Put(header, kVersion, 4);
    PutText(header, key.Kind);
    PutText(header, key.Path.toUtf8());
    Put(header, quint64(key.Stamp.Size), 8);
    Put(header, quint64(key.Stamp.ModifiedNs), 8);
    Put(header, key.Stamp.Inode, 8);
    Put(header, quint64(bytes.size()), 8);
    Put(header, Checksum(bytes), 8);
    Put(header, Checksum(header), 8);
    return header;
}

// Last-use times this process sets only grow, so entries used one after the
// other are told apart even within one tick of the file system's clock.
timespec NextUseTime()
{
    static std::atomic<qint64> last{0};
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    qint64 ns = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    qint64 previous = last.load();
    while (true) {
        ns = std::max(ns, previous + 1);
        if (last.compare_exchange_weak(previous, ns))
            break;
    }
    return timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
}

void MarkUsed(const QString& path)
{
    const timespec times[2] = {{0, UTIME_OMIT}, NextUseTime()};
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

struct EntryFile {
    QByteArray Name;
    qint64 Bytes = 0;
    qint64 UsedNs = 0;
};

std::vector<EntryFile> ScanEntries(const QString& folder)
{
    std::vector<EntryFile> entries;
    DIR* dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    const int fd = dirfd(dir);
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* item = readdir(dir)) {
        const QByteArrayView name(item->d_name);
        const bool entry = name.endsWith(QByteArrayView(kEntrySuffix.data(), kEntrySuffix.size()));
        const bool written = name.startsWith(QByteArrayView(kNewEntryPrefix.data(), kNewEntryPrefix.size()));
        if (!entry && !written)
            continue;
        struct stat status;
        if (fstatat(fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (written) {
            if (qint64(now.tv_sec) * 1000000000 + now.tv_nsec -
                    (qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec) >
                kAbandonedNewEntryNs)
                unlinkat(fd, item->d_name, 0);
            continue;
        }
        entries.push_back({name.toByteArray(), qint64(status.st_size),
                           qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec});
    }
    closedir(dir);
    return entries;
}

} // namespace

DiskCache::DiskCache(QString folder, qint64 limitBytes) : folder_(std::move(folder)), limit_(limitBytes) { }

QString DiskCache::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/mapviewer/pictures";
}

qint64 DiskCache::limitBytes() const
{
    const QMutexLocker lock(&mutex_);
    return limit_;
}

void DiskCache::setLimitBytes(qint64 bytes)
{
    const QMutexLocker lock(&mutex_);
    limit_ = std::max<qint64>(0, bytes);
    trimLocked(limit_);
}

QString DiskCache::entryPath(const DiskCacheKey& key) const
{
    // The path's own checksum names the file; the header holds the path
    // itself, so two paths of one name read as misses of each other.
    const QByteArray path = key.Path.toUtf8();
    return folder_ + '/' + QString::number(Checksum(path), 16).rightJustified(16, '0') + '-' +
        QString::fromLatin1(key.Kind) + kEntrySuffix;
}

std::optional<QByteArray> DiskCache::get(const DiskCacheKey& key)
{
    const QString path = entryPath(key);
    QByteArray file;
    if (!ReadWholeFile(path, kLargestEntryBytes, file))
        return std::nullopt;
    FieldReader reader(file);
    const QByteArrayView magic = QByteArrayView(file).first(std::min<qsizetype>(file.size(), sizeof kMagic));
    reader.number(sizeof kMagic);
    const quint64 version = reader.number(4);
    const QByteArrayView kind = reader.text();
    const QByteArrayView entryPath = reader.text();
    const qint64 size = qint64(reader.number(8));
    const qint64 modified = qint64(reader.number(8));
    const quint64 inode = reader.number(8);
    const quint64 length = reader.number(8);
    const quint64 sum = reader.number(8);
    const qsizetype checkedHeader = reader.position();
    const quint64 headerSum = reader.number(8);
    if (!reader.ok() || magic != QByteArrayView(kMagic, sizeof kMagic) || version != kVersion ||
        headerSum != Checksum(QByteArrayView(file).first(checkedHeader)))
        return std::nullopt;
    const FileStamp stamp{size, modified, inode};
    if (kind != key.Kind || entryPath != key.Path.toUtf8() || !(stamp == key.Stamp) ||
        length != quint64(file.size() - reader.position()))
        return std::nullopt;
    const qsizetype headerSize = reader.position();
    if (Checksum(QByteArrayView(file).sliced(headerSize)) != sum)
        return std::nullopt;
    MarkUsed(path);
    // Dropping the header from the array the file was read into only moves
    // its start: a terrain overview is megabytes, copied once is enough.
    file.remove(0, headerSize);
    return file;
}

bool DiskCache::put(const DiskCacheKey& key, QByteArrayView bytes)
{
    const QByteArray header = EntryHeader(key, bytes);
    const qint64 entryBytes = header.size() + bytes.size();
    if (entryBytes > limitBytes() || entryBytes > kLargestEntryBytes || !QDir().mkpath(folder_))
        return false;
    const QString path = entryPath(key);
    // Written whole under another name, then renamed over the entry, as
    // QSaveFile does, but without its flush to the disk: that wait made the
    // first pyramids of a folder several times slower, and an entry cut by
    // a crash fails its checksum and is made again.
    QTemporaryFile file(folder_ + '/' + kNewEntryPrefix + "XXXXXX");
    if (!file.open() || file.write(header) != header.size() || file.write(bytes.data(), bytes.size()) != bytes.size())
        return false;
    file.close();
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    MarkUsed(path);

    const QMutexLocker lock(&mutex_);
    putSinceScan_ += entryBytes;
    if (scannedTotal_ < 0 || scannedTotal_ + putSinceScan_ > limit_ || putSinceScan_ > limit_ / kPutsShareBeforeScan)
        trimLocked(limit_ - limit_ / 10);
    return true;
}

qint64 DiskCache::totalBytes() const
{
    qint64 total = 0;
    for (const EntryFile& entry : ScanEntries(folder_))
        total += entry.Bytes;
    return total;
}

void DiskCache::trimLocked(qint64 target)
{
    std::vector<EntryFile> entries = ScanEntries(folder_);
    qint64 total = 0;
    for (const EntryFile& entry : entries)
        total += entry.Bytes;
    if (total > limit_) {
        std::sort(entries.begin(), entries.end(),
                  [](const EntryFile& a, const EntryFile& b) { return a.UsedNs < b.UsedNs; });
        const QByteArray folder = QFile::encodeName(folder_);
        for (const EntryFile& entry : entries) {
            if (total <= target)
                break;
            // Another process may have dropped or rewritten it meanwhile; a
            // rewritten entry is lost, and made again when next needed.
            if (unlink((folder + '/' + entry.Name).constData()) == 0)
                total -= entry.Bytes;
        }
    }
    scannedTotal_ = total;
    putSinceScan_ = 0;
}

} // namespace mapview
