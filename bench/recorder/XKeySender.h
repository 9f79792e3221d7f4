#pragma once

#include "media/BenchSupport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace zuvalo::bench {

// The X server stamps a key-down when it takes it, between the two readings.
struct SentKey {
    std::int32_t beforeMs;   // the song's position right before the key-down was sent
    std::int32_t positionMs; // the song's position once the server had taken it
    Clock::time_point at;    // when it was sent
};

// Gives `window` the keyboard focus and sends `presses` lane key presses (Z, Left, Down, Up,
// Right, X in turn) through the X server's test extension: each a key-down, a key-up 15-25 ms
// later and a pause of 20-40 ms. `position` is read right before each key-down is sent and
// again once the server has taken it; it must be safe to call from this thread. With a `period`,
// key-downs are sent on that fixed schedule instead (each held 15-25 ms). Returns what was sent
// (empty without a display).
std::vector<SentKey> SendLaneKeys(unsigned long window, int presses,
                                  const std::function<std::int32_t()>& position,
                                  const std::atomic<bool>& stop,
                                  std::chrono::milliseconds period = std::chrono::milliseconds(0));

// How far a recorded step time (ms) lies outside the positions read around its key's send:
// negative before, positive after, 0 within.
inline double KeyToStepError(const SentKey& key, double recordedMs) {
    return recordedMs < key.beforeMs     ? recordedMs - key.beforeMs
           : recordedMs > key.positionMs ? recordedMs - key.positionMs
                                         : 0.0;
}

} // namespace zuvalo::bench
