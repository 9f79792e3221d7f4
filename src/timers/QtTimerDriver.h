#pragma once

#include "timers/MessageTimer.h"

#include <QObject>
#include <QTimer>

namespace zuvalo {

// Drives a MessageTimer from a precise toolkit timer on the UI thread. Its ticks are events of
// the event loop, so they also arrive while a modal dialog or box is open. The driver must not
// outlive its timer; it detaches itself when destroyed.
class QtTimerDriver final : public QObject, private MessageTimer::Driver {
    Q_OBJECT
public:
    explicit QtTimerDriver(MessageTimer& timer, QObject* parent = nullptr);
    ~QtTimerDriver() override;
    QtTimerDriver(const QtTimerDriver&) = delete;
    QtTimerDriver& operator=(const QtTimerDriver&) = delete;

    bool running() const { return m_clock.isActive(); }

private:
    void start(int intervalMs) override;
    void stop() override;

    MessageTimer& m_timer;
    QTimer m_clock;
};

} // namespace zuvalo
