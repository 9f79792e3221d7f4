/*
 * Holds the on/off state and the period, passing changes to an attached driver, whose ticks come
 * back through tick() to OnTimer.
 */
#include "timers/MessageTimer.h"

namespace zuvalo {

MessageTimer::MessageTimer(int intervalMs, bool enabled)
    : m_intervalMs(intervalMs)
    , m_enabled(enabled) {}

void MessageTimer::SetEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    if (m_driver != nullptr) {
        if (enabled) {
            m_driver->start(m_intervalMs);
        } else {
            m_driver->stop();
        }
    }
}

void MessageTimer::SetInterval(int intervalMs) {
    m_intervalMs = intervalMs;
    // While disabled the value is only stored; a later SetEnabled(true) hands it to the driver.
    if (m_enabled && m_driver != nullptr) {
        m_driver->start(m_intervalMs);
    }
}

void MessageTimer::tick() {
    if (m_enabled && OnTimer) {
        OnTimer();
    }
}

void MessageTimer::setDriver(Driver* driver) {
    // The old driver is stopped before its pointer is replaced; nullptr just detaches.
    if (m_driver != nullptr) {
        m_driver->stop();
    }
    m_driver = driver;
    if (m_driver != nullptr && m_enabled) {
        m_driver->start(m_intervalMs);
    }
}

} // namespace zuvalo
