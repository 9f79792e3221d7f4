/*
 * Keeps a list of timers it does not own and passes refreshes and activations to them in order.
 * Membership is recorded on both sides, in this list and in the timer's back pointer, so whichever
 * is destroyed first detaches itself from the other. Both passes share one loop that copes with
 * handlers that change the list or throw.
 */
#include "display/FrameTimers.h"

#include <algorithm>

namespace zuvalo::display {

FrameTimers::~FrameTimers() {
    for (TDXTimer* timer : m_timers) {
        timer->m_group = nullptr;
    }
}

void FrameTimers::add(TDXTimer& timer) {
    if (timer.m_group == this) {
        return;
    }
    if (timer.m_group != nullptr) {
        // Leaving the old set first matters: once m_group changes, the timer's destructor can no
        // longer take it out of that list.
        timer.m_group->remove(timer);
    }
    timer.m_group = this;
    m_timers.push_back(&timer);
    if (onWakeRequest) {
        onWakeRequest();
    }
}

void FrameTimers::remove(TDXTimer& timer) {
    std::erase(m_timers, &timer);
    if (timer.m_group == this) {
        timer.m_group = nullptr;
    }
}

template <typename Call> void FrameTimers::forEachTimer(Call call) {
    m_running = true;
    std::exception_ptr unreported;
    // A handler may add or remove timers: work on a copy and skip the ones that left.
    const std::vector<TDXTimer*> timers = m_timers;
    for (TDXTimer* timer : timers) {
        // The pointer is only compared, not followed, so a timer destroyed by an earlier handler
        // is skipped untouched.
        if (std::find(m_timers.begin(), m_timers.end(), timer) == m_timers.end()) {
            continue;
        }
        try {
            call(*timer);
        } catch (const std::exception& error) {
            if (onError) {
                m_running = false; // the error box may run an event loop; let it tick others
                onError(error);
                m_running = true;
            } else if (!unreported) {
                unreported = std::current_exception();
            }
        }
    }
    m_running = false;
    if (unreported) {
        std::rethrow_exception(unreported);
    }
}

void FrameTimers::activate() {
    // Set before the pass, so a timer enabled inside OnActivate already counts as wanting ticks.
    m_active = true;
    forEachTimer([](TDXTimer& timer) { timer.activate(); });
}

void FrameTimers::tick(FrameTime now) {
    if (m_running) {
        return;
    }
    forEachTimer([&](TDXTimer& timer) { timer.tick(now, m_active); });
}

bool FrameTimers::wantsTicks() const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const TDXTimer* timer) { return timer->wantsTicks(m_active); });
}

} // namespace zuvalo::display
