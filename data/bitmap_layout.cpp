#include "data/bitmap_layout.h"

#include "data/byte_reader.h"

#include <cstdlib>

namespace mapview {

namespace {

// Offsets below are those of the complete bitmap; the map file lacks its first
// two bytes.
constexpr qint64 kMissingSignature = 2;
constexpr qint64 kPixelOffsetField = 10;
constexpr qint64 kInfoHeader = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;

enum Compression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

bool IsKnownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

BitmapLayout InspectMapPicture(QByteArrayView mapFileBytes)
{
    const ByteReader file(mapFileBytes);
    const auto at = [](qint64 bitmapOffset) { return bitmapOffset - kMissingSignature; };
    const qint64 bitmapSize = mapFileBytes.size() + kMissingSignature;

    BitmapLayout layout;
    const auto pixelOffset = file.uint32At(at(kPixelOffsetField));
    const auto headerSize = file.uint32At(at(kInfoHeader));
    if (!pixelOffset || !headerSize)
        return layout;

    int64_t width = 0;
    int64_t height = 0;
    int bits = 0;
    uint32_t compression = Rgb;
    if (*headerSize == kCoreHeaderSize) {
        const auto w = file.int16At(at(kInfoHeader + 4));
        const auto h = file.int16At(at(kInfoHeader + 6));
        const auto b = file.int16At(at(kInfoHeader + 10));
        if (!w || !h || !b)
            return layout;
        width = static_cast<uint16_t>(*w);
        height = static_cast<uint16_t>(*h);
        bits = *b;
    } else if (*headerSize >= kInfoHeaderSize) {
        const auto w = file.int32At(at(kInfoHeader + 4));
        const auto h = file.int32At(at(kInfoHeader + 8));
        const auto b = file.int16At(at(kInfoHeader + 14));
        const auto c = file.uint32At(at(kInfoHeader + 16));
        if (!w || !h || !b || !c)
            return layout;
        width = *w;
        height = *h;
        bits = *b;
        compression = *c;
    } else {
        return layout;
    }

    const bool topDown = height < 0;
    height = std::llabs(height);
    if (width <= 0 || height <= 0 || !IsKnownDepth(bits) || width * height > kMaxPicturePixels)
        return layout;
    if (*pixelOffset >= bitmapSize)
        return layout;

    layout.Width = static_cast<int32_t>(width);
    layout.Height = static_cast<int32_t>(height);
    layout.BitsPerPixel = bits;

    const bool runLength = (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4);
    if (runLength) {
        if (!topDown)
            layout.PixelData = BitmapLayout::Pixels::RunLength;
        return layout;
    }
    if (compression != Rgb && compression != BitFields && compression != AlphaBitFields)
        return layout;
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (*pixelOffset + stride * height <= bitmapSize)
        layout.PixelData = BitmapLayout::Pixels::Complete;
    return layout;
}

} // namespace mapview
