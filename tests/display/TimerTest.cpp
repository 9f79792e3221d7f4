/*
 * Checks the timing chain from the frame schedule, which decides when a frame is due, through the
 * set of timers to the single timer that calls its handlers. Times are passed in as plain values
 * rather than read from a clock, so the results do not depend on how fast the test runs. Handlers
 * write to a log or counters, and the tests compare those with the expected calls, including when
 * handlers throw, re-enter the set or a timer is destroyed.
 */
#include "display/FrameSchedule.h"
#include "display/FrameTimers.h"
#include "fakes/TestWindows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace zuvalo::display {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// A point in time the given number of milliseconds after the clock's epoch; fractions are allowed.
FrameTime At(double ms) {
    return FrameTime{} + std::chrono::duration_cast<FrameTime::duration>(
                             std::chrono::duration<double, std::milli>(ms));
}

struct Recorded {
    std::vector<std::string> calls;
    // The handlers keep a pointer to this object, so it must stay in place for as long as the
    // timer can fire. The name is copied into them.
    void attach(TDXTimer& timer, const std::string& name) {
        timer.OnActivate = [this, name] {
            calls.push_back(name + ":activate");
        };
        timer.OnTimer = [this, name](int lag) {
            calls.push_back(name + ":tick" + std::to_string(lag));
        };
    }
};

TEST(DXTimer, LagCountCountsWholeIntervalsSinceThePreviousTick) {
    struct Case {
        int interval;
        std::vector<double> refreshes;
        std::vector<std::string> calls;
    };
    // The first tick reports 1, as there is no earlier tick to measure from. Later ones divide the
    // elapsed time and drop the fraction: 16.7 ms at interval 1 gives 16. With interval 40 and a
    // tick at 16, the refresh at 48 is 32 ms on and too early, while 64 is 48 ms on and ticks with
    // 1. Interval 0 must not divide by zero and counts like 1.
    const Case cases[] = {
        {1, {16.7, 33.4, 50.1, 100.2}, {"t:tick1", "t:tick16", "t:tick16", "t:tick50"}},
        // Interval above the refresh period: ticks once Interval has passed.
        {40, {16, 32, 48, 64, 80, 96, 112, 128}, {"t:tick1", "t:tick1", "t:tick1"}},
        {0, {10, 20}, {"t:tick1", "t:tick10"}},
    };
    for (const Case& c : cases) {
        TDXTimer timer;
        timer.Interval = c.interval;
        Recorded r;
        r.attach(timer, "t");
        for (double ms : c.refreshes) {
            timer.tick(At(ms), true);
        }
        EXPECT_EQ(r.calls, c.calls) << c.interval;
    }
}

TEST(DXTimer, TicksOnlyWhenEnabledAndActiveUnlessNotActiveOnly) {
    TDXTimer timer;
    Recorded r;
    r.attach(timer, "t");
    // The second argument says whether the application is active. A new timer has ActiveOnly set,
    // so this call does nothing.
    timer.tick(At(10), false);
    timer.SetEnabled(false);
    timer.tick(At(20), true);
    timer.ActiveOnly = false;
    timer.SetEnabled(true);
    timer.SetEnabled(true); // no change
    timer.tick(At(30), false);
    timer.tick(At(40), false);
    const std::vector<std::string> expected{"t:tick1", "t:tick10"};
    EXPECT_EQ(r.calls, expected) << "the first tick after enabling has LagCount 1";
}

TEST(FrameTimers, ActivationReachesEveryTimerInOrderEnabledOrNot) {
    FrameTimers timers;
    TDXTimer first;
    TDXTimer second;
    Recorded r;
    r.attach(first, "first");
    r.attach(second, "second");
    timers.add(first);
    timers.add(second);
    first.SetEnabled(false);
    timers.tick(At(16));
    EXPECT_TRUE(r.calls.empty()) << "no ticks before the application is active";
    timers.activate();
    // Reports 1 for the second timer: the refused tick at 16 does not count as a previous one.
    timers.tick(At(33));
    const std::vector<std::string> expected{"first:activate", "second:activate", "second:tick1"};
    EXPECT_EQ(r.calls, expected);
    timers.deactivate();
    timers.tick(At(50));
    EXPECT_EQ(r.calls.size(), 3u);
    EXPECT_FALSE(timers.wantsTicks());
}

