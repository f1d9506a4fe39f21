/*
 * Reads the whole file into memory under a 128 MiB cap, then decodes it strictly as PNG whatever
 * its name; a failed read or decode gives a null image.
 */
#include "scene/item_picture.h"

#include "data/regular_file.h"

#include <QBuffer>
#include <QImageReader>

namespace mapview {

namespace {

constexpr qint64 kLargestItemPictureBytes = qint64(128) * 1024 * 1024;

} // namespace

QImage ReadItemPicture(const QString& path)
{
    QByteArray bytes;
    if (!ReadWholeFile(path, kLargestItemPictureBytes, bytes))
        return {};
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "png");
    return reader.read();
}

} // namespace mapview
