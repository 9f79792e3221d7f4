/*
 * Turns QTimer timeouts into tick() calls and lets the timer start and stop that clock.
 */
#include "timers/QtTimerDriver.h"

namespace zuvalo {

QtTimerDriver::QtTimerDriver(MessageTimer& timer, QObject* parent)
    : QObject(parent)
    , m_timer(timer) {
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, [this] { m_timer.tick(); });
    // Comes last because an enabled timer calls start() from within setDriver.
    m_timer.setDriver(this);
}

QtTimerDriver::~QtTimerDriver() {
    m_timer.setDriver(nullptr);
}

void QtTimerDriver::start(int intervalMs) {
    m_clock.start(intervalMs);
}

void QtTimerDriver::stop() {
    m_clock.stop();
}

} // namespace zuvalo
