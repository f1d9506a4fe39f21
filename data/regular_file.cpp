/*
 * Opens, stamps, reads and lists files through POSIX calls, accepting only regular files for
 * reading. A RegularFile takes its size and stamp from the descriptor it opened, and its reads are
 * bounded by that size. Files opened relative to an OpenFolder can hand their descriptors to a
 * ClosingRun, which closes neighbouring numbers with one call. Failures are not thrown: they show
 * as a default stamp, an empty result, a short count or false.
 */
#include "data/regular_file.h"

#include "data/io_ring.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapview {

FileStamp StampFromStatus(const struct stat& status)
{
    FileStamp stamp;
    if (!S_ISREG(status.st_mode))
        return stamp;
    stamp.Size = status.st_size;
    // Widened to 64 bits before the multiplication; 2 s and 5 ns become 2000000005.
    stamp.ModifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.Inode = status.st_ino;
    return stamp;
}

// Keeps entries_ sorted by name, which the binary search in find() relies on. A name added twice
// is stored twice, the later one behind, so find() returns the stamp added first.
void FolderStamps::add(const QByteArray& name, const FileStamp& stamp)
{
    // After the last, as a sorted listing adds them; anywhere else costs a
    // move of those after it.
    const auto at = entries_.empty() || entries_.back().first < name
        ? entries_.end()
        : std::upper_bound(entries_.begin(), entries_.end(), name,
                           [](const QByteArray& n, const auto& entry) { return n < entry.first; });
    entries_.emplace(at, name, stamp);
}

FileStamp FolderStamps::find(QByteArrayView name) const
{
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), name,
                                     [](const auto& entry, QByteArrayView n) { return QByteArrayView(entry.first) < n; });
    return at != entries_.end() && QByteArrayView(at->first) == name ? at->second : FileStamp();
}

FileStamp StampOfFile(const QString& path)
{
    // stat follows symlinks, so the stamp is that of the file a link leads to.
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return StampFromStatus(status);
}

