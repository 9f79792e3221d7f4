#include "tempo/Grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zuvalo::tempo {

int CoarserDivisor(int divisor) {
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

std::int32_t SnapMs(const TempoMap& map, std::int32_t timeMs, int divisor) {
    const double line = std::floor(map.nearestLineMs(timeMs, divisor) + 0.5);
    return static_cast<std::int32_t>(
        std::clamp(line, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                   static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

double OffGridMs(const TempoMap& map, std::int32_t timeMs, int divisor) {
    return timeMs - map.nearestLineMs(timeMs, divisor);
}

} // namespace zuvalo::tempo
