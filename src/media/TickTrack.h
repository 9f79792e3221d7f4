#pragma once

#include <cstdint>
#include <vector>

namespace zuvalo {

// Assist ticks: a short click mixed into the music by the player itself, at the exact frame of
// each chosen song time, so a tick is heard exactly when the music at that time is. A player
// that can tick implements this beside MediaPlayer. UI thread only; the schedule is handed to the
// audio side without locks.
class TickTrack {
public:
    virtual ~TickTrack() = default;

    // The song times to tick at, in milliseconds, ascending (equal times tick once). Replaces the
    // earlier schedule; takes effect from the next block the output asks for.
    virtual void setTickTimes(std::vector<std::int32_t> timesMs) = 0;

    // Ticks on or off; the schedule is kept while off.
    virtual void setTicksEnabled(bool enabled) = 0;
    virtual bool ticksEnabled() const noexcept = 0;
};

} // namespace zuvalo
