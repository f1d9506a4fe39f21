#pragma once

#include "data/bitmap_layout.h"

#include <QImage>

namespace mapview {

// The bytes of one map file, whole rows at a time.
class MapFileBytes {
public:
    virtual ~MapFileBytes() = default;
    // count bytes from offset of the map file (which lacks the signature);
    // null when the file holds fewer. Valid until the next call.
    virtual const char* at(qint64 offset, qint64 count) = 0;
};

// The game stores its pictures as 24-bit or 8-bit paletted rows without
// compression behind the 40-byte header. The toolkit's general decoder spends
// most of a load on them, reading each pixel through colour masks and
// scales; these two are decoded here instead, to the same picture it makes:
// the same format, pixels, palette and resolution.
bool DecodesDirectly(const BitmapLayout& layout);

// Decodes such a picture, into reuse's memory when it has the picture's size
// and format and nobody else holds it, else into big memory. Null when the
// file gives fewer bytes than the layout promised.
QImage DecodeDirectly(const BitmapLayout& layout, MapFileBytes& file, QImage reuse);

} // namespace mapview
