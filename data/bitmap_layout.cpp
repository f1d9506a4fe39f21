#include "data/bitmap_layout.h"

#include "data/byte_reader.h"

#include <algorithm>
#include <optional>

namespace mapview {

namespace {

// Offsets below are those of the complete bitmap; the map file lacks its first
// two bytes.
constexpr qint64 kMissingSignature = 2;
constexpr qint64 kPixelOffsetField = 10;
constexpr qint64 kInfoHeader = 14;

// The header sizes the decoder reads. The old OS/2 header has 16-bit
// dimensions and 3-byte palette entries; from 108 bytes on the colour masks
// are part of the header. The decoder refuses every other size.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kOs2InfoHeaderSize = 64;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;
constexpr qint64 kColourMaskBytes = 12;

enum Compression : uint32_t { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

struct Header {
    int64_t Width = 0;
    int64_t Height = 0; // negative: stored top-down
    int Planes = 0;
    int Bits = 0;
    uint32_t Compression = Rgb;
    uint32_t ColoursUsed = 0;
    qint64 PaletteEntrySize = 4;
    int32_t DotsPerMeterX = 0;
    int32_t DotsPerMeterY = 0;
};

std::optional<Header> ReadHeader(const ByteReader& file, uint32_t headerSize)
{
    const auto at = [](qint64 bitmapOffset) { return bitmapOffset - kMissingSignature; };
    const auto u16 = [&](qint64 bitmapOffset) -> std::optional<int> {
        const auto v = file.int16At(at(bitmapOffset));
        return v ? std::optional<int>(static_cast<uint16_t>(*v)) : std::nullopt;
    };
    Header header;
    if (headerSize == kCoreHeaderSize) {
        // The decoder takes these dimensions as signed, like the larger headers.
        const auto w = file.int16At(at(kInfoHeader + 4));
        const auto h = file.int16At(at(kInfoHeader + 6));
        const auto planes = u16(kInfoHeader + 8);
        const auto bits = u16(kInfoHeader + 10);
        if (!w || !h || !planes || !bits)
            return std::nullopt;
        header.Width = *w;
        header.Height = *h;
        header.Planes = *planes;
        header.Bits = *bits;
        header.PaletteEntrySize = 3;
        return header;
    }
    if (headerSize != kInfoHeaderSize && headerSize != kOs2InfoHeaderSize && headerSize != kV4HeaderSize &&
        headerSize != kV5HeaderSize)
        return std::nullopt;
    const auto w = file.int32At(at(kInfoHeader + 4));
    const auto h = file.int32At(at(kInfoHeader + 8));
    const auto planes = u16(kInfoHeader + 12);
    const auto bits = u16(kInfoHeader + 14);
    const auto compression = file.uint32At(at(kInfoHeader + 16));
    const auto coloursUsed = file.uint32At(at(kInfoHeader + 32));
    const auto dotsPerMeterX = file.int32At(at(kInfoHeader + 24));
    const auto dotsPerMeterY = file.int32At(at(kInfoHeader + 28));
    if (!w || !h || !planes || !bits || !compression || !coloursUsed || !dotsPerMeterX || !dotsPerMeterY)
        return std::nullopt;
    header.DotsPerMeterX = *dotsPerMeterX;
    header.DotsPerMeterY = *dotsPerMeterY;
    header.Width = *w;
    header.Height = *h;
    header.Planes = *planes;
    header.Bits = *bits;
    header.Compression = *compression;
    header.ColoursUsed = *coloursUsed;
    return header;
}

bool IsKnownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

BitmapLayout InspectMapPicture(QByteArrayView mapFileBytes)
{
    return InspectMapPicture(mapFileBytes, mapFileBytes.size());
}

BitmapLayout InspectMapPicture(QByteArrayView leadingBytes, qint64 fileSize)
{
    static_assert(kMapPictureHeaderBytes == kInfoHeader + 36 - kMissingSignature,
                  "the colours-used field is the last one read");
    BitmapLayout layout;
    // Fewer leading bytes than the header needs would judge a whole file by
    // a part of its header.
    if (fileSize > kMaxMapPictureFileBytes || leadingBytes.size() > fileSize ||
        (leadingBytes.size() < kMapPictureHeaderBytes && leadingBytes.size() != fileSize))
        return layout;
    const ByteReader file(leadingBytes);
    const qint64 bitmapSize = fileSize + kMissingSignature;

    const auto pixelOffset = file.uint32At(kPixelOffsetField - kMissingSignature);
    const auto headerSize = file.uint32At(kInfoHeader - kMissingSignature);
    if (!pixelOffset || !headerSize)
        return layout;
    const auto header = ReadHeader(file, *headerSize);
    if (!header)
        return layout;

    const bool topDown = header->Height < 0;
    const int64_t width = header->Width;
    const int64_t height = topDown ? -header->Height : header->Height;
    const int bits = header->Bits;
    if (width <= 0 || height <= 0 || header->Planes != 1 || !IsKnownDepth(bits) || width * height > kMaxPicturePixels)
        return layout;

    const uint32_t compression = header->Compression;
    const bool runLength = (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4);
    const bool bitFields = compression == BitFields && (bits == 16 || bits == 32);
    // Run-length pictures are stored bottom-up only.
    if (runLength ? topDown : (compression != Rgb && !bitFields))
        return layout;

    // The decoder reads the header, the colour masks and the palette in turn
    // and never seeks back: an offset that points into them is ignored and the
    // pixels are read from where the palette ends.
    qint64 headerEnd = kInfoHeader + *headerSize;
    if (bitFields && *headerSize < kV4HeaderSize)
        headerEnd += kColourMaskBytes;
    const qint64 paletteStart = headerEnd;
    qint64 colours = 0;
    if (bits <= 8) {
        colours = header->ColoursUsed != 0 ? header->ColoursUsed : qint64(1) << bits;
        if (colours > 256)
            return layout;
        headerEnd += colours * header->PaletteEntrySize;
    }
    const qint64 pixelStart = std::max<qint64>(*pixelOffset, headerEnd);
    if (pixelStart >= bitmapSize)
        return layout;

    layout.Width = static_cast<int32_t>(width);
    layout.Height = static_cast<int32_t>(height);
    layout.BitsPerPixel = bits;
    layout.HeaderSize = *headerSize;
    layout.Compression = compression;
    layout.TopDown = topDown;
    layout.PaletteOffset = paletteStart - kMissingSignature;
    layout.PaletteColours = int(colours);
    layout.PaletteEntryBytes = int(header->PaletteEntrySize);
    layout.PixelOffset = pixelStart - kMissingSignature;
    layout.DotsPerMeterX = header->DotsPerMeterX;
    layout.DotsPerMeterY = header->DotsPerMeterY;
    if (runLength) {
        layout.PixelData = BitmapLayout::Pixels::RunLength;
        return layout;
    }
    const int64_t stride = (width * bits + 31) / 32 * 4;
    if (pixelStart + stride * height <= bitmapSize)
        layout.PixelData = BitmapLayout::Pixels::Complete;
    return layout;
}

} // namespace mapview
