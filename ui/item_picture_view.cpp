#include "ui/item_picture_view.h"

#include "scene/item_picture.h"

#include <QPixmap>

namespace mapview {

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
    // no picture.
    setPixmap(QPixmap::fromImage(ReadItemPicture(address)));
}

} // namespace mapview
