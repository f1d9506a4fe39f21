#include "data/bitmap_layout.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/picture_checks.h"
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceQtMessages();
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

    // Run-length headers may promise millions of pixels from a few bytes;
    // decoding those once more would slow the search down to a crawl.
    constexpr qint64 kMostRunLengthPixelsCompared = 1 << 16;
    if (layout.PixelData == BitmapLayout::Pixels::RunLength &&
        qint64(layout.Width) * layout.Height > kMostRunLengthPixelsCompared)
        return 0;
    // The viewer's decode reads zeros after a run-length picture, so a code
    // cut short is finished the same way every time; the reference gets them
    // too.
    QByteArray bitmap = QByteArray("BM", 2) + bytes.toByteArray();
    if (layout.PixelData == BitmapLayout::Pixels::RunLength)
        bitmap.append(kRunLengthZeroTail, '\0');
    const QImage zeros = DecodeOver(bitmap, layout, 0x00);
    if (zeros.isNull())
        return 0;
    if (layout.PixelData == BitmapLayout::Pixels::Complete) {
        // Every pixel of a picture judged complete comes from the file.
        const QImage ones = DecodeOver(bitmap, layout, 0xff);
        if (!ones.isNull())
            FUZZ_CHECK(fuzz::SamePixels(zeros, ones));
    } else if (!picture.isNull()) {
        // Pixels the runs skip are palette colour 0, whatever the memory held.
        FUZZ_CHECK(fuzz::SamePixels(picture, zeros));
    }
    return 0;
}
