#pragma once

#include <cstdint>

namespace mapview {

// A small fixed-seed generator (xorshift64*), so the world comes out the same
// bytes on every run and every machine; the standard engines' distributions
// are not portable between library versions.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed);

    uint64_t next();
    // Uniform in [0, bound) for bound > 0, else 0.
    int below(int bound);
    // Uniform in [low, high], both included.
    int between(int low, int high);
    // Uniform in [low, high).
    double real(double low, double high);
    bool chance(int percent);

private:
    uint64_t state_;
};

} // namespace mapview
