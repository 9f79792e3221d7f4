#include "media/AudioClock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace zuvalo {

namespace {
constexpr double kNsPerSecond = 1e9;
// A report this far off the nominal pace in the first moments of a play: the device's start.
constexpr double kSettlingJumpSeconds = 0.005;
} // namespace

AudioClock::AudioClock(double nominalRate)
    : AudioClock(nominalRate, Tuning{}) {}

AudioClock::AudioClock(double nominalRate, Tuning tuning)
    : m_tuning(tuning)
    , m_nominalRate(nominalRate)
    , m_rate(nominalRate) {
    reset(0);
}

AudioClock::Tuning AudioClock::tuningForJitter(double jitterSeconds, bool straysLeftOut) {
    Tuning tuning;
    if (jitterSeconds <= 0.0005) {
        tuning.steadyBandwidth = 0.7;
        tuning.narrowingSeconds = 0.05;
        tuning.outlierSeconds = 0.001;
        tuning.rewidenSeconds = 0.0005;
    }
    if (straysLeftOut) {
        // As wide as the reports' pace allows (see the loop in observe()).
        tuning.startBandwidth = 200;
        tuning.rewidenReports = 1;
    }
    return tuning;
}

void AudioClock::setNominalRate(double nominalRate) {
    m_nominalRate = nominalRate;
    m_rate = nominalRate;
}

void AudioClock::reset(double frame) {
    m_started = false;
    m_line = Line{frame, 0, 0, 0, frame, m_rate / kNsPerSecond, frame};
    m_lastRead.store(frame, std::memory_order_relaxed);
    publish(m_line);
}

void AudioClock::hold(Nanoseconds now) {
    const double here = frames(now);
    m_started = false;
    m_line = Line{here, now.count(), 0, now.count(), here, m_rate / kNsPerSecond, m_line.origin};
    publish(m_line);
}

void AudioClock::restartFit(std::int64_t nowNs, double consumedFrame) noexcept {
    m_fitStartNs = nowNs;
    m_fitStartFrame = consumedFrame;
    m_s0 = m_sx = m_sy = m_sxx = m_sxy = 0;
    m_fitRate = m_rate;
}

void AudioClock::observe(Nanoseconds now, double consumedFrame) noexcept {
    const std::int64_t nowNs = now.count();
    const auto extrapolationNs =
        static_cast<std::int64_t>(m_tuning.maxExtrapolationSeconds * kNsPerSecond);
    Line line = m_line;
    if (!m_started) {
        m_started = true;
        m_startNs = nowNs;
        m_lastNs = nowNs;
        restartFit(nowNs, consumedFrame);
        line.anchorFrame = consumedFrame;
        line.anchorNs = nowNs;
        line.slope = m_rate / kNsPerSecond;
        line.limitNs = nowNs + extrapolationNs;
        line.rate = m_rate / kNsPerSecond;
        m_line = line;
        publish(line);
        return;
    }

    const double dt = std::max(0.0, static_cast<double>(nowNs - m_lastNs) / kNsPerSecond);
    m_lastNs = nowNs;
    const double predicted = evaluate(line, nowNs);
    const double error = consumedFrame - predicted;

    const bool quietGap = dt > m_tuning.maxExtrapolationSeconds;
    if (quietGap || std::abs(error) > m_tuning.resyncSeconds * m_nominalRate) {
        // The device went quiet for a while, or the report is far off the line: what came
        // before says little about now. Restart the line without going backwards (waiting for
        // the device when ahead of it), fit the rate afresh from the one learnt, and lock again
        // with the wide loop.
        m_startNs = nowNs;
        restartFit(nowNs, consumedFrame);
        if (error > 0) {
            line.anchorFrame = consumedFrame;
            line.slope = m_rate / kNsPerSecond;
        } else {
            line.anchorFrame = predicted;
            line.slope = 0;
        }
    } else {
        // A report far off the rate fit's own line is taken for a hiccup of the report itself
        // (a late callback, a timing update) and kept out of the fit.
        const double outlier = m_tuning.outlierSeconds * m_nominalRate;
        bool hiccup = false;
        double x = static_cast<double>(nowNs - m_fitStartNs) / kNsPerSecond;
        double y = consumedFrame - m_fitStartFrame;
        if (x < m_tuning.minRateSpanSeconds &&
            std::abs(y - m_rate * x) > kSettlingJumpSeconds * m_nominalRate) {
            // The device is still settling (a sound server may take its first block at once):
            // the fit starts here, so the reports before the jump do not tilt it.
            restartFit(nowNs, consumedFrame);
            x = 0;
            y = 0;
        } else if (m_s0 >= 8 && x >= m_tuning.minRateSpanSeconds) {

            const double intercept = (m_sy - m_fitRate * m_sx) / m_s0;
            hiccup = std::abs(y - (intercept + m_fitRate * x)) > outlier;
        }
        // Reports that keep off the line are no hiccup: the device moved. Start the fit anew.
        m_hiccups = hiccup ? m_hiccups + 1 : 0;
        if (m_hiccups > 8) {
            restartFit(nowNs, consumedFrame);
            m_hiccups = 0;
            hiccup = false;
        }
        if (!hiccup) {
            // The device rate: weighted least squares over the reports since the fit started.
            const double decay = std::exp(-dt / m_tuning.rateMemorySeconds);
            m_s0 = m_s0 * decay + 1;
            m_sx = m_sx * decay + x;
            m_sy = m_sy * decay + y;
            m_sxx = m_sxx * decay + x * x;
            m_sxy = m_sxy * decay + x * y;
            const double spread = m_s0 * m_sxx - m_sx * m_sx;
            if (spread > 0) {
                m_fitRate = (m_s0 * m_sxy - m_sx * m_sy) / spread;
            }
            if (x >= m_tuning.minRateSpanSeconds && spread > 0) {
                m_rate = std::clamp(m_fitRate, m_nominalRate * 0.95, m_nominalRate * 1.05);
            }
        }
        // The phase: a first-order loop that bends the slope toward the report. An error beyond
        // the reports' scatter that persists (the device itself moved) widens it again until
        // it is worked off; a single stray report does not.
        m_offReports =
            std::abs(error) > m_tuning.rewidenSeconds * m_nominalRate ? m_offReports + 1 : 0;
        if (m_offReports >= m_tuning.rewidenReports) {
            m_startNs = nowNs;
        }
        const double age = static_cast<double>(nowNs - m_startNs) / kNsPerSecond;
        const double bandwidth =
            m_tuning.steadyBandwidth + (m_tuning.startBandwidth - m_tuning.steadyBandwidth) *
                                           std::exp(-age / m_tuning.narrowingSeconds);
        // Pulled in further than the whole error by the next report, the line would overshoot.
        const double gain = dt > 0 ? std::min(bandwidth, 1.0 / dt) : bandwidth;
        const double slope = std::clamp(m_rate + gain * error, 0.0, 2.0 * m_nominalRate);
        line.anchorFrame = predicted;
        line.slope = slope / kNsPerSecond;
    }
    line.anchorNs = nowNs;
    line.limitNs = nowNs + extrapolationNs;
    line.rate = m_rate / kNsPerSecond;
    m_line = line;
    publish(line);
}

