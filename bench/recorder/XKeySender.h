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
// again once the server has taken it; it must be safe to call from this thread. Returns what was
// sent (empty without a display).
std::vector<SentKey> sendLaneKeys(unsigned long window, int presses,
                                  const std::function<std::int32_t()>& position,
                                  const std::atomic<bool>& stop);

} // namespace zuvalo::bench
