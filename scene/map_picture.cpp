#include "scene/map_picture.h"

#include "data/bitmap_layout.h"

#include <QFile>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mapview {

namespace {

constexpr char kSignature[2] = {'B', 'M'};

// Reads as the signature followed by the file's bytes, so a picture of many
// megabytes is decoded without being copied behind a two-byte prefix.
class SignedBitmapDevice final : public QIODevice {
public:
    explicit SignedBitmapDevice(QByteArrayView body) : body_(body) {}

    qint64 size() const override { return body_.size() + qint64(sizeof kSignature); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 position = pos();
        qint64 done = 0;
        while (done < maxSize && position < qint64(sizeof kSignature))
            data[done++] = kSignature[position++];
        const qint64 bodyPosition = position - qint64(sizeof kSignature);
        const qint64 count = std::min<qint64>(maxSize - done, body_.size() - bodyPosition);
        if (count > 0) {
            std::memcpy(data + done, body_.data() + bodyPosition, size_t(count));
            done += count;
        }
        return done;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArrayView body_;
};

} // namespace

QImage DecodeMapPicture(QByteArrayView mapFileBytes)
{
    return DecodeMapPicture(mapFileBytes, QImage());
}

QImage DecodeMapPicture(QByteArrayView mapFileBytes, QImage reuse)
{
    const BitmapLayout layout = InspectMapPicture(mapFileBytes);
    if (layout.PixelData == BitmapLayout::Pixels::Unusable)
        return {};

    SignedBitmapDevice device(mapFileBytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    const QSize size(layout.Width, layout.Height);
    // The decoder draws into the picture it is given when size and format
    // match what it would make, and makes a new one otherwise.
    QImage picture = std::move(reuse);
    const uchar* prepared = nullptr;
    if (layout.PixelData == BitmapLayout::Pixels::RunLength) {
        // Run-length pictures may skip pixels, which the decoder then leaves
        // as they were: start from a picture of palette colour 0 everywhere.
        if (reader.size() != size)
            return {};
        if (picture.size() != size || picture.format() != reader.imageFormat())
            picture = QImage(size, reader.imageFormat());
        if (picture.isNull())
            return {};
        picture.fill(0);
        prepared = picture.constBits();
    }
    if (!reader.read(&picture) || picture.size() != size)
        return {};
    // A picture of its own would hold whatever memory it got where pixels
    // were skipped.
    if (prepared && picture.constBits() != prepared)
        return {};
    return picture;
}

QByteArray ReadMapPictureFile(const QString& path)
{
    QByteArray bytes;
    ReadMapPictureFile(path, bytes);
    return bytes;
}

bool ReadMapPictureFile(const QString& path, QByteArray& buffer)
{
    buffer.resize(0); // keeps the memory for the next file
#ifdef Q_OS_UNIX
    // Not blocking on a pipe's open, and only a regular file: its size is
    // known before anything is read.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    // A huge file is refused by its size, without reading it.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > kLargestMapPictureFile) {
        ::close(fd);
        return false;
    }
    buffer.resize(qsizetype(status.st_size));
    qsizetype done = 0;
    while (done < buffer.size()) {
        const ssize_t count = ::read(fd, buffer.data() + done, size_t(buffer.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break; // cut short while being read: what arrived is the file
        done += count;
    }
    ::close(fd);
    buffer.resize(done);
    return true;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() > kLargestMapPictureFile)
        return false;
    buffer.resize(file.size());
    const qint64 count = file.read(buffer.data(), buffer.size());
    buffer.resize(count < 0 ? 0 : count);
    return count >= 0;
#endif
}

} // namespace mapview