double AudioClock::evaluate(const Line& line, std::int64_t nowNs) const noexcept {
    const std::int64_t until = std::min(nowNs, line.limitNs);
    return line.anchorFrame + line.slope * static_cast<double>(until - line.anchorNs);
}

double AudioClock::frames(Nanoseconds now) const noexcept {
    const Line line = read();
    double value = std::max(evaluate(line, now.count()), line.floor);
    double last = m_lastRead.load(std::memory_order_relaxed);
    while (value > last &&
           !m_lastRead.compare_exchange_weak(last, value, std::memory_order_relaxed)) {
    }
    return std::max(value, last);
}

double AudioClock::framesAt(Nanoseconds instant, Nanoseconds now) const noexcept {
    const double current = frames(now);
    if (instant >= now) {
        return current;
    }
    // The current line holds from its latest report on; before that the device ran at its
    // rate, which (unlike the line's slope, bent to pull its phase in) is what it played at.
    const Line line = read();
    const std::int64_t at = instant.count();
    const double value =
        at >= line.anchorNs
            ? evaluate(line, at)
            : line.anchorFrame - line.rate * static_cast<double>(line.anchorNs - at);
    return std::clamp(value, std::min(line.origin, current), current);
}

void AudioClock::publish(const Line& line) noexcept {
    const std::uint32_t sequence = m_sequence.load(std::memory_order_relaxed);
    m_sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    m_anchorFrame.store(line.anchorFrame, std::memory_order_relaxed);
    m_anchorNs.store(line.anchorNs, std::memory_order_relaxed);
    m_slope.store(line.slope, std::memory_order_relaxed);
    m_limitNs.store(line.limitNs, std::memory_order_relaxed);
    m_floor.store(line.floor, std::memory_order_relaxed);
    m_backRate.store(line.rate, std::memory_order_relaxed);
    m_origin.store(line.origin, std::memory_order_relaxed);
    m_sequence.store(sequence + 2, std::memory_order_release);
}

AudioClock::Line AudioClock::read() const noexcept {
    for (int attempt = 0;; ++attempt) {
        const std::uint32_t before = m_sequence.load(std::memory_order_acquire);
        Line line;
        line.anchorFrame = m_anchorFrame.load(std::memory_order_relaxed);
        line.anchorNs = m_anchorNs.load(std::memory_order_relaxed);
        line.slope = m_slope.load(std::memory_order_relaxed);
        line.limitNs = m_limitNs.load(std::memory_order_relaxed);
        line.floor = m_floor.load(std::memory_order_relaxed);
        line.rate = m_backRate.load(std::memory_order_relaxed);
        line.origin = m_origin.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        const std::uint32_t after = m_sequence.load(std::memory_order_relaxed);
        if (before == after && (before & 1U) == 0) {
            return line;
        }
        if (attempt > 64) {
            std::this_thread::yield();
        }
    }
}

} // namespace zuvalo
