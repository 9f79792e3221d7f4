#pragma once

#include "display/FrameTime.h"

#include <chrono>

namespace zuvalo::display {

// The deadlines of a refresh-driven clock: t0 + k * period. When the clock wakes late, the
// frames it missed are dropped rather than run in a burst.
class FrameSchedule {
public:
    FrameSchedule(FrameTime start, std::chrono::nanoseconds period);

    FrameTime deadline() const { return m_start + m_period * m_index; }
    std::chrono::nanoseconds period() const { return m_period; }

    // The clock woke at `now`. Returns true when a frame is due (now >= deadline); the next
    // deadline is then the first one after `now`. Returns false, changing nothing, when early.
    bool wake(FrameTime now);
    // After a pause: the next deadline becomes the first one after `now`, counting no drops.
    void resume(FrameTime now);
    // Frames dropped so far because the clock woke after later deadlines had passed.
    long long dropped() const { return m_dropped; }

private:
    FrameTime m_start;
    std::chrono::nanoseconds m_period;
    long long m_index = 1;
    long long m_dropped = 0;
};

} // namespace zuvalo::display
