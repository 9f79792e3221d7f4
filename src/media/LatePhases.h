#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <limits>

namespace zuvalo {

// The sink's position from timing reports that now and then come late. PipeWire's PulseAudio
// server sometimes answers with a read index a few milliseconds older than the instant it gives
// (its main loop had not yet heard of the graph's latest cycles): such a report lags the sink,
// by up to two quanta, for up to four reports in a row, and then the reports are back on the
// line. A report never runs ahead of the sink. So each report is kept as its phase, how far it
// lies off a line at the nominal rate, and the position follows the highest phase among the
// reports of the last `span`: late reports are passed over, and a sink that really fell back (it
// played a quantum late) is followed once every report of that span says so.
class LatePhases {
public:
    LatePhases(double rate, std::chrono::nanoseconds span)
        : m_rate(rate)
        , m_span(span) {}

    // A report: the sink had played `frames` at `at`. Reports come in the order of their `at`.
    void add(std::chrono::nanoseconds at, double frames) noexcept {
        if (m_count == 0) {
            m_origin = at;
        }
        m_reports[m_next] = {at, frames - m_rate * seconds(at - m_origin)};
        m_next = (m_next + 1) % kKept;
        m_count = std::min(m_count + 1, kKept);
    }

    // Forgets every report (the stream stopped or started anew).
    void clear() noexcept {
        m_count = 0;
        m_next = 0;
    }

    bool empty() const noexcept { return m_count == 0; }

    // The position at `now` along the highest phase of the last span; with no report, 0.
    double framesAt(std::chrono::nanoseconds now) const noexcept {
        if (m_count == 0) {
            return 0;
        }
        const std::chrono::nanoseconds from = m_reports[(m_next + kKept - 1) % kKept].at - m_span;
        double phase = -std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < m_count; ++i) {
            const Report& report = m_reports[(m_next + kKept - 1 - i) % kKept];
            if (report.at < from) {
                break;
            }
            phase = std::max(phase, report.phase);
        }
        return phase + m_rate * seconds(now - m_origin);
    }

private:
    struct Report {
        std::chrono::nanoseconds at{0};
        double phase = 0;
    };
    static constexpr std::size_t kKept = 32;
    static double seconds(std::chrono::nanoseconds span) noexcept {
        return std::chrono::duration<double>(span).count();
    }

    double m_rate;
    std::chrono::nanoseconds m_span;
    std::chrono::nanoseconds m_origin{0};
    std::array<Report, kKept> m_reports{};
    std::size_t m_next = 0;
    std::size_t m_count = 0;
};

} // namespace zuvalo
