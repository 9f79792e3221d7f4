/*
 * Checks how a FrameClock passes activations and ticks to the timers added to it. Most cases use
 * the manual source and hand tickAt made-up times, so no test waits for real refreshes. Two timers
 * write their calls to one shared log, whose order and length show who was called and how often.
 * Activation has to come before ticks reach the timers.
 */
#include "display/FrameClock.h"
#include "base/Error.h"

#include <QtTest>

#include <string>
#include <vector>

namespace zuvalo::display {

class FrameClockTest : public QObject {
    Q_OBJECT
private slots:
    void activationReachesTimersInCreationOrder();
    void onlyActiveApplicationsTickOncePerRefresh();
    void lateWakeDropsMissedFrames();
    void handlerErrorsGoToTheErrorHandler();
    void displayClockSleepsWhileNoTimerWantsTicks();
    void refreshRateSetsThePeriod();
};

namespace {

using std::chrono::microseconds;

// Two timers added to the clock recorder first, which fixes the order the tests expect in the log.
// The handlers capture this object's address, so it must stay where it was constructed.
struct Windows {
    TDXTimer recorder;
    TDXTimer previewer;
    std::vector<std::string> calls;
    explicit Windows(FrameClock& clock) {
        for (auto [timer, name] : {std::pair{&recorder, "recorder"}, {&previewer, "previewer"}}) {
            const std::string n = name;
            timer->OnActivate = [this, n] {
                calls.push_back(n + ":activate");
            };
            timer->OnTimer = [this, n](int) {
                calls.push_back(n + ":tick");
            };
            clock.add(*timer);
        }
    }
};

// Multiplying by a double gives a floating-point duration, which needs an explicit cast back to
// the clock's own type. For example, 2.5 periods of 20 ms land 50 ms after t.
FrameTime After(FrameTime t, double periods, microseconds period) {
    return t + std::chrono::duration_cast<FrameTime::duration>(period * periods);
}

} // namespace

void FrameClockTest::activationReachesTimersInCreationOrder() {
    FrameClock clock(FrameClock::Source::Manual);
    Windows w(clock);
    // Disabling a timer stops its ticks but not its activations, and activating an already active
    // clock reports to both timers again.
    w.recorder.SetEnabled(false);
    w.previewer.SetEnabled(false);
    clock.activate();
    clock.activate();
    const std::vector<std::string> expected{"recorder:activate", "previewer:activate",
                                            "recorder:activate", "previewer:activate"};
    QCOMPARE(w.calls, expected);
}

void FrameClockTest::onlyActiveApplicationsTickOncePerRefresh() {
    FrameClock clock(FrameClock::Source::Manual);
    clock.setRefreshRate(50); // 20 ms
    Windows w(clock);
    const FrameTime t0 = FrameClockType::now();
    clock.tickAt(After(t0, 1.5, microseconds(20000)));
    QVERIFY(w.calls.empty()); // not active yet
    clock.activate();
    w.calls.clear();
    clock.tickAt(After(t0, 2.5, microseconds(20000)));
    clock.tickAt(After(t0, 2.6, microseconds(20000))); // same refresh: no second frame
    const std::vector<std::string> once{"recorder:tick", "previewer:tick"};
    QCOMPARE(w.calls, once);
    clock.deactivate();
    clock.tickAt(After(t0, 3.5, microseconds(20000)));
    QCOMPARE(w.calls, once);
    // The ticks at 1.5, 2.5 and 3.5 periods count as frames although the timers heard only the
    // middle one. The tick at 2.6 falls in a refresh already served and is not counted.
    QCOMPARE(clock.framesRun(), 3);
}

void FrameClockTest::lateWakeDropsMissedFrames() {
    FrameClock clock(FrameClock::Source::Manual);
    clock.setRefreshRate(100); // 10 ms
    Windows w(clock);
    clock.activate();
    w.calls.clear();
    const FrameTime t0 = FrameClockType::now();
    clock.tickAt(After(t0, 1.2, microseconds(10000)));
    // The times are 12 ms and 62 ms, five periods apart, so four refreshes between them are
    // skipped. Each of the two frames calls both timers, giving four log entries.
    clock.tickAt(After(t0, 6.2, microseconds(10000))); // four refreshes late
    QCOMPARE(w.calls.size(), std::size_t{4});          // two frames, not a burst of six
    QVERIFY(clock.framesDropped() >= 4);
}

void FrameClockTest::handlerErrorsGoToTheErrorHandler() {
    FrameClock clock(FrameClock::Source::Manual);
    Windows w(clock);
    // Replaces the logging handler after the timer was added. The error must be caught per timer,
    // or the previewer, second in line, would miss its activation.
    w.recorder.OnActivate = [] {
        throw Error("Cannot make the surface");
    };
    QStringList errors;
    clock.setErrorHandler([&](const std::exception& e) { errors << QString::fromUtf8(e.what()); });
    clock.activate();
    QCOMPARE(errors, QStringList{QStringLiteral("Cannot make the surface")});
    QCOMPARE(w.calls, std::vector<std::string>{"previewer:activate"});
}

void FrameClockTest::displayClockSleepsWhileNoTimerWantsTicks() {
    FrameClock clock(FrameClock::Source::Display);
    Windows w(clock);
    QVERIFY(clock.sleeping()); // not active
    clock.activate();
    QVERIFY(!clock.sleeping());
    w.recorder.SetEnabled(false);
    w.previewer.SetEnabled(false);
    // Disabling the timers does not itself put the clock to sleep; the next tick finds nobody
    // wanting frames. Waking needs no tick.
    clock.tickAt(FrameClockType::now());
    QVERIFY(clock.sleeping());
    w.previewer.SetEnabled(true); // a note: the clock wakes
    QVERIFY(!clock.sleeping());
    clock.deactivate();
    clock.tickAt(FrameClockType::now());
    QVERIFY(clock.sleeping());
}

void FrameClockTest::refreshRateSetsThePeriod() {
    FrameClock clock(FrameClock::Source::Manual);
    clock.setRefreshRate(120);
    // The period is in nanoseconds: 1,000,000,000 / 120 = 8,333,333.3, rounded to the nearest
    // whole number. Rates that are zero, negative or absurdly high fall back to 60 per second,
    // 16,666,666.7 rounded up.
    QCOMPARE(clock.period().count(), 8333333);
    for (double unusable : {0.0, -5.0, 1e9}) {
        clock.setRefreshRate(unusable);
        QCOMPARE(clock.period().count(), 16666667);
    }
}

} // namespace zuvalo::display

QTEST_MAIN(zuvalo::display::FrameClockTest)
#include "FrameClockTest.moc"
