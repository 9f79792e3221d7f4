#pragma once

#include "display/FrameTime.h"

#include <functional>
#include <optional>

namespace zuvalo::display {

class FrameTimers;

// The frame timer of one window. It does not keep time itself: the FrameTimers it belongs to
// hands it every display refresh (tick) and every activation of the application. UI thread.
class TDXTimer {
public:
    TDXTimer() = default;
    TDXTimer(const TDXTimer&) = delete;
    TDXTimer& operator=(const TDXTimer&) = delete;
    ~TDXTimer();

    bool Enabled() const { return m_enabled; }
    // True starts the ticks (no change when already enabled); false stops them.
    void SetEnabled(bool enabled);

    int Interval = 1;       // milliseconds; the slowest pace wanted (1: every refresh)
    bool ActiveOnly = true; // tick only while the application is the active one

    // Every activation of the application, enabled or not.
    std::function<void()> OnActivate;
    // Every tick; LagCount is the number of whole intervals since the previous tick (>= 1).
    std::function<void(int LagCount)> OnTimer;

    // A refresh at `now`: fires OnTimer when enabled and Interval has passed since the previous
    // tick (the first tick after enabling always fires). `active`: the application is active.
    void tick(FrameTime now, bool active);
    void activate();

    // Whether the timer would tick at a refresh while the application is (not) active.
    bool wantsTicks(bool active) const { return m_enabled && (active || !ActiveOnly); }

private:
    friend class FrameTimers;
    FrameTimers* m_group = nullptr;
    bool m_enabled = true;
    std::optional<FrameTime> m_lastTick;
};

} // namespace zuvalo::display
