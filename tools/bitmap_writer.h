#pragma once

#include "tools/little_endian.h"

#include <QByteArray>
#include <QImage>

namespace mapview {

// The bitmap layouts the game's map pictures come in.
enum class BitmapVariant {
    Rgb24BottomUp,
    Rgb24TopDown,
    Paletted8, // up to 256 colours, first come first served; others map to the nearest
    Rgb32,
};

// A complete bitmap file, signature included.
QByteArray EncodeBitmap(const QImage& image, BitmapVariant variant);
// A map picture file: the bitmap without its two-byte signature.
QByteArray EncodeMapPicture(const QImage& image, BitmapVariant variant);

} // namespace mapview
