#include "data/bitmap_layout.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/picture_checks.h"
#include "scene/direct_bitmap.h"
#include "scene/map_picture.h"

#include <QBuffer>
#include <QImageReader>

using namespace mapview;

namespace {

// The toolkit's decoder on the whole bitmap, as the viewer used it before it
// decoded the game's layouts itself.
QImage ToolkitDecode(QByteArrayView mapFileBytes)
{
    QBuffer device;
    device.setData(QByteArray("BM", 2) + mapFileBytes.toByteArray());
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "bmp");
    return reader.read();
}

bool SamePicture(const QImage& a, const QImage& b)
{
    return fuzz::SamePixels(a, b) && a.colorTable() == b.colorTable() && a.dotsPerMeterX() == b.dotsPerMeterX() &&
        a.dotsPerMeterY() == b.dotsPerMeterY();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::SilenceQtMessages();
    return 0;
}

// Every picture the viewer decodes itself comes out as the toolkit decodes
// it, or both refuse it; decoding into an earlier picture's memory changes
// nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const BitmapLayout layout = InspectMapPicture(bytes);
    if (!DecodesDirectly(layout))
        return 0;
    const QImage ours = DecodeMapPicture(bytes);
    const QImage theirs = ToolkitDecode(bytes);
    FUZZ_CHECK(ours.isNull() == theirs.isNull());
    if (ours.isNull())
        return 0;
    FUZZ_CHECK(SamePicture(ours, theirs));

    QImage earlier(ours.size(), ours.format());
    earlier.fill(0x5a);
    if (earlier.format() == QImage::Format_Indexed8)
        earlier.setColorTable({qRgb(1, 2, 3)});
    const QImage again = DecodeMapPicture(bytes, std::move(earlier));
    FUZZ_CHECK(SamePicture(again, theirs));
    return 0;
}
