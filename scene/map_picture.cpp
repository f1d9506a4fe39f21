#include "scene/map_picture.h"

#include "data/bitmap_layout.h"

#include <QFile>
#include <QIODevice>
#include <QImageReader>
#include <QList>

#include <algorithm>
#include <cstring>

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

// Decodes a run-length pixel stream (8 or 4 bits a pixel, rows stored
// bottom-up) into a paletted picture of the right size. Pixels the stream
// skips, by a jump or an early end of line or picture, are palette colour 0;
// indexes beyond the palette show black.
void DrawRunLengthPixels(QImage& picture, QByteArrayView stream, int bits)
{
    picture.fill(0);
    QList<QRgb> palette = picture.colorTable();
    palette.resize(256, qRgb(0, 0, 0));
    picture.setColorTable(palette);

    const int width = picture.width();
    const int height = picture.height();
    int x = 0;
    int y = 0; // rows counted from the bottom
    const auto put = [&](int index) {
        if (x >= width)
            return;
        picture.scanLine(height - 1 - y)[x] = uchar(index);
        ++x;
    };
    const auto byte = [&](qsizetype at) { return int(uint8_t(stream[at])); };
    // Pixel i of a run or literal: a whole byte, or alternately its high and
    // low half.
    const auto pixel = [&](int value, int i) { return bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0f); };

    qsizetype at = 0;
    while (y < height && at + 1 < stream.size()) {
        const int count = byte(at);
        const int code = byte(at + 1);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < width; ++i)
                put(pixel(code, i));
            continue;
        }
        if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of picture
            return;
        } else if (code == 2) { // jump right and up
            if (at + 1 >= stream.size())
                return;
            x = std::min(width, x + byte(at));
            y += byte(at + 1);
            at += 2;
        } else { // literal pixels, padded to a 16-bit boundary
            const qsizetype bytes = bits == 8 ? code : (code + 1) / 2;
            if (at + bytes > stream.size())
                return;
            for (int i = 0; i < code; ++i)
                put(pixel(byte(at + (bits == 8 ? i : i / 2)), i));
            at += bytes + (bytes & 1);
        }
    }
}

} // namespace

QImage DecodeMapPicture(QByteArrayView mapFileBytes)
{
    const BitmapLayout layout = InspectMapPicture(mapFileBytes);
    if (layout.PixelData == BitmapLayout::Pixels::Unusable)
        return {};

    SignedBitmapDevice device(mapFileBytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    QImage picture;
    if (!reader.read(&picture) || picture.size() != QSize(layout.Width, layout.Height))
        return {};
    if (layout.PixelData == BitmapLayout::Pixels::RunLength) {
        // The toolkit leaves pixels the runs skip as whatever memory it got;
        // its picture serves for the palette, the pixels are drawn anew.
        if (picture.format() != QImage::Format_Indexed8)
            return {};
        const qint64 start = layout.PixelStart - qint64(sizeof kSignature);
        DrawRunLengthPixels(picture, mapFileBytes.sliced(start), layout.BitsPerPixel);
    }
    return picture;
}

QByteArray ReadMapPictureFile(const QString& path)
{
    // A huge file is refused by its size, without reading it. Exactly the
    // file's size is asked for: read(n) reserves n bytes first, and fresh
    // memory costs a page fault per page touched on every load.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() > kLargestMapPictureFile)
        return {};
    return file.read(file.size());
}

} // namespace mapview
