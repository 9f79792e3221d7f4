#pragma once

// The timing run the players share: play a track whose samples name their own frame, poll the
// player's position, and capture what the sound server's sink plays (its monitor) to learn,
// from outside the player, which track frame the device was playing at each moment. Writes the
// player's position minus the device's as a time series ($ZUVALO_BENCH_DIR/timing.<key>.csv)
// and three figures: the median offset, the p99 of its distance from that median, and how
// many captured frames named no track frame (0 when the chain passed the track bit for bit).
// When the device played what is learnt three ways. The figures use the server's raw timing
// reports at the server's own instants: what the sink rendered less its latency, the sink's own
// definition of what is heard. The second view is independent of those reports: the monitor
// hands over each block as the sink renders it (less what it holds back for a while, which the
// server reports and both views add back: see WithHeldBack), so the blocks that arrived without
// delay, less the sink's configured latency (how far ahead of its clock it renders: 5 ms on
// PulseAudio's null sink, 0 on PipeWire's, which plays a quantum as it takes it), say the same;
// timing.heard_agreement_ms is how far the two views disagree (p99). The third, the monitor
// stream's interpolated time (`.interpolated`), is the client library's smoothing of the
// reports and runs a millisecond or more off for the first seconds of a stream.
#include "BenchSupport.h"
#include "sink/FrameIndexSignal.h"
#include "sink/MonitorCapture.h"

#include <filesystem>
#include <iostream>

namespace zuvalo::bench {

// A player under test, as the timing run drives it.
struct TimedPlayer {
    std::string key; // names its CSV and figures
    std::function<void()> play;
    std::function<double()> positionMs;
    std::function<void()> stop;
    std::function<void()> idle = [] {
    };
};

constexpr double kTimingSeconds = 30;

// The signal's file at `rate` Hz, a little longer than the run; made when missing.
inline std::string TimingTrack(int rate) {
    const std::string path = FixtureDir() + "/frame-index-" + std::to_string(rate) + ".wav";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(FixtureDir());
        // Written aside first, so that a run cut short leaves no half a track behind.
        if (WriteFrameIndexWav(path + ".part", rate, static_cast<std::int64_t>(rate) * 32)) {
            std::filesystem::rename(path + ".part", path);
        }
    }
    return path;
}

