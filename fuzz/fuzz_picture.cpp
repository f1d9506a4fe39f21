#include "data/bitmap_layout.h"
#include "fuzz/fuzz_check.h"
#include "scene/map_picture.h"

#include <QBuffer>
#include <QImageReader>
#include <QtGlobal>

#include <cstring>

using namespace mapview;

namespace {

// The decoder alone, drawing into a picture first filled with one byte. Where
// it writes no pixel the fill shows through; the toolkit's own code carries
// no sanitizer, so this is how pixels it never wrote are caught.
QImage DecodeOver(const QByteArray& bitmap, const BitmapLayout& layout, uchar fill)
{
    QBuffer device;
    device.setData(bitmap);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    QImage picture(QSize(layout.Width, layout.Height), reader.imageFormat());
    if (picture.isNull())
        return {};
    std::memset(picture.bits(), fill, size_t(picture.sizeInBytes()));
    const uchar* prepared = picture.constBits();
    // A picture the decoder made itself says nothing about what it wrote.
    if (!reader.read(&picture) || picture.constBits() != prepared)
        return {};
    return picture;
}

bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    if (a.depth() < 8) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixelIndex(x, y) != b.pixelIndex(x, y))
                    return false;
        return true;
    }
    // Row padding is not part of the picture.
    const size_t used = size_t(a.width()) * size_t(a.depth() / 8);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), used) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The decoder warns about every odd palette; a quiet run is a fast one.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const BitmapLayout layout = InspectMapPicture(bytes);
    const QImage picture = DecodeMapPicture(bytes);
    if (!picture.isNull()) {
        FUZZ_CHECK(layout.PixelData != BitmapLayout::Pixels::Unusable);
        FUZZ_CHECK(picture.size() == QSize(layout.Width, layout.Height));
    }
    if (layout.PixelData == BitmapLayout::Pixels::Unusable)
        return 0;
    FUZZ_CHECK(layout.Width > 0 && layout.Height > 0 && qint64(layout.Width) * layout.Height <= kMaxPicturePixels);

    if (layout.PixelData == BitmapLayout::Pixels::Complete) {
        // Every pixel of a picture judged complete comes from the file.
        const QByteArray bitmap = QByteArray("BM", 2) + bytes.toByteArray();
        const QImage zeros = DecodeOver(bitmap, layout, 0x00);
        const QImage ones = DecodeOver(bitmap, layout, 0xff);
        if (!zeros.isNull() && !ones.isNull())
            FUZZ_CHECK(SamePixels(zeros, ones));
    }
    return 0;
}
