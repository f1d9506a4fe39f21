#include "scene/map_picture.h"

#include "data/bitmap_layout.h"
#include "data/regular_file.h"
#include "scene/big_image.h"
#include "scene/direct_bitmap.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mapview {

namespace {

constexpr char kSignature[2] = {'B', 'M'};

// What the decoder reads: the signature, the file's bytes, then for
// run-length pictures a tail of zeros. The decoder keeps going when a run's
// value or a jump's offsets are missing and uses a byte it never read, so a
// file cut inside a code would get pixels from whatever the stack held. Zeros
// finish such a code with palette colour 0, as skipped pixels are, and then
// read as ends of lines; the longest code (a 4-bit literal run: 2 + 128 + 1
// bytes) fits in the tail, so the decoder never runs dry inside one.
class MapPictureDevice : public QIODevice {
public:
    MapPictureDevice(qint64 bodySize, qint64 zeroTail) : bodySize_(bodySize), zeroTail_(zeroTail) { }

    qint64 size() const override { return qint64(sizeof kSignature) + bodySize_ + zeroTail_; }

protected:
    // Copies up to count bytes of the file from position; fewer when the
    // file gave fewer.
    virtual qint64 readBody(qint64 position, char* data, qint64 count) = 0;

    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 position = pos();
        qint64 done = 0;
        while (done < maxSize && position < qint64(sizeof kSignature))
            data[done++] = kSignature[position++];
        const qint64 bodyPosition = position - qint64(sizeof kSignature);
        const qint64 wanted = std::clamp<qint64>(bodySize_ - bodyPosition, 0, maxSize - done);
        const qint64 got = wanted > 0 ? readBody(bodyPosition, data + done, wanted) : 0;
        done += got;
        if (got < wanted)
            return done;
        const qint64 tailPosition = bodyPosition + got - bodySize_;
        const qint64 zeros = std::clamp<qint64>(zeroTail_ - tailPosition, 0, maxSize - done);
        std::memset(data + done, 0, size_t(zeros));
        return done + zeros;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 bodySize_;
    qint64 zeroTail_;
};

constexpr qint64 ZeroTail(const BitmapLayout& layout)
{
    return layout.PixelData == BitmapLayout::Pixels::RunLength ? kRunLengthZeroTail : 0;
}

// Over the file in memory, so a picture of many megabytes is decoded without
// being copied behind a two-byte prefix.
class SignedBitmapDevice final : public MapPictureDevice {
public:
    SignedBitmapDevice(QByteArrayView body, qint64 zeroTail) : MapPictureDevice(body.size(), zeroTail), body_(body) { }

protected:
    qint64 readBody(qint64 position, char* data, qint64 count) override
    {
        std::memcpy(data, body_.data() + position, size_t(count));
        return count;
    }

private:
    QByteArrayView body_;
};

// Over a file read in chunks as the decoder asks for them: a large picture
// needs no buffer of its whole file, whose fresh pages the first load of a
// larger map than before would pay for, nor a copy through it.
class SignedFileDevice final : public MapPictureDevice {
public:
    SignedFileDevice(const RegularFile& file, qint64 zeroTail) : MapPictureDevice(file.size(), zeroTail), file_(file) { }

    // Whether a read found less than the file's length promised: the file
    // was cut while it was read.
    bool cut() const { return cut_; }

protected:
    qint64 readBody(qint64 position, char* data, qint64 count) override
    {
        qint64 done = 0;
        while (done < count) {
            if (position < chunkStart_ || position >= chunkStart_ + chunk_.size()) {
                chunk_.resize(kChunkBytes);
                chunkStart_ = position;
                chunk_.resize(file_.readAt(position, chunk_.data(), kChunkBytes));
                if (chunk_.isEmpty()) {
                    cut_ = true;
                    break;
                }
            }
            const qint64 n = std::min<qint64>(count - done, chunkStart_ + chunk_.size() - position);
            std::memcpy(data + done, chunk_.constData() + (position - chunkStart_), size_t(n));
            done += n;
            position += n;
        }
        return done;
    }

private:
    // Fits the second-level cache, so the decoder reads what was just read.
    static constexpr qint64 kChunkBytes = 256 * 1024;

