#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>

namespace zuvalo {

// The sink's position from timing reports that now and then come late. PipeWire's PulseAudio
// server sometimes answers with a read index a few milliseconds older than the instant it gives
// (its main loop had not yet heard of the graph's latest cycles): such a report lags the sink,
// by up to two quanta, for up to four reports in a row, and then the reports are back on the
// line. A report never runs ahead of the sink. So each report is kept as its phase, how far it
// lies off a line at the nominal rate, and the position follows the highest phase among the
// reports of the last `span`: late reports are passed over.
//
// A sink that really fell back (its graph missed a cycle) fell by whole quanta. Once the two
// newest reports say so (the higher of them a whole number of quanta below the reports before
// it, within half a millisecond), the fall is taken at once and the reports before it are
// forgotten; a late report lags by any amount, and two in a row that both match a whole number
// of quanta are rare. A fall of any other size is followed once every report of the span says
// so.
class LatePhases {
public:
    LatePhases(double rate, std::chrono::nanoseconds span)
        : m_rate(rate)
        , m_span(span) {}

    // A report: the sink had played `frames` at `at`. Reports come in the order of their `at`.
    // `quantum` is the graph's quantum in frames, or 0 while it is not known.
    void add(std::chrono::nanoseconds at, double frames, double quantum) noexcept {
        if (m_count == 0) {
            m_origin = at;
        }
        m_reports[m_next] = {at, frames - m_rate * seconds(at - m_origin)};
        m_next = (m_next + 1) % kKept;
        m_count = std::min(m_count + 1, kKept);
        if (quantum > 0 && m_count > kConfirming) {
            const double fall = highest(kConfirming, m_count) - highest(0, kConfirming);
            const double quanta = std::round(fall / quantum);
            if (quanta >= 1 && std::abs(fall - quanta * quantum) <= kWholeQuanta * m_rate) {
                m_count = kConfirming;
            }
        }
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
        return highest(0, m_count) + m_rate * seconds(now - m_origin);
    }

private:
    struct Report {
        std::chrono::nanoseconds at{0};
        double phase = 0;
    };
    static constexpr std::size_t kKept = 32;
    // The newest reports that must agree on a fall by whole quanta, and how close they must be.
    static constexpr std::size_t kConfirming = 2;
    static constexpr double kWholeQuanta = 0.0005; // seconds

    // The highest phase of the reports `first` to `last` (0 is the newest, `last` excluded) that
    // lie within the span of the newest.
    double highest(std::size_t first, std::size_t last) const noexcept {
        const std::chrono::nanoseconds from = m_reports[(m_next + kKept - 1) % kKept].at - m_span;
        double phase = -std::numeric_limits<double>::infinity();
        for (std::size_t i = first; i < last; ++i) {
            const Report& report = m_reports[(m_next + kKept - 1 - i) % kKept];
            if (report.at < from) {
                break;
            }
            phase = std::max(phase, report.phase);
        }
        return phase;
    }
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
