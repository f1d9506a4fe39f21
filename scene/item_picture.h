#pragma once

#include <QImage>
#include <QString>

namespace mapview {

// An item's picture as the item panel shows it: the PNG file at path decoded
// from memory (a FIFO in its place never holds the reader), a file larger
// than the decoder's default allocation limit refused unread. Null for a
// missing, broken or oversized file.
QImage ReadItemPicture(const QString& path);

} // namespace mapview
