#include "scene/map_picture.h"

#include "data/bitmap_layout.h"
#include "data/regular_file.h"
#include "scene/big_image.h"

#include <QIODevice>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <utility>

namespace mapview {

namespace {

constexpr char kSignature[2] = {'B', 'M'};

// Reads as the signature followed by the file's bytes, so a picture of many
// megabytes is decoded without being copied behind a two-byte prefix.
class SignedBitmapDevice final : public QIODevice {
public:
    explicit SignedBitmapDevice(QByteArrayView body) : body_(body) { }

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

bool ReadMapPictureFile(const QString& path, BigBuffer& buffer)
{
    return ReadWholeFile(path, kLargestMapPictureFile, buffer);
}

} // namespace mapview
