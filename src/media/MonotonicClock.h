#pragma once

#include <chrono>

namespace zuvalo {

// A source of monotonic time, passed in wherever timing matters so tests can drive it by hand.
// Safe to call from any thread, including the audio callback.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual std::chrono::nanoseconds now() const noexcept = 0;
};

// The system's steady clock.
class SteadyMonotonicClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const noexcept override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace zuvalo
