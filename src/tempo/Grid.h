#pragma once

#include "tempo/TempoMap.h"

#include <array>
#include <cstdint>

namespace zuvalo::tempo {

// The grid's divisors (lines a beat), coarsest first, and the one an editor starts with.
inline constexpr std::array<int, 8> kDivisors{1, 2, 3, 4, 6, 8, 12, 16};
inline constexpr int kStartDivisor = 4;

// The next divisor coarser / finer than `divisor`, staying at the ends. A divisor not in the
// list goes to the nearest listed one that way.
int CoarserDivisor(int divisor);
int FinerDivisor(int divisor);

// A grid line's fractional time rounded to the nearest ms, a half going up: times within a
// millionth of a ms below a half count as the half, since a line at x.5 comes out of binary
// arithmetic a hair either side of it. Held to the signed 32-bit range; NaN gives its minimum.
std::int32_t RoundLineMs(double ms);

// A note time put on the grid: the nearest line at `divisor` to `timeMs`, its time rounded to
// the nearest ms (RoundLineMs: a line at x.5 goes up). `timeMs` itself for an empty map.
std::int32_t SnapMs(const TempoMap& map, std::int32_t timeMs, int divisor);

// How far `timeMs` lies from its nearest line at `divisor` (positive: after it), in ms; 0 for an
// empty map. For showing how far off the grid a note is.
double OffGridMs(const TempoMap& map, std::int32_t timeMs, int divisor);

} // namespace zuvalo::tempo
