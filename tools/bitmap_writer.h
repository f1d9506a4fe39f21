#pragma once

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

// Little-endian fields appended to a file being written.
void PutU16(QByteArray& out, uint16_t v);
void PutU32(QByteArray& out, uint32_t v);

// A complete bitmap file, signature included.
QByteArray EncodeBitmap(const QImage& image, BitmapVariant variant);
// A map picture file: the bitmap without its two-byte signature.
QByteArray EncodeMapPicture(const QImage& image, BitmapVariant variant);

} // namespace mapview
