#pragma once

#include <QFrame>
#include <QImage>

#include <functional>

namespace mapview {

// A sunken two-pixel frame that shows a picture unscaled at the top-left of
// its drawing area, cut at the edges. Only the part that can ever be seen is
// kept: the box never scrolls or changes size.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    // A null picture leaves the box blank in its background colour.
    virtual void setPicture(const QImage& picture);
    // Lets draw paint the whole drawing area into the box's own 32-bit image,
    // whose memory is kept from picture to picture: a new image of half a
    // megabyte per map faults in fresh pages.
    virtual void redraw(const std::function<void(QImage&)>& draw);
    // What the drawing area shows, one pixel per picture pixel.
    const QImage& image() const { return image_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    virtual const QImage& imageToShow() { return image_; }

private:
    QImage image_;
};

} // namespace mapview
