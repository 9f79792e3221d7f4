#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zuvalo {

// The playback position as the listener hears it, in frames of the track, kept between device
// callbacks by extrapolating along a monotonic clock.
//
// At every callback the audio thread reports how many frames the device has played at that
// instant. Those reports scatter (the callback's scheduling, the sound server's timing updates),
// so they are not used as they stand. The device's own rate (not the wall clock's) is a
// least-squares fit over the reports, exponentially forgetting over tens of seconds, that leaves
// out single reports far off it; the position is a line along that rate whose phase is pulled
// toward the reports by bending its slope, never by jumping, so it never runs backwards. The
// phase loop starts wide to lock quickly after play and narrows to filter the scatter; how
// narrow depends on how much the reports scatter (tuningForJitter).
//
// Threads: reset(), hold() and setNominalRate() are called with the device paused (no callback
// running); observe() only from the callback; frames() from any thread, lock-free, and it never
// waits for the audio thread.
class AudioClock {
public:
    using Nanoseconds = std::chrono::nanoseconds;

    struct Tuning {
        double startBandwidth = 40.0;     // phase loop, rad/s right after play
        double steadyBandwidth = 0.3;     // phase loop, rad/s once locked
        double narrowingSeconds = 0.05;   // how fast the phase loop narrows
        double rateMemorySeconds = 30;    // how long the rate fit remembers reports
        double minRateSpanSeconds = 0.25; // the fit's rate is used once it spans this long
        double outlierSeconds = 0.003;    // this far off the rate fit: a hiccup
        double rewidenSeconds = 0.015;    // reports this far off in a row widen the loop again
        int rewidenReports = 3;           // how many in a row
        double resyncSeconds = 0.080;     // a report this far off the line restarts the line
        double maxExtrapolationSeconds = 0.100; // no further than this past the latest report
    };

    explicit AudioClock(double nominalRate);
    AudioClock(double nominalRate, Tuning tuning);

    // A new device: forgets the learnt rate.
    void setNominalRate(double nominalRate);
    // Retunes the loop (with the device paused).
    void setTuning(const Tuning& tuning) { m_tuning = tuning; }

    // The loop for reports that scatter by `jitterSeconds`: narrow enough that the scatter
    // moves the position by no more than tens of microseconds, wide enough to follow the device.
    // Reports that hold no strays (`straysLeftOut`) are followed at once when they move: the
    // loop widens at the first one off the pace, and as wide as it can without overshooting.
    static Tuning tuningForJitter(double jitterSeconds, bool straysLeftOut = false);

    // Stopped at `frame`; the next observe() starts the line from there.
    void reset(double frame);

    // Stops the line where it is at `now` and keeps that position.
    void hold(Nanoseconds now);

    // One report from the audio callback: the device had consumed `consumedFrame` at `now`.
    void observe(Nanoseconds now, double consumedFrame) noexcept;

    // The position at `now`, never below the position of the last reset() or hold() and never
    // lower than an earlier reading.
    double frames(Nanoseconds now) const noexcept;

    // The position at an earlier `instant` (such as a key's own), read at `now`: the line
    // followed back along the learnt rate, never before the frame the play started from and
    // never past the position at `now`. An instant after `now` is read as `now`.
    double framesAt(Nanoseconds instant, Nanoseconds now) const noexcept;

    // The learnt device rate in frames per second.
    double rate() const noexcept { return m_rate; }

private:
    struct Line {
        double anchorFrame = 0;
        std::int64_t anchorNs = 0;
        double slope = 0; // frames per nanosecond
        std::int64_t limitNs = 0;
        double floor = 0;
        double rate = 0;   // the learnt rate, frames per nanosecond: the way back in time
        double origin = 0; // the frame the play started from: no reading back goes below it
    };
    void publish(const Line& line) noexcept;
    Line read() const noexcept;
    double evaluate(const Line& line, std::int64_t nowNs) const noexcept;

    Tuning m_tuning;
    double m_nominalRate;

    // Written by whichever thread owns the clock at the time (see the class comment).
    double m_rate;          // learnt device rate, frames per second
    bool m_started = false; // a report has arrived since reset()
    std::int64_t m_startNs = 0;
    std::int64_t m_lastNs = 0;
    // The rate fit: exponentially weighted sums of reports, relative to the first one.
    void restartFit(std::int64_t nowNs, double consumedFrame) noexcept;
    std::int64_t m_fitStartNs = 0;
    double m_fitStartFrame = 0;
    double m_s0 = 0, m_sx = 0, m_sy = 0, m_sxx = 0, m_sxy = 0;
    double m_fitRate = 0; // the fit's slope, used before it spans long enough to be trusted
    int m_hiccups = 0;    // reports in a row taken for hiccups
    int m_offReports = 0; // reports in a row beyond the re-widening limit
    Line m_line;          // the writer's copy

    // The published line: a sequence lock the reader retries on, never blocking the writer.
    std::atomic<std::uint32_t> m_sequence{0};
    std::atomic<double> m_anchorFrame{0};
    std::atomic<std::int64_t> m_anchorNs{0};
    std::atomic<double> m_slope{0};
    std::atomic<std::int64_t> m_limitNs{0};
    std::atomic<double> m_floor{0};
    std::atomic<double> m_backRate{0};
    std::atomic<double> m_origin{0};
    mutable std::atomic<double> m_lastRead{0};
};

} // namespace zuvalo
