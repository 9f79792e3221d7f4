#pragma once

#include "timers/MessageTimer.h"

namespace zuvalo::fakes {

// Stands in for the toolkit timer behind a MessageTimer: counts how often the timer's rhythm is
// started and stopped, so a test sees whether enabling it again restarted it. The test ticks the
// timer by hand.
class CountingTimerDriver final : public MessageTimer::Driver {
public:
    void start(int) override { ++starts; }
    void stop() override { ++stops; }

    int starts = 0;
    int stops = 0;
};

} // namespace zuvalo::fakes
