#pragma once

#include <QPoint>
#include <QWheelEvent>

namespace mapview {

// Whole notches of a mouse wheel: fine-grained wheels send fractions of one,
// and a zoom step is a whole notch.
class WheelNotches {
public:
    // The whole notches turned so far, forward positive; the rest is kept
    // for the next turn.
    int turn(int angleDelta)
    {
        turned_ += angleDelta;
        const int notches = turned_ / kNotch;
        turned_ -= notches * kNotch;
        return notches;
    }

private:
    static constexpr int kNotch = 120;
    int turned_ = 0;
};

// Ctrl with the wheel zooms a view about the pointer, a step a whole notch;
// the wheel alone is left to scroll. True when the event was taken.
template <typename View>
bool ZoomWithWheel(View& view, WheelNotches& wheel, QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier))
        return false;
    const QPoint anchor = event->position().toPoint();
    for (int notches = wheel.turn(event->angleDelta().y()); notches != 0; notches -= notches > 0 ? 1 : -1) {
        if (notches > 0)
            view.zoomIn(anchor);
        else
            view.zoomOut(anchor);
    }
    event->accept();
    return true;
}

} // namespace mapview
