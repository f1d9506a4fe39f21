/*
 * Turns a seed into a repeatable run of numbers. The helpers take their values from next(), which
 * advances the one state, so an added, dropped or reordered draw changes what follows.
 */
#include "tools/worldgen/random_stream.h"

namespace mapview {

RandomStream::RandomStream(uint64_t seed)
{
    // SplitMix64 scrambles the seed, so neighbouring seeds start far apart
    // and seed 0 does not leave xorshift stuck at zero.
    uint64_t z = seed + 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    state_ = (z ^ (z >> 31)) | 1;
}

uint64_t RandomStream::next()
{
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545f4914f6cdd1dull;
}

int RandomStream::below(int bound)
{
    // A bound of 0 or less spends no draw, while a bound of 1 gives 0 but still advances the
    // state.
    if (bound <= 0)
        return 0;
    return int((next() >> 11) % uint64_t(bound));
}

int RandomStream::between(int low, int high)
{
    return high < low ? low : low + below(high - low + 1);
}

double RandomStream::real(double low, double high)
{
    return low + (high - low) * double(next() >> 11) / double(uint64_t(1) << 53);
}

QPointF RandomStream::point(double left, double right, double top, double bottom)
{
    const double y = real(top, bottom);
    const double x = real(left, right);
    return {x, y};
}

bool RandomStream::chance(int percent)
{
    // below(100) gives 0 to 99, so 0 percent never passes and 100 always does.
    return below(100) < percent;
}

} // namespace mapview