TEST(FrameTimers, AFailingHandlerDoesNotStopTheOthers) {
    FrameTimers timers;
    TDXTimer failing;
    TDXTimer other;
    failing.OnActivate = [] {
        throw Error("Cannot make the surface");
    };
    failing.OnTimer = [](int) {
        throw Error("frame failed");
    };
    int otherTicks = 0;
    int otherActivations = 0;
    other.OnActivate = [&] {
        ++otherActivations;
    };
    other.OnTimer = [&](int) {
        ++otherTicks;
    };
    timers.add(failing);
    timers.add(other);

    // Without an error handler the first error is passed on once every timer ran.
    EXPECT_THROW(timers.activate(), Error);
    EXPECT_EQ(otherActivations, 1);

    std::vector<std::string> errors;
    timers.onError = [&](const std::exception& e) {
        errors.emplace_back(e.what());
    };
    // Activating again calls the handlers again, so otherActivations reaches 2. With onError set,
    // errors go there and activate no longer throws: one from the activation and one from each of
    // the two ticks.
    timers.activate();
    timers.tick(At(16));
    timers.tick(At(33));
    EXPECT_EQ(otherActivations, 2);
    EXPECT_EQ(otherTicks, 2);
    const std::vector<std::string> expected{"Cannot make the surface", "frame failed",
                                            "frame failed"};
    EXPECT_EQ(errors, expected) << "a failing timer keeps ticking";
}

TEST(FrameTimers, ATickDuringAHandlerIsSkipped) {
    FrameTimers timers;
    TDXTimer timer;
    int depth = 0;
    int ticks = 0;
    timer.OnTimer = [&](int) {
        ++ticks;
        ++depth;
        // The time is far past the interval, so the timer would be due. Without the guard in the
        // set the handler would be entered again and ticks would pass 1.
        timers.tick(At(1000)); // as if a box ran the event loop inside the handler
        --depth;
    };
    timers.add(timer);
    timers.activate();
    timers.tick(At(16));
    EXPECT_EQ(ticks, 1);
}

TEST(FrameTimers, TimersLeaveTheSetWhenDestroyedAndEnablingWakesTheClock) {
    FrameTimers timers;
    int wakeRequests = 0;
    timers.onWakeRequest = [&] {
        ++wakeRequests;
    };
    {
        TDXTimer timer;
        timers.add(timer);
        timer.SetEnabled(false);
        timer.SetEnabled(true);
        timers.activate();
        // True before the block ends, so the false after it comes from the timer's destruction.
        EXPECT_TRUE(timers.wantsTicks());
    }
    EXPECT_FALSE(timers.wantsTicks());
    // Disabling, activating and destroying a timer ask for no wake-up.
    EXPECT_EQ(wakeRequests, 2); // add, enable
    timers.tick(At(16));        // no dangling timer
}

TEST(FrameSchedule, DeadlinesAreStartPlusWholePeriodsAndMissedFramesAreDropped) {
    const FrameTime t0 = At(0);
    FrameSchedule schedule(t0, microseconds(16667));
    EXPECT_EQ(schedule.deadline(), t0 + microseconds(16667));
    EXPECT_FALSE(schedule.wake(At(16))) << "early: no frame";
    EXPECT_EQ(schedule.deadline(), t0 + microseconds(16667));
    EXPECT_TRUE(schedule.wake(At(17)));
    EXPECT_EQ(schedule.deadline(), t0 + 2 * microseconds(16667));
    EXPECT_EQ(schedule.dropped(), 0);
    // Woken 3.5 periods late: one frame runs, the deadlines in between are dropped.
    EXPECT_TRUE(schedule.wake(At(16.667 * 5.5)));
    EXPECT_EQ(schedule.deadline(), t0 + 6 * microseconds(16667));
    EXPECT_EQ(schedule.dropped(), 3);
    // After a pause the phase is kept and nothing counts as dropped.
    schedule.resume(At(1000));
    // 1000 / 16.667 is just under 60, so the next whole period after the pause is the 60th, at
    // 1000.02 ms. Counting from the start keeps the phase.
    EXPECT_EQ(schedule.deadline(), t0 + 60 * microseconds(16667));
    EXPECT_EQ(schedule.dropped(), 3);
    EXPECT_THROW(FrameSchedule(t0, milliseconds(0)), std::invalid_argument);
}

} // namespace
} // namespace zuvalo::display
