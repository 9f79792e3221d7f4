#pragma once

// A lane key sent to a window under test, and how far the note it made lies from it.
#include <chrono>
#include <cstdint>
#include <limits>

namespace zuvalo::bench {

// The X server stamps a key-down when it takes it, between the two readings.
struct SentKey {
    std::int32_t beforeMs;   // the song's position right before the key-down was sent
    std::int32_t positionMs; // the song's position once the server had taken it
    std::chrono::steady_clock::time_point at; // when it was sent
    // The same two positions unrounded, where the sender was given a way to read them.
    double exactBeforeMs = std::numeric_limits<double>::quiet_NaN();
    double exactPositionMs = std::numeric_limits<double>::quiet_NaN();
};

// How far a recorded step time (ms) lies outside the positions read around its key's send:
// negative before, positive after, 0 within.
inline double KeyToStepError(const SentKey& key, double recordedMs) {
    return recordedMs < key.beforeMs     ? recordedMs - key.beforeMs
           : recordedMs > key.positionMs ? recordedMs - key.positionMs
                                         : 0.0;
}

// How far a note in whole ms lies outside the unrounded positions read around its key's send:
// a note of n ms stands for every position from n to just short of n + 1 (positions are
// floored to whole ms), so it is on time when that millisecond meets the positions. Negative
// before, positive after, 0 on time.
inline double KeyToWholeMsNoteError(const SentKey& key, double noteMs) {
    return noteMs + 1 <= key.exactBeforeMs ? noteMs + 1 - key.exactBeforeMs
           : noteMs > key.exactPositionMs  ? noteMs - key.exactPositionMs
                                           : 0.0;
}

} // namespace zuvalo::bench