    const RegularFile& file_;
    QByteArray chunk_;
    qint64 chunkStart_ = 0;
    bool cut_ = false;
};

class MemoryBytes final : public MapFileBytes {
public:
    explicit MemoryBytes(QByteArrayView bytes) : bytes_(bytes) { }
    const char* at(qint64 offset, qint64 count) override
    {
        return offset >= 0 && count >= 0 && offset <= bytes_.size() - count ? bytes_.data() + offset : nullptr;
    }

private:
    QByteArrayView bytes_;
};

class FileBytes final : public MapFileBytes {
public:
    explicit FileBytes(const RegularFile& file) : file_(file) { }
    ~FileBytes() override
    {
        // A picture of very long rows does not leave one of them behind.
        if (buffer_.capacity() > kMostKeptBytes)
            buffer_ = QByteArray();
    }
    const char* at(qint64 offset, qint64 count) override
    {
        if (count < 0 || count > file_.size())
            return nullptr;
        buffer_.resize(count);
        return file_.readAt(offset, buffer_.data(), count) == count ? buffer_.constData() : nullptr;
    }

private:
    // Kept from decode to decode on each thread: a batch buffer of its own
    // per picture came from fresh pages, faulted in one by one.
    static QByteArray& threadBuffer()
    {
        thread_local QByteArray buffer;
        return buffer;
    }
    static constexpr qsizetype kMostKeptBytes = 1024 * 1024;

    const RegularFile& file_;
    QByteArray& buffer_ = threadBuffer();
};

QImage Decode(const BitmapLayout& layout, QIODevice& device, QImage reuse);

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
    if (DecodesDirectly(layout)) {
        MemoryBytes bytes(mapFileBytes);
        return DecodeDirectly(layout, bytes, std::move(reuse));
    }
    SignedBitmapDevice device(mapFileBytes, ZeroTail(layout));
    return Decode(layout, device, std::move(reuse));
}

QImage DecodeMapPictureFile(const QString& path, QImage reuse)
{
    const RegularFile file(path);
    char header[kMapPictureHeaderBytes];
    const qint64 headerBytes = file.readAt(0, header, kMapPictureHeaderBytes);
    if (!file.isOpen() || headerBytes != std::min<qint64>(kMapPictureHeaderBytes, file.size()))
        return {};
    const BitmapLayout layout = InspectMapPicture(QByteArrayView(header, headerBytes), file.size());
    if (layout.PixelData == BitmapLayout::Pixels::Unusable)
        return {};
    if (DecodesDirectly(layout)) {
        FileBytes bytes(file);
        return DecodeDirectly(layout, bytes, std::move(reuse));
    }
    SignedFileDevice device(file, ZeroTail(layout));
    QImage picture = Decode(layout, device, std::move(reuse));
    // Rows the decoder did not get would show whatever the memory held.
    if (device.cut())
        return {};
    return picture;
}

namespace {

QImage Decode(const BitmapLayout& layout, QIODevice& device, QImage reuse)
{
    // Unbuffered: the decoder reads a row at a time, and QIODevice's own
    // buffer would copy every byte once more on the way.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    QImageReader reader(&device, "bmp");
    const QSize size(layout.Width, layout.Height);
    // The decoder draws into the picture it is given when size and format
    // match what it would make, and makes a new one otherwise, in ordinary
    // memory whose pages fault in one by one: a picture that cannot be reused
    // is replaced by one in big memory before the decode.
    QImage picture = std::move(reuse);
    const QImage::Format format = reader.imageFormat();
    // (The decoder's own size of a top-down picture is upside down.)
    if (format != QImage::Format_Invalid &&
        (picture.size() != size || picture.format() != format || !picture.isDetached())) {
        picture = MakeBigImage(size, format);
    }
    const uchar* prepared = nullptr;
    if (layout.PixelData == BitmapLayout::Pixels::RunLength) {
        // Run-length pictures may skip pixels, which the decoder then leaves
        // as they were: start from a picture of palette colour 0 everywhere.
        if (reader.size() != size)
            return {};
        if (picture.size() != size || picture.format() != format)
            picture = QImage(size, format);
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

} // namespace

QByteArray ReadMapPictureFile(const QString& path)
{
    QByteArray bytes;
    ReadMapPictureFile(path, bytes);
    return bytes;
}

bool ReadMapPictureFile(const QString& path, QByteArray& buffer)
{
    // A huge file is refused by its size, without reading it.
    return ReadWholeFile(path, kLargestMapPictureFile, buffer);
}

} // namespace mapview
