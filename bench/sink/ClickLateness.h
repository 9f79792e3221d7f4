#pragma once

// How late keys came after the clicks of a click track as the sink played them, read from a
// capture of the sink's monitor. Shared by the calibration benchmark and its end-to-end test.
#include "sink/FrameIndexSignal.h"
#include "sink/MonitorCapture.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

namespace zuvalo::bench {

// The capture frames at which clicks begin: the first sample louder than `threshold` after at
// least `quietFrames` of samples no louder.
inline std::vector<std::int64_t> ClickOnsets(const std::vector<std::int16_t>& samples,
                                             std::int64_t quietFrames, int threshold = 1000) {
    std::vector<std::int64_t> onsets;
    std::int64_t quiet = quietFrames; // the capture starts in silence
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int{samples[i]}) <= threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= quietFrames) {
            onsets.push_back(static_cast<std::int64_t>(i));
        }
        quiet = 0;
    }
    return onsets;
}

// For each key instant (steady clock, ascending), how late it came after the nearest click
// onset as the sink played both, in ms: the capture frame the sink was playing at the instant
// (from the server's raw timing reports where there are any near, else the client's
// interpolated clock) less the onset's. NaN where neither says where the sink was.
inline std::vector<double>
KeyLateness(const MonitorCapture& capture, const std::vector<std::int64_t>& onsets,
            const std::vector<std::chrono::steady_clock::time_point>& keys) {
    std::vector<double> lateness(keys.size(), std::numeric_limits<double>::quiet_NaN());
    if (keys.empty() || onsets.empty()) {
        return lateness;
    }
    const auto epoch = keys.front() - std::chrono::seconds(60);
    const auto seconds = [epoch](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(t - epoch).count();
    };
    const auto points = [&](const std::vector<MonitorCapture::ClockSample>& samples) {
        std::vector<ClockPoint> out;
        for (const auto& sample : samples) {
            out.push_back({seconds(sample.t), sample.captureFrame});
        }
        return out;
    };
    std::vector<double> times;
    for (const auto& key : keys) {
        times.push_back(seconds(key));
    }
    const double rate = capture.rate();
    const std::vector<double> raw =
        SinkFramesAt(points(capture.rawClockSamples()), times, rate, 0.25);
    const std::vector<double> smooth =
        SinkFramesAt(points(capture.clockSamples()), times, rate, 0.25);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const double frame = std::isnan(raw[i]) ? smooth[i] : raw[i];
        if (std::isnan(frame)) {
            continue;
        }
        double nearest = std::numeric_limits<double>::infinity();
        for (const std::int64_t onset : onsets) {
            const double late = frame - static_cast<double>(onset);
            if (std::abs(late) < std::abs(nearest)) {
                nearest = late;
            }
        }
        lateness[i] = nearest / rate * 1000;
    }
    return lateness;
}

} // namespace zuvalo::bench
