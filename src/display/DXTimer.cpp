#include "display/DXTimer.h"

#include <algorithm>
#include <stdexcept>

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
