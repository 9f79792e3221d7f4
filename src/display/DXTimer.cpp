/*
 * Paces one window's handler against the refreshes its group hands over: an accepted tick stores
 * its instant, and the next one is measured from there.
 */
#include "display/DXTimer.h"

#include "display/FrameTimers.h"

#include <algorithm>

namespace zuvalo::display {

TDXTimer::~TDXTimer() {
    if (m_group != nullptr) {
        m_group->remove(*this);
    }
}

void TDXTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    m_lastTick.reset();
    if (enabled && m_group != nullptr && m_group->onWakeRequest) {
        m_group->onWakeRequest();
    }
}

void TDXTimer::tick(FrameTime now, bool active) {
    if (!wantsTicks(active)) {
        return;
    }
    const auto interval = std::chrono::milliseconds(std::max(1, Interval));
    int lagCount = 1;
    if (m_lastTick) {
        const auto elapsed = now - *m_lastTick;
        if (elapsed < interval) {
            return;
        }
        // Counts whole intervals only: with Interval 10 and 35 ms elapsed the handler gets 3, and
        // the remaining 5 ms are not carried over, since m_lastTick becomes `now`.
        lagCount = static_cast<int>(std::min<long long>(elapsed / interval, 0x7FFFFFFF));
    }
    m_lastTick = now;
    if (OnTimer) {
        OnTimer(lagCount);
    }
}

void TDXTimer::activate() {
    if (OnActivate) {
        OnActivate();
    }
}

} // namespace zuvalo::display