// Plays the track for 30 s and writes the series and the figures; returns the exit code. Run
// again with the same figures, the p99 figures keep the worst run's.
inline int RunTiming(MonitorCapture& capture, const TimedPlayer& player, Figures& figures) {
    if (!capture.start()) {
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    player.play();
    const auto reported = Poll(player.positionMs, kTimingSeconds, start, player.idle, 5000);
    player.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    capture.stop();

    const FrameRunReader& reader = capture.reader();
    {
        // The monitor's hold-back (see WithHeldBack), already added to every view of the sink.
        std::vector<double> early;
        std::vector<double> later;
        for (const auto& held : capture.heldBack()) {
            (held.t - start < std::chrono::seconds(5) ? early : later).push_back(held.captureFrame);
        }
        std::printf(
            "  held back by the monitor: median %.0f frames over the first 5 s, %.0f after\n",
            Percentile(early, 0.5), Percentile(later, 0.5));
    }
    std::cout << "  the sink's configured latency: " << capture.configuredLatencyUs() / 1000
              << " ms\n";
    std::cout << "  capture of " << capture.sinkName() << ".monitor: " << reader.capturedFrames()
              << " frames, " << reader.segments().size() << " unbroken stretches of the track, "
              << reader.strayFrames() << " frames that name no track frame\n";
    const auto& segments = reader.segments();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const Segment& before = segments[i - 1];
        const Segment& after = segments[i];
        const auto gap = after.captureFrame - before.captureFrame - before.length;
        const auto jump = after.trackFrame - before.trackFrame - before.length;
        std::cout << "    at " << static_cast<double>(after.trackFrame) / capture.rate()
                  << " s of the track: the device played no track for "
                  << static_cast<double>(gap) * 1000 / capture.rate() << " ms, then went on "
                  << static_cast<double>(jump) * 1000 / capture.rate() << " ms further\n";
    }
    figures.set("timing.stray_frames." + player.key, static_cast<double>(reader.strayFrames()));
    const DeviceTimeline device(reader.segments());
    if (device.empty() || capture.clockSamples().size() < 2) {
        std::cerr << "  the track did not reach the device unchanged; no device position\n";
        return 1;
    }

    // The sink's clock: which capture frame it played at each reading of the position.
    std::vector<ClockPoint> clock;
    for (const auto& sample : capture.clockSamples()) {
        clock.push_back(
            {std::chrono::duration<double>(sample.t - start).count(), sample.captureFrame});
    }
    std::vector<double> times;
    for (const auto& r : reported) {
        times.push_back(r.t);
    }
    const std::vector<double> sinkFrames = SinkFramesAt(clock, times, capture.rate(), 0.25);
    std::vector<ClockPoint> rawClock;
    for (const auto& sample : capture.rawClockSamples()) {
        rawClock.push_back(
            {std::chrono::duration<double>(sample.t - start).count(), sample.captureFrame});
    }
    const std::vector<double> rawSinkFrames = SinkFramesAt(rawClock, times, capture.rate(), 0.25);
    // The second view, from the capture's own arrival times (see ArrivalFramesAt).
    std::vector<ClockPoint> arrivals;
    for (const auto& sample : capture.arrivals()) {
        arrivals.push_back(
            {std::chrono::duration<double>(sample.t - start).count(), sample.captureFrame});
    }
    const double renderAhead = std::isnan(capture.configuredLatencyUs())
                                   ? 0.0
                                   : capture.configuredLatencyUs() * capture.rate() / 1e6;
    const std::vector<double> arrivalSinkFrames =
        ArrivalFramesAt(arrivals, times, capture.rate(), 0.1, renderAhead);

    const char* dir = std::getenv("ZUVALO_BENCH_DIR");
    std::ofstream csv(std::string(dir != nullptr ? dir : ".") + "/timing." + player.key + ".csv");
    csv << "seconds,reported_ms,device_ms,offset_ms,interpolated_offset_ms,arrival_offset_ms\n";
    std::vector<double> offsets;
    std::vector<double> rawOffsets;
    std::vector<double> disagreement;
    std::vector<double> arrivalOffsets;
    for (std::size_t i = 0; i < reported.size(); ++i) {
        const Reading& r = reported[i];
        const double captureFrame = sinkFrames[i];
        if (std::isnan(captureFrame)) {
            continue; // no reading of the sink's clock near it
        }
        const double deviceMs = device.trackFrameAt(captureFrame) / capture.rate() * 1000;
        const double offset = r.value - deviceMs;
        const double rawDeviceMs =
            std::isnan(rawSinkFrames[i])
                ? std::numeric_limits<double>::quiet_NaN()
                : device.trackFrameAt(rawSinkFrames[i]) / capture.rate() * 1000;
        const double rawOffset = r.value - rawDeviceMs;
        // The server's raw reports are the truth where there are any (see the header comment).
        const bool raw = !std::isnan(rawOffset);
        const double arrivalOffset =
            std::isnan(arrivalSinkFrames[i])
                ? std::numeric_limits<double>::quiet_NaN()
                : r.value - device.trackFrameAt(arrivalSinkFrames[i]) / capture.rate() * 1000;
        csv << r.t << "," << r.value << "," << (raw ? rawDeviceMs : deviceMs) << ","
            << (raw ? rawOffset : offset) << "," << offset << "," << arrivalOffset << "\n";
        // Judged from the first 100 ms of play on: before that the device has not yet said
        // where it is.
        if (captureFrame >= device.firstFrame() && captureFrame <= device.endFrame() &&
            r.t >= 0.1) {
            offsets.push_back(offset);
            if (!std::isnan(rawOffset)) {
                rawOffsets.push_back(rawOffset);
                if (!std::isnan(arrivalSinkFrames[i])) {
                    // Where the two views put the sink, in its own frames.
                    disagreement.push_back(std::abs(rawSinkFrames[i] - arrivalSinkFrames[i]) /
                                           capture.rate() * 1000);
                    arrivalOffsets.push_back(arrivalOffset);
                }
            }
        }
    }
    // The median offset, and the p99 of the offsets' distance from it.
    const auto report = [&](const std::vector<double>& series, const std::string& suffix) {
        const double median = Percentile(series, 0.5);
        std::vector<double> spread;
        for (const double offset : series) {
            spread.push_back(std::abs(offset - median));
        }
        figures.set("timing.offset_median_ms." + player.key + suffix, median);
        figures.worst("timing.offset_p99_ms." + player.key + suffix, Percentile(spread, 0.99));
        std::printf("  this run's p99%s: %.3f ms\n", suffix.c_str(), Percentile(spread, 0.99));
    };
    if (rawOffsets.empty()) {
        report(offsets, "");
    } else {
        report(rawOffsets, "");
        report(offsets, ".interpolated");
        report(arrivalOffsets, ".arrival");
        // How far the two views of the device disagree: this player's is the goal's figure.
        figures.worst(player.key == "player" ? std::string("timing.heard_agreement_ms")
                                             : "timing.heard_agreement_ms." + player.key,
                      Percentile(disagreement, 0.99));
        std::printf("  the two views of the sink: median %.3f ms apart, p99 %.3f ms\n",
                    Percentile(disagreement, 0.5), Percentile(disagreement, 0.99));
    }
    return 0;
}

} // namespace zuvalo::bench
