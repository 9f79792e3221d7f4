#pragma once

#include <functional>

namespace zuvalo {

// A window's message timer: while enabled it calls OnTimer once per Interval milliseconds.
// Enabling a timer that is already enabled changes nothing, so its rhythm goes on: the next
// tick still comes one period after the previous one. The timer keeps no time itself: a Driver
// (a precise toolkit timer in the program) calls tick() at every period; tests call tick() by
// hand. UI thread only.
class MessageTimer {
public:
    // Starts and stops the periodic calls of tick().
    class Driver {
    public:
        // Begin calling tick() every `intervalMs`, the first call one period from now.
        virtual void start(int intervalMs) = 0;
        virtual void stop() = 0;

    protected:
        ~Driver() = default;
    };

    explicit MessageTimer(int intervalMs, bool enabled = false);
    MessageTimer(const MessageTimer&) = delete;
    MessageTimer& operator=(const MessageTimer&) = delete;
    ~MessageTimer() = default;

    bool Enabled() const { return m_enabled; }
    // True starts the ticks unless they already run; false stops them.
    void SetEnabled(bool enabled);

    int Interval() const { return m_intervalMs; }
    // A new interval takes effect at once: an enabled timer starts a fresh period.
    void SetInterval(int intervalMs);

    // Called at every tick while enabled.
    std::function<void()> OnTimer;

    // One period has passed: calls OnTimer when enabled. An error it raises is passed on.
    void tick();

    // Who keeps the time; nullptr leaves the timer to be ticked by hand. Not owned.
    void setDriver(Driver* driver);

private:
    int m_intervalMs;
    bool m_enabled;
    Driver* m_driver = nullptr;
};

} // namespace zuvalo
