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

// A map picture file is a bitmap without its "BM" signature. The picture is
// decoded in memory with the signature put back, so nothing is ever written
// next to the game's files. A null image means the picture is unusable:
// broken, cut short, or claiming more pixels than it stores.
QImage DecodeMapPicture(QByteArrayView mapFileBytes);

// The whole picture file, or nothing when it is larger than any picture the
// decoder would accept.
QByteArray ReadMapPictureFile(const QString& path);

} // namespace mapview
