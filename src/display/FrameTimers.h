#pragma once

#include "display/DXTimer.h"
#include "display/FrameTime.h"

#include <exception>
#include <functional>
#include <vector>

namespace zuvalo::display {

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

} // namespace zuvalo::display
