#pragma once

#include "data/bitmap_layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace mapview {

// Four bytes a pixel, a full palette and the largest header: no picture the
// decoder accepts comes from a larger file.
inline constexpr qint64 kLargestMapPictureFile = kMaxPicturePixels * 4 + 4096;

// Zero bytes the decoder reads after a run-length picture's file, so that a
// file cut inside a code still gives defined pixels.
inline constexpr qint64 kRunLengthZeroTail = 256;

// A map picture file is a bitmap without its "BM" signature. The picture is
// decoded in memory with the signature put back, so nothing is ever written
// next to the game's files. A null image means the picture is unusable:
// broken, cut short, or claiming more pixels than it stores.
QImage DecodeMapPicture(QByteArrayView mapFileBytes);
// The same, decoding into reuse's memory when it has the picture's size and
// format and nobody else holds it; a new picture is made in big memory
// (scene/big_image.h).
QImage DecodeMapPicture(QByteArrayView mapFileBytes, QImage reuse);
// The same straight from the file, read a chunk at a time as the decoder goes,
// without a buffer of the whole file; also null when the file is not a
// regular one, or was cut while it was read.
QImage DecodeMapPictureFile(const QString& path, QImage reuse);

// The whole picture file, or nothing when it is not a regular file or larger
// than any picture the decoder would accept.
QByteArray ReadMapPictureFile(const QString& path);
// The same into a buffer kept from load to load; false when nothing could
// be read. A file cut short while it is read gives the bytes that arrived.
bool ReadMapPictureFile(const QString& path, QByteArray& buffer);

} // namespace mapview
