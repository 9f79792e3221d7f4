/*
 * Steps through the divisor list and measures note times against the tempo map's nearest line,
 * which SnapMs rounds to whole ms and OffGridMs leaves fractional.
 */
#include "tempo/Grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuvalo::tempo {

int CoarserDivisor(int divisor) {
    // Searching from the finest end makes the first smaller entry the nearest: 5 gives 4.
    for (auto it = kDivisors.rbegin(); it != kDivisors.rend(); ++it) {
        if (*it < divisor) {
            return *it;
        }
    }
    return kDivisors.front();
}

int FinerDivisor(int divisor) {
    for (const int listed : kDivisors) {
        if (listed > divisor) {
            return listed;
        }
    }
    return kDivisors.back();
}

std::int32_t RoundLineMs(double ms) {
    constexpr double kHalfTolerance = 1e-6;
    // 2.4999995 becomes 3, and -2.5 becomes -2.
    const double rounded = std::floor(ms + 0.5 + kHalfTolerance);
    // NaN fails every comparison, so the negation catches it; both limits apply before the cast,
    // which is undefined for values out of range.
    if (!(rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min()))) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(
        std::min(rounded, static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

std::int32_t SnapMs(const TempoMap& map, std::int32_t timeMs, int divisor) {
    return RoundLineMs(map.nearestLineMs(timeMs, divisor));
}

double OffGridMs(const TempoMap& map, std::int32_t timeMs, int divisor) {
    return timeMs - map.nearestLineMs(timeMs, divisor);
}

} // namespace zuvalo::tempo
