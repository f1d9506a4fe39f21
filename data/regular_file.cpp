#include "data/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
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
