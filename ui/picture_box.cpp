#include "ui/picture_box.h"

#include <QPainter>

namespace mapview {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureBox::setPicture(const QImage& picture)
{
    const QSize area = contentsRect().size();
    if (picture.format() == QImage::Format_RGB32 && picture.size() == area) {
        // Already made for this box: shared, not copied.
        image_ = picture;
        update();
        return;
    }
    if (picture.format() == QImage::Format_RGB32 && picture.width() >= area.width() &&
        picture.height() >= area.height()) {
        // The usual map: one copy of the part that shows, nothing to fill.
        image_ = picture.copy(QRect(QPoint(0, 0), area));
        update();
        return;
    }
    image_ = QImage(area, QImage::Format_RGB32);
    image_.fill(palette().color(QPalette::Window));
    if (!picture.isNull()) {
        // Cut before converting: a whole large paletted picture would cost
        // more than the rest of the load, for pixels nobody can see.
        const QImage visible =
            picture.copy(QRect(QPoint(0, 0), area.boundedTo(picture.size()))).convertToFormat(QImage::Format_RGB32);
        QPainter painter(&image_);
        painter.drawImage(QPoint(0, 0), visible);
    }
    update();
}

void PictureBox::redraw(const std::function<void(QImage&)>& draw)
{
    const QSize area = contentsRect().size();
    if (image_.size() != area || image_.format() != QImage::Format_RGB32 || !image_.isDetached())
        image_ = QImage(area, QImage::Format_RGB32);
    draw(image_);
    update();
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    if (image_.size() != contentsRect().size())
        setPicture(QImage());
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), imageToShow());
}

} // namespace mapview
