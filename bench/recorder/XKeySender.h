#pragma once

#include "media/BenchSupport.h"
#include "recorder/SentKey.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace zuvalo::bench {

// Gives `window` the keyboard focus and sends `presses` lane key presses (Z, Left, Down, Up,
// Right, X in turn) through the X server's test extension: each a key-down, a key-up 15-25 ms
// later and a pause of 20-40 ms. `position` is read right before each key-down is sent and
// again once the server has taken it; it must be safe to call from this thread. With a `period`,
// key-downs are sent on that fixed schedule instead (each held 15-25 ms). Returns what was sent
// (empty without a display). With `exactPosition`, the unrounded position (ms) is read too,
// right after each of those readings. No key-down is sent once the position read before it has
// reached `lastKeyMs` (the sending ends there), so keys can be kept clear of the song's end.
std::vector<SentKey>
SendLaneKeys(unsigned long window, int presses, const std::function<std::int32_t()>& position,
             const std::atomic<bool>& stop,
             std::chrono::milliseconds period = std::chrono::milliseconds(0),
             const std::function<double()>& exactPosition = {},
             std::int32_t lastKeyMs = std::numeric_limits<std::int32_t>::max());

} // namespace zuvalo::bench
