#pragma once

#include <QByteArrayView>

#include <cstdint>

namespace mapview {

// What the header of a map picture promises, checked against the bytes that
// are really there. The toolkit's bitmap decoder trusts the header and leaves
// whatever memory it had in rows the file does not hold, so the header is
// judged here before any decoding.
struct BitmapLayout {
    enum class Pixels {
        Unusable,  // refuse: broken header, data missing, or too large
        Complete,  // every pixel is stored in the file
        RunLength, // RLE: pixels may be skipped and need a defined colour first
    };

    Pixels PixelData = Pixels::Unusable;
    int32_t Width = 0;
    int32_t Height = 0; // rows as shown, always positive
    int BitsPerPixel = 0;

    // Where the decoder finds the parts, as offsets into the map file (which
    // lacks the signature), and what it copies into the picture besides
    // pixels. Set whenever the picture is not unusable.
    uint32_t HeaderSize = 0;
    uint32_t Compression = 0;
    bool TopDown = false;
    qint64 PaletteOffset = 0;
    int PaletteColours = 0; // 0 above 8 bits a pixel
    int PaletteEntryBytes = 4;
    qint64 PixelOffset = 0; // the first stored row
    int32_t DotsPerMeterX = 0;
    int32_t DotsPerMeterY = 0;
};

// Most pixels a picture may decode to: 4 bytes each, within the toolkit's
// default allocation limit of 128 MB.
inline constexpr qint64 kMaxPicturePixels = 32 * 1024 * 1024;

// Largest map picture file the viewer reads at all: four bytes a pixel, a
// full palette and the largest header. A larger file is unusable whatever its
// header says.
inline constexpr qint64 kMaxMapPictureFileBytes = kMaxPicturePixels * 4 + 4096;

// The check reads nothing beyond this many leading bytes of the file.
inline constexpr qint64 kMapPictureHeaderBytes = 48;

// mapFileBytes is a map picture file: a bitmap without its "BM" signature.
BitmapLayout InspectMapPicture(QByteArrayView mapFileBytes);
// The same verdict from the file's first bytes (at least kMapPictureHeaderBytes
// of them, or the whole file when it is shorter) and its real size, so a
// picture can be judged without reading its pixels.
BitmapLayout InspectMapPicture(QByteArrayView leadingBytes, qint64 fileSize);

} // namespace mapview
