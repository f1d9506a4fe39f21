#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace mapview {

// A map picture file is a bitmap without its "BM" signature. The picture is
// decoded in memory with the signature put back, so nothing is ever written
// next to the game's files. A null image means the picture is unusable:
// broken, cut short, or claiming more pixels than it stores.
QImage DecodeMapPicture(QByteArrayView mapFileBytes);

// The whole picture file, or nothing when it is larger than any picture the
// decoder would accept.
QByteArray ReadMapPictureFile(const QString& path);

} // namespace mapview