// O_DIRECTORY makes the open fail for anything but a folder. A failed open leaves a negative
// descriptor, which the users of the folder test for before reading through it.
OpenFolder::OpenFolder(const QString& path)
    : fd_(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{ }

OpenFolder::~OpenFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileStamp OpenFolder::stampOf(const QString& fileName) const
{
    struct stat status { };
    if (fd_ < 0 || ::fstatat(fd_, QFile::encodeName(fileName).constData(), &status, 0) != 0)
        return {};
    return StampFromStatus(status);
}

EncodedFileName::EncodedFileName(QStringView name)
{
    // What QFile::encodeName does, into memory of our own.
    QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
    // One more than the encoder asks for, to hold the closing NUL. The second resize drops the
    // unused room but keeps the NUL in the size.
    bytes_.resize(encoder.requiredSpace(name.size()) + 1);
    char* end = encoder.appendToBuffer(bytes_.data(), name);
    *end = '\0';
    bytes_.resize(end - bytes_.data() + 1);
}

RegularFile::RegularFile(const QString& path)
{
    adopt(::open(QFile::encodeName(path).constData(), kGameFileOpenFlags));
}

// closing, when given, must outlive this file, because the destructor hands the descriptor to it.
RegularFile::RegularFile(const OpenFolder& folder, QStringView fileName, ClosingRun* closing) : closing_(closing)
{
    if (folder.descriptor() < 0)
        return;
    const EncodedFileName name(fileName);
    int fd = ::openat(folder.descriptor(), name.data(), kGameFileOpenFlags);
    // Descriptors held for closing count against the process's limit.
    if (fd < 0 && errno == EMFILE && closing_ && !closing_->isEmpty()) {
        // Frees the held descriptors and tries once more; a second failure leaves the file
        // unopened.
        closing_->closeAll();
        fd = ::openat(folder.descriptor(), name.data(), kGameFileOpenFlags);
    }
    adopt(fd);
}

// Takes ownership of fd. The status comes from the descriptor and not from the name, so the stamp
// belongs to the file being read even if the name is given to another file meanwhile. Anything but
// a regular file is closed at once and leaves the object as if nothing had been opened.
void RegularFile::adopt(int fd)
{
    if (fd < 0)
        return;
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    stamp_ = StampFromStatus(status);
}

RegularFile::~RegularFile()
{
    if (fd_ < 0)
        return;
    if (closing_)
        closing_->add(fd_);
    else
        ::close(fd_);
}

ClosingRun::~ClosingRun()
{
    closeAll();
}

// Takes ownership of fd. The held descriptors are always consecutive, so the first and the count
// describe them all. With 7, 8 and 9 held, adding 12 closes 7 to 9 and starts a new run at 12.
// Since open gives the lowest free number, holding a descriptor back makes the next file likely to
// get the one after it.
void ClosingRun::add(int fd)
{
    // A run is held up to this length, short enough that the descriptors held
    // never matter to the process's limit.
    constexpr int kLongestRun = 32;
    if (count_ > 0 && fd != first_ + count_)
        closeAll();
    if (count_ == 0)
        first_ = fd;
    ++count_;
    if (count_ == kLongestRun)
        closeAll();
}

void ClosingRun::closeAll()
{
    if (count_ == 0)
        return;
    // Every descriptor of the range is one of the run's, so no other file of
    // the process, whatever its threads open meanwhile, is closed with them.
    const int last = first_ + count_ - 1;
    if (::close_range(unsigned(first_), unsigned(last), 0) != 0) { // a kernel older than 5.9
        for (int fd = first_; fd <= last; ++fd)
            ::close(fd);
    }
    first_ = -1;
    count_ = 0;
}

// Returns how many bytes were read, which may be fewer than asked. The request is first cut to the
// size taken at opening: 30 bytes from offset 90 of a 100-byte file become 10. pread may deliver
// part of that, so the loop goes on from where it stopped.
qint64 RegularFile::readAt(qint64 offset, char* data, qint64 length) const
{
    if (fd_ < 0 || offset < 0 || length <= 0 || offset >= size())
        return 0;
    const qint64 wanted = std::min(length, size() - offset);
    qint64 done = 0;
    while (done < wanted) {
        const ssize_t count = ::pread(fd_, data + done, size_t(wanted - done), off_t(offset + done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) // the end came sooner, or the read failed: what came is what there is
            break;
        done += count;
    }
    return done;
}

// Reads in batches through the thread's ring when there is one, then fills the gaps with readAt;
// without a ring that last loop does all the reading. False means that running a batch failed, and
// the places after it were not tried. True does not promise full places: the caller has to look at
// Got.
bool RegularFile::readPlaces(std::span<Place> places) const
{
    for (Place& place : places)
        place.Got = 0;
    IoRing* ring = fd_ >= 0 ? ThreadIoRing() : nullptr;
    for (size_t first = 0; ring && first < places.size(); first += kIoRingBatch) {
        const size_t count = std::min<size_t>(kIoRingBatch, places.size() - first);
        std::array<int, kIoRingBatch> results{};
        unsigned queued = 0;
        for (size_t i = 0; i < count; ++i) {
            Place& place = places[first + i];
            if (place.Offset < 0 || place.Length <= 0 || place.Offset >= size())
                continue;
            io_uring_sqe& read = ring->queue(unsigned(i));
            read.opcode = IORING_OP_READ;
            read.fd = fd_;
            read.addr = reinterpret_cast<quint64>(place.Data);
            // The ring's length field has 32 bits, so a request is capped at 1 GiB. A longer place
            // comes out short here and is read again from its start by the last loop.
            read.len = unsigned(std::min({place.Length, size() - place.Offset, qint64(1) << 30}));
            read.off = quint64(place.Offset);
            results[i] = -EINPROGRESS;
            ++queued;
        }
        if (queued > 0 && !ring->run(results))
            return false;
        // A negative result is an error code and counts as nothing read. Places that were not
        // queued keep their 0.
        for (size_t i = 0; i < count; ++i)
            places[first + i].Got = std::max(0, results[i]);
    }
    // What a batch left short (a refusal: for a file opened O_NONBLOCK some
    // kernels give -EAGAIN rather than wait for bytes not in memory yet, or a
    // file cut short) is read one by one, as without a ring.
    for (Place& place : places) {
        if (place.Got < std::min(place.Length, std::max<qint64>(0, size() - place.Offset)))
            place.Got = readAt(place.Offset, place.Data, place.Length);
    }
    return true;
}

QByteArray RegularFile::readBytes(qint64 offset, qint64 length) const
{
    if (!isOpen() || offset < 0 || offset >= size() || length <= 0)
        return {};
    QByteArray bytes(std::min(length, size() - offset), Qt::Uninitialized);
    // The array starts uninitialized, so what the read did not fill must be cut off.
    bytes.truncate(readAt(offset, bytes.data(), bytes.size()));
    return bytes;
}

// Names come in the folder's own order, unsorted. stop is asked before each entry, and a stopped
// listing returns the names found so far, so a caller that needs all or nothing must ask stop
// again, as ListMapPictureFiles does.
QStringList FileNamesEndingIn(const QString& folder, QLatin1StringView suffix, const std::function<bool()>& stop)
{
    QStringList names;
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return names;
    const int folderFd = ::dirfd(entries);
    while (!(stop && stop())) {
        const dirent* entry = ::readdir(entries);
        if (!entry)
            break;
        const size_t length = std::strlen(entry->d_name);
        // The suffix is ASCII, and no other character folds to an ASCII letter.
        if (length < size_t(suffix.size()) ||
            ::strncasecmp(entry->d_name + length - suffix.size(), suffix.data(), size_t(suffix.size())) != 0)
            continue;
        unsigned char type = entry->d_type;
        struct stat status { };
        if (type == DT_UNKNOWN) { // some file systems do not say
            // The link itself is looked at here, so that it reaches the test for links below.
            if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISLNK(status.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (type == DT_LNK) {
            // Now the link is followed: one that leads nowhere or to a folder is left out.
            if (::fstatat(folderFd, entry->d_name, &status, 0) != 0 || S_ISDIR(status.st_mode))
                continue;
        } else if (type != DT_REG) {
            continue;
        }
        names.append(QString::fromLocal8Bit(QByteArrayView(entry->d_name, qsizetype(length)))); // as QFile::decodeName
    }
    ::closedir(entries);
    return names;
}

QByteArray ReadFileStart(const QString& path, qint64 maxBytes)
{
    return ReadFileRange(path, 0, maxBytes);
}

QByteArray ReadFileRange(const QString& path, qint64 offset, qint64 length)
{
    return RegularFile(path).readBytes(offset, length);
}

bool ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& buffer)
{
    buffer.resize(0);
    const RegularFile file(path);
    if (!file.isOpen())
        return false;
    // A negative maxBytes reads nothing and still succeeds if the file opened.
    buffer.resize(std::max<qint64>(0, std::min(maxBytes, file.size())));
    buffer.resize(file.readAt(0, buffer.data(), buffer.size()));
    return true;
}

// A file larger than maxBytes is refused, not cut as ReadFileStart cuts it, and buffer is then
// left empty.
bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& buffer)
{
    // resize() keeps the memory a buffer already has; clear() would free it.
    buffer.resize(0);
    const RegularFile file(path);
    if (!file.isOpen() || file.size() > maxBytes)
        return false;
    buffer.resize(file.size());
    buffer.resize(file.readAt(0, buffer.data(), buffer.size()));
    return true;
}

// Also false when the memory is refused, so false does not mean that the file is missing.
bool ReadFileStart(const QString& path, qint64 maxBytes, BigBuffer& buffer)
{
    buffer.clear();
    const RegularFile file(path);
    if (!file.isOpen() || !buffer.resize(std::max<qint64>(0, std::min(maxBytes, file.size()))))
        return false;
    (void)buffer.resize(file.readAt(0, buffer.data(), buffer.size()));
    return true;
}

bool ReadWholeFile(const QString& path, qint64 maxBytes, BigBuffer& buffer)
{
    buffer.clear();
    const RegularFile file(path);
    if (!file.isOpen() || file.size() > maxBytes || !buffer.resize(file.size()))
        return false;
    (void)buffer.resize(file.readAt(0, buffer.data(), buffer.size()));
    return true;
}

} // namespace mapview
