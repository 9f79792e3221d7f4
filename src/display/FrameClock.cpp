/*
 * Drives the timer set from a single-shot QTimer: each timeout asks the schedule whether a
 * deadline has passed, runs a frame if so, and arms the next timeout. The chain ends when no timer
 * wants ticks; resume() starts it again when a timer is enabled or added, or the application is
 * activated. A changed refresh rate replaces the schedule.
 */
#include "display/FrameClock.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace zuvalo::display {
namespace {

constexpr double kDefaultRefreshRate = 60.0;

std::chrono::nanoseconds PeriodOf(double hertz) {
    // The negated range test also catches NaN, for which both comparisons are false. The default
    // of 60 Hz gives 16666667 ns.
    if (!(hertz >= 1.0 && hertz <= 1000.0)) {
        hertz = kDefaultRefreshRate;
    }
    return std::chrono::nanoseconds(std::llround(1e9 / hertz));
}

} // namespace

FrameClock::FrameClock(Source source, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_schedule(FrameClockType::now(), PeriodOf(kDefaultRefreshRate)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { wake(FrameClockType::now()); });
    m_timers.onWakeRequest = [this] {
        resume();
    };
}

FrameClock::~FrameClock() = default;

void FrameClock::add(TDXTimer& timer) {
    m_timers.add(timer);
}

void FrameClock::setErrorHandler(std::function<void(const std::exception&)> handler) {
    m_timers.onError = std::move(handler);
}

void FrameClock::followApplication() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return;
    }
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    activate();
                } else {
                    deactivate();
                }
            });
    connect(app, &QGuiApplication::primaryScreenChanged, this,
            [this](QScreen* screen) { followScreen(screen); });
    // The signals above report only later changes, so the present screen and state are applied by
    // hand.
    followScreen(QGuiApplication::primaryScreen());
    if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
        activate();
    }
}

void FrameClock::followScreen(QScreen* screen) {
    // Dropped first, so that a screen that is no longer the primary one cannot set the rate. With
    // no new screen the last rate stays.
    disconnect(m_screenConnection);
    if (screen == nullptr) {
        return;
    }
    setRefreshRate(screen->refreshRate());
    m_screenConnection = connect(screen, &QScreen::refreshRateChanged, this,
                                 [this](qreal rate) { setRefreshRate(rate); });
}

void FrameClock::activate() {
    m_timers.activate();
    resume();
}

void FrameClock::deactivate() {
    // The pending timeout stays armed; its wake then stops the clock unless some timer ticks
    // without the focus.
    m_timers.deactivate();
}

void FrameClock::setRefreshRate(double hertz) {
    const auto period = PeriodOf(hertz);
    // A new schedule starts its phase at the present and its dropped count at zero, so an
    // unchanged rate leaves the old one in place.
    if (period != m_schedule.period()) {
        m_schedule = FrameSchedule(FrameClockType::now(), period);
    }
}

void FrameClock::tickAt(FrameTime now) {
    wake(now);
}

void FrameClock::wake(FrameTime now) {
    if (m_schedule.wake(now)) {
        ++m_frames;
        m_timers.tick(now);
    }
    scheduleNext();
}

void FrameClock::scheduleNext() {
    // Asked after the tick, so a handler that disabled the last timer puts the clock to sleep
    // here.
    if (m_source == Source::Manual || !m_timers.wantsTicks()) {
        m_timer.stop(); // sleeps until a timer is enabled or the application is activated
        return;
    }
    const auto wait = m_schedule.deadline() - FrameClockType::now();
    // Round up to whole milliseconds so the timer never fires before the deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    m_timer.start(static_cast<int>(std::max<long long>(0, ms)));
}

void FrameClock::resume() {
    if (m_source == Source::Manual || m_timer.isActive() || !m_timers.wantsTicks()) {
        return;
    }
    // Keep the phase of the deadlines; a clock that slept has dropped nothing.
    m_schedule.resume(FrameClockType::now());
    scheduleNext();
}

} // namespace zuvalo::display
