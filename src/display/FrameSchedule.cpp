/*
 * Counts deadlines by index from a fixed start, so a late wake does not shift the later ones.
 */
#include "display/FrameSchedule.h"

#include <stdexcept>

namespace zuvalo::display {

FrameSchedule::FrameSchedule(FrameTime start, std::chrono::nanoseconds period)
    : m_start(start)
    , m_period(period) {
    if (period <= std::chrono::nanoseconds::zero()) {
        throw std::invalid_argument("frame period must be positive");
    }
}

bool FrameSchedule::wake(FrameTime now) {
    if (now < deadline()) {
        return false;
    }
    // With a period of 10, index 1 and a wake at 35, next is 4: deadline 40 follows and 2 frames
    // count as dropped.
    const long long next = (now - m_start) / m_period + 1;
    m_dropped += next - m_index - 1;
    m_index = next;
    return true;
}

void FrameSchedule::resume(FrameTime now) {
    if (now >= deadline()) {
        m_index = (now - m_start) / m_period + 1;
    }
}

} // namespace zuvalo::display
