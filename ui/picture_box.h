#pragma once

#include <QFrame>
#include <QImage>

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
