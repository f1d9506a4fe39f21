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
};

// Most pixels a picture may decode to: 4 bytes each, within the toolkit's
// default allocation limit of 128 MB.
inline constexpr qint64 kMaxPicturePixels = 32 * 1024 * 1024;

// mapFileBytes is a map picture file: a bitmap without its "BM" signature.
BitmapLayout InspectMapPicture(QByteArrayView mapFileBytes);

} // namespace mapview
