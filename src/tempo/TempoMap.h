#pragma once

#include <vector>

namespace zuvalo::tempo {

// One stretch of steady tempo, from its first beat on; the first segment of a map also runs
// backwards before its first beat.
struct TempoSegment {
    double beatMs = 0.0; // the segment's first beat, ms from the start of the song (fractional)
    double bpm = 120.0;  // beats a minute (fractional)
    int beatsPerBar = 4;

    bool operator==(const TempoSegment&) const = default;
};

} // namespace zuvalo::tempo
