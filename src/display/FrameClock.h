#pragma once

#include "display/FrameSchedule.h"
#include "display/FrameTimers.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>

class QScreen;

namespace zuvalo::display {

// The one frame clock of the application. It ticks every enabled frame timer once per display
// refresh while the application is active, to deadlines t0 + k * period taken from the screen's
// refresh rate; when it wakes late it drops the missed frames instead of catching up. It waits
// with a precise single-shot timer, so the UI thread is never blocked and key presses are
// handled between frames. It also hands every activation of the application to the timers.
// With Source::Manual nothing runs by itself: tests call tickAt(). UI thread.
class FrameClock : public QObject {
    Q_OBJECT
public:
    enum class Source { Display, Manual };

    explicit FrameClock(Source source = Source::Display, QObject* parent = nullptr);
    ~FrameClock() override;

    // Timers tick in the order they were added (the windows' creation order).
    void add(TDXTimer& timer);
    FrameTimers& timers() { return m_timers; }

    // Where errors raised by the timers' handlers go (the application's error box).
    void setErrorHandler(std::function<void(const std::exception&)> handler);

    // Follows the application's activation and the primary screen's refresh rate.
    void followApplication();

    // The application gained or lost the focus.
    void activate();
    void deactivate();

    // The refresh rate in Hz; a rate outside 1..1000 means 60.
    void setRefreshRate(double hertz);
    std::chrono::nanoseconds period() const { return m_schedule.period(); }

    // Manual source: the clock "wakes" at `now`; a frame runs when a deadline has passed.
    void tickAt(FrameTime now);

    long long framesRun() const { return m_frames; }
    long long framesDropped() const { return m_schedule.dropped(); }
    bool sleeping() const { return !m_timer.isActive(); }

private:
    void wake(FrameTime now);
    void scheduleNext();
    void resume();
    void followScreen(QScreen* screen);

    Source m_source;
    FrameTimers m_timers;
    FrameSchedule m_schedule;
    QTimer m_timer;
    long long m_frames = 0;
    QMetaObject::Connection m_screenConnection;
};

} // namespace zuvalo::display
