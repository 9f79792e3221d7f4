#pragma once

#include "media/BenchSupport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace zuvalo::bench {

struct SentKey {
    std::int32_t positionMs; // the song's position right after the key-down was sent
    Clock::time_point at;    // when it was sent
};

// Gives `window` the keyboard focus and sends `presses` lane key presses (Z, Left, Down, Up,
// Right, X in turn) through the X server's test extension: each a key-down, a key-up 15-25 ms
// later and a pause of 20-40 ms. `position` is read right after each key-down has been sent;
// it must be safe to call from this thread. With a `period`, key-downs are sent on that fixed
// schedule instead (each held 15-25 ms). Returns what was sent (empty without a display).
std::vector<SentKey> sendLaneKeys(unsigned long window, int presses,
                                  const std::function<std::int32_t()>& position,
                                  const std::atomic<bool>& stop,
                                  std::chrono::milliseconds period = std::chrono::milliseconds(0));

} // namespace zuvalo::bench
