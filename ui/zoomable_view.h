#pragma once

#include "ui/wheel_notches.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

class QLabel;

namespace mapview {

// How far a view zooms and how it fits, apart from any widget: one list of
// steps for every view, each view taking the part of it that suits what it
// shows, and one rule for fitting.
class Zoomable {
public:
    // Powers of two, so that a map shown above 1:1 has every pixel the same
    // whole block, and below it every screen pixel the same share of the map.
    static constexpr double kSteps[] = {1.0 / 16, 1.0 / 8, 0.25, 0.5, 1, 2, 4, 8};
    // Fitting goes below the smallest step when the content asks for it, but
    // not without end: a degenerate content must not give a zoom of nothing.
    static constexpr double kLeastFit = 1.0 / 256;

    // Both ends are steps of the list.
    constexpr Zoomable(double smallest, double largest) : smallest_(smallest), largest_(largest) { }

    double smallest() const { return smallest_; }
    double largest() const { return largest_; }
    double clamped(double zoom) const;
    // The next step of the view's range in from any zoom, fitted ones
    // included; the end of the range at its end.
    double stepIn(double zoom) const;
    double stepOut(double zoom) const;
    // The largest zoom at which all of content shows in area, no larger than
    // the view's largest step.
    double fitted(QSizeF content, QSize area) const;
    // The content's size in whole screen pixels at a zoom; a fitted content
    // is never a pixel over its area for a rounding error.
    static QSize scaled(QSizeF content, double zoom);

private:
    double smallest_;
    double largest_;
};

// "50%", "12.5%": the zoom as every view's status line says it.
QString ZoomText(double zoom);

// A scrolled, zoomed view of a content drawn by a subclass, with the same
// keys, wheel, drag and fit in every view: Plus and Minus step, 1 is 1:1,
// 0 fits, Ctrl with the wheel zooms about the pointer, and a press on bare
// content that moves farther than the desktop's drag distance pans.
//
// Coordinates: a content point is a viewport point plus offset(), in screen
// pixels of the content at the zoom in effect; a content smaller than the
// viewport is centred, so the offset is then negative.
class ZoomableView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kFit = 0;

    double zoom() const { return zoom_; }
    bool fitting() const { return fitting_; }
    const Zoomable& range() const { return range_; }
    // 1 for 1:1, kFit to fit the view, others clamped to the view's range.
    // The content point under anchor (a viewport point) stays there; without
    // an anchor, the one in the view's middle.
    void setZoom(double zoom, std::optional<QPoint> anchor = std::nullopt);
    void zoomIn(std::optional<QPoint> anchor = std::nullopt);
    void zoomOut(std::optional<QPoint> anchor = std::nullopt);

    QPoint offset() const;
    QSize contentSize() const { return Zoomable::scaled(unzoomedSize(), zoom_); }
    // Scrolls so that a content point is in the middle of the view, as near
    // as the scroll bars go.
    void centreOnContent(QPointF contentPoint);

signals:
    void zoomChanged(double zoom);

protected:
    ZoomableView(Zoomable range, QWidget* parent);

    // The content's size at 1:1.
    virtual QSizeF unzoomedSize() const = 0;
    // The content's size has changed: a fitting view fits it again.
    void contentResized();

    // A left press on bare content, which pans once it has moved far enough.
    void pressForDrag(QPoint at);
    // True while the press pans: the move is the drag's, not a hover.
    bool dragTo(QPoint at);
    // Ends the press; true when it panned, so that it is no click.
    bool releaseDrag();
    bool pressedForDrag() const { return pressed_; }

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyZoom(double zoom, QPoint anchor);
    void updateScrollBars();
    void setZoomValue(double zoom);

    Zoomable range_;
    double zoom_ = 1;
    bool fitting_ = false;
    WheelNotches wheel_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressAt_;
    QPoint pressScroll_;
};

// A status-line label that follows a view's zoom, for windows whose own
// status line says other things.
QLabel* NewZoomLabel(ZoomableView* view, QWidget* parent);

} // namespace mapview
