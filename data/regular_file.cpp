#include "data/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapview {

RegularFile::RegularFile(const QString& path)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    size_ = status.st_size;
}

RegularFile::~RegularFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

qint64 RegularFile::readAt(qint64 offset, char* data, qint64 length) const
{
    if (fd_ < 0 || offset < 0 || length <= 0 || offset >= size_)
        return 0;
    const qint64 wanted = std::min(length, size_ - offset);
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

QStringList FileNamesEndingIn(const QString& folder, QLatin1StringView suffix)
{
    QStringList names;
    DIR* entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return names;
    const int folderFd = ::dirfd(entries);
    while (const dirent* entry = ::readdir(entries)) {
        const size_t length = std::strlen(entry->d_name);
        // The suffix is ASCII, and no other character folds to an ASCII letter.
        if (length < size_t(suffix.size()) ||
            ::strncasecmp(entry->d_name + length - suffix.size(), suffix.data(), size_t(suffix.size())) != 0)
            continue;
        unsigned char type = entry->d_type;
        struct stat status {};
        if (type == DT_UNKNOWN) { // some file systems do not say
            if (::fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISREG(status.st_mode) ? DT_REG : S_ISLNK(status.st_mode) ? DT_LNK : DT_UNKNOWN;
        }
        if (type == DT_LNK) {
            if (::fstatat(folderFd, entry->d_name, &status, 0) != 0 || S_ISDIR(status.st_mode))
                continue;
        } else if (type != DT_REG) {
            continue;
        }
        names.append(QFile::decodeName(QByteArray(entry->d_name, qsizetype(length))));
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
    const RegularFile file(path);
    if (!file.isOpen() || offset < 0 || offset >= file.size() || length <= 0)
        return {};
    QByteArray bytes(std::min(length, file.size() - offset), Qt::Uninitialized);
    bytes.truncate(file.readAt(offset, bytes.data(), bytes.size()));
    return bytes;
}

bool ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& buffer)
{
    buffer.resize(0);
    const RegularFile file(path);
    if (!file.isOpen())
        return false;
    buffer.resize(std::max<qint64>(0, std::min(maxBytes, file.size())));
    buffer.resize(file.readAt(0, buffer.data(), buffer.size()));
    return true;
}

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

} // namespace mapview
