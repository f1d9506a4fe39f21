#include "ui/item_picture_view.h"

#include "data/regular_file.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

namespace mapview {

namespace {

// Item pictures are small icons. A file larger than the decoder's default
// allocation limit is refused unread rather than read whole on a hover.
constexpr qint64 kLargestItemPictureFile = qint64(128) * 1024 * 1024;

} // namespace

ItemPictureView::ItemPictureView(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void ItemPictureView::navigate(const QString& address)
{
    address_ = address;
    if (address.isEmpty()) {
        clear();
        return;
    }
    // A missing or broken file shows an empty view, as a browser would show
    // no picture. The decoder reads from memory: given the path, it would open
    // the file itself, and a FIFO in its place would hold the window for ever.
    QByteArray bytes;
    ReadWholeFile(address, kLargestItemPictureFile, bytes);
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device, "png");
    setPixmap(QPixmap::fromImage(reader.read()));
}

} // namespace mapview
