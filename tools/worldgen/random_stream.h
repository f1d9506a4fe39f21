#pragma once

#include <QPointF>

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
    // Uniform in [left, right) x [top, bottom), y drawn before x. Two draws
    // in the arguments of one call come in an order C++ leaves open (GCC
    // evaluates the last argument first, clang the first), and the world
    // would differ from compiler to compiler; it was first made by GCC.
    QPointF point(double left, double right, double top, double bottom);

private:
    uint64_t state_;
};

} // namespace mapview
