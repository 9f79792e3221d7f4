#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace zuvalo::display {

using FrameClockType = std::chrono::steady_clock;
using FrameTime = FrameClockType::time_point;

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

// The frame timers one clock drives, in the order they were added (the windows' creation order).
// The clock calls activate()/deactivate() as the application gains and loses the focus and
// tick() once per display refresh. An error raised by one timer's handler goes to onError and
// the other timers still run. UI thread.
class FrameTimers {
public:
    FrameTimers() = default;
    FrameTimers(const FrameTimers&) = delete;
    FrameTimers& operator=(const FrameTimers&) = delete;
    ~FrameTimers();

    void add(TDXTimer& timer);
    void remove(TDXTimer& timer);

    // The application became active: fires every timer's OnActivate in order.
    void activate();
    void deactivate() { m_active = false; }
    bool active() const { return m_active; }

    // One display refresh. A tick that arrives while a handler of this set is still running (a
    // box opened by a handler runs its own event loop) is skipped.
    void tick(FrameTime now);

    // Whether any timer would tick now; the clock may sleep while none would.
    bool wantsTicks() const;

    // Where handler errors go. Without one they are passed on after the other timers ran.
    std::function<void(const std::exception&)> onError;
    // Called when a timer is enabled, so a sleeping clock can start again.
    std::function<void()> onWakeRequest;

private:
    friend class TDXTimer;
    template <typename Call> void forEachTimer(Call call);

    std::vector<TDXTimer*> m_timers;
    bool m_active = false;
    bool m_running = false;
};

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
