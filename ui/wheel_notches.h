#pragma once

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

} // namespace mapview
