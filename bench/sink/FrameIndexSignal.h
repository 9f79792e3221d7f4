#pragma once

// A music file whose samples say where in the track they are, and the reading of them back
// from a capture of the sound device. The file is 16-bit stereo: the left channel holds the
// frame's index modulo 2^15 and the right channel the index divided by 2^15, so each frame that
// reaches the device unchanged names its own place in the track, and a frame that was scaled,
// mixed or resampled on the way names nothing sensible (it breaks the count).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zuvalo::bench {

struct StereoSample {
    std::int16_t left = 0;
    std::int16_t right = 0;
};

// Frame indices below 2^30 fit the signal.
inline StereoSample EncodeFrameIndex(std::int64_t frame) {
    return {static_cast<std::int16_t>(frame & 0x7FFF), static_cast<std::int16_t>(frame >> 15)};
}

// The index a frame names, or -1 for a frame no index encodes to (a negative sample).
inline std::int64_t DecodeFrameIndex(std::int16_t left, std::int16_t right) {
    if (left < 0 || right < 0) {
        return -1;
    }
    return std::int64_t{right} << 15 | std::int64_t{left};
}

// Writes `frames` frames of the signal at `rate` Hz as a 16-bit stereo WAV file.
inline bool WriteFrameIndexWav(const std::string& path, int rate, std::int64_t frames) {
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.put(static_cast<char>(value >> (8 * i) & 0xFF));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(frames * 4);
    const auto sampleRate = static_cast<std::uint32_t>(rate);
    out << "RIFF";
    put(36 + dataBytes, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(2, 2); // channels
    put(sampleRate, 4);
    put(sampleRate * 4, 4); // bytes per second
    put(4, 2);              // bytes per frame
    put(16, 2);             // bits per sample
    out << "data";
    put(dataBytes, 4);
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        const StereoSample sample = EncodeFrameIndex(frame);
        put(static_cast<std::uint16_t>(sample.left), 2);
        put(static_cast<std::uint16_t>(sample.right), 2);
    }
    return static_cast<bool>(out);
}

// A stretch of a capture in which consecutive frames named consecutive track frames.
struct Segment {
    std::int64_t captureFrame = 0; // the capture's first frame of the stretch
    std::int64_t trackFrame = 0;   // the track frame it named
    std::int64_t length = 0;
};

// Reads the signal out of a capture fed block by block (16-bit interleaved stereo): the
// stretches where the track came through unchanged, and the frames that were neither silence
// nor part of such a stretch.
class FrameRunReader {
public:
    // Shorter runs of consecutive indices are taken for chance, not for the track.
    static constexpr std::int64_t kMinRun = 32;

    void feed(const std::int16_t* interleaved, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            const std::int16_t left = interleaved[2 * i];
            const std::int16_t right = interleaved[2 * i + 1];
            const std::int64_t index = DecodeFrameIndex(left, right);
            if (m_run.length > 0 && index >= 0 && index == m_run.trackFrame + m_run.length) {
                ++m_run.length;
            } else {
                closeRun();
                m_run = {m_captured, index, 1};
                m_runStartsSilent = left == 0 && right == 0;
            }
            ++m_captured;
        }
    }

    // Frames the capture lost (a hole in the stream): they break any run.
    void skip(std::size_t frames) {
        closeRun();
        m_captured += static_cast<std::int64_t>(frames);
    }

    // Call once the capture has ended.
    void finish() { closeRun(); }

    const std::vector<Segment>& segments() const { return m_segments; }
    std::int64_t strayFrames() const { return m_stray; }
    std::int64_t capturedFrames() const { return m_captured; }

private:
    void closeRun() {
        if (m_run.length >= kMinRun) {
            m_segments.push_back(m_run);
        } else if (m_run.length > 0) {
            m_stray += m_run.length - (m_runStartsSilent ? 1 : 0);
        }
        m_run = {};
    }

    Segment m_run;
    bool m_runStartsSilent = false;
    std::int64_t m_captured = 0;
    std::int64_t m_stray = 0;
    std::vector<Segment> m_segments;
};

// Which track frame the device was playing when it was at a given frame of the capture.
// Before the first stretch it has played nothing of the track and stands at its start, even
// when the first stretch begins further on (the track's first frames never reached it); after
// the last, it stands where that one ended. In a gap between stretches it goes evenly from
// where the earlier one ended to where the later one begins: it stands through an underrun
// (the track goes on where it stopped) and keeps its pace through a dropout (the track goes on
// as far on as the gap was long: those frames were played, but not heard). A later stretch
// that goes back in the track leaves it standing.
class DeviceTimeline {
public:
    explicit DeviceTimeline(std::vector<Segment> segments)
        : m_segments(std::move(segments)) {}

    bool empty() const { return m_segments.empty(); }

    // The first and the last capture frame that carried the track.
    double firstFrame() const { return static_cast<double>(m_segments.front().captureFrame); }
    double endFrame() const {
        return static_cast<double>(m_segments.back().captureFrame + m_segments.back().length);
    }

    double trackFrameAt(double captureFrame) const {
        if (m_segments.empty()) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        const auto after = std::upper_bound(m_segments.begin(), m_segments.end(), captureFrame,
                                            [](double frame, const Segment& s) {
                                                return frame < static_cast<double>(s.captureFrame);
                                            });
        if (after == m_segments.begin()) {
            return 0;
        }
        const Segment& s = *(after - 1);
        const double into = captureFrame - static_cast<double>(s.captureFrame);
        const double length = static_cast<double>(s.length);
        const double end = static_cast<double>(s.trackFrame) + length;
        if (into <= length || after == m_segments.end()) {
            return static_cast<double>(s.trackFrame) + std::min(into, length);
        }
        const double gap =
            static_cast<double>(after->captureFrame) - length - static_cast<double>(s.captureFrame);
        const double jump = static_cast<double>(after->trackFrame) - end;
        return jump > 0 ? end + jump * (into - length) / gap : end;
    }

private:
    std::vector<Segment> m_segments;
};

// A reading of the sink's clock: at `t` seconds it was playing frame `frame` of the capture.
struct ClockPoint {
    double t = 0;
    double frame = 0;
};

// The capture frame the sink was playing at each of `times` (seconds, ascending), from readings
// of its clock (ascending in t) that scatter and drift: the nominal pace plus the median, over
// the readings within `window` seconds either side, of how far the clock stood from it. NaN
// where no reading is that near.
inline std::vector<double> SinkFramesAt(const std::vector<ClockPoint>& clock,
                                        const std::vector<double>& times, double rate,
                                        double window) {
    std::vector<double> frames;
    frames.reserve(times.size());
    std::size_t first = 0;
    std::size_t end = 0;
    std::vector<double> ahead;
    for (const double t : times) {
        while (first < clock.size() && clock[first].t < t - window) {
            ++first;
        }
        end = std::max(end, first);
        while (end < clock.size() && clock[end].t <= t + window) {
            ++end;
        }
        ahead.clear();
        for (std::size_t i = first; i < end; ++i) {
            ahead.push_back(clock[i].frame - rate * clock[i].t);
        }
        if (ahead.empty()) {
            frames.push_back(std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const auto middle = ahead.begin() + static_cast<std::ptrdiff_t>(ahead.size() / 2);
        std::nth_element(ahead.begin(), middle, ahead.end());
        frames.push_back(rate * t + *middle);
    }
    return frames;
}

// The capture frame the sink was playing at each of `times` (seconds, ascending), from when the
// capture's blocks arrived (`arrivals`: t, the capture frames received by then; ascending in t),
// independent of the server's timing reports. A block cannot arrive before the sink rendered it,
// and the sink renders `renderAhead` frames before it plays them (its configured latency), so
// the latest arrivals within `window` seconds either side, the ones that came without delay,
// less that, say where it played. NaN where no arrival is that near.
inline std::vector<double> ArrivalFramesAt(const std::vector<ClockPoint>& arrivals,
                                           const std::vector<double>& times, double rate,
                                           double window, double renderAhead) {
    std::vector<double> frames;
    frames.reserve(times.size());
    std::size_t first = 0;
    for (const double t : times) {
        while (first < arrivals.size() && arrivals[first].t < t - window) {
            ++first;
        }
        double ahead = -std::numeric_limits<double>::infinity();
        for (std::size_t i = first; i < arrivals.size() && arrivals[i].t <= t + window; ++i) {
            ahead = std::max(ahead, arrivals[i].frame - rate * arrivals[i].t);
        }
        frames.push_back(std::isinf(ahead) ? std::numeric_limits<double>::quiet_NaN()
                                           : rate * t + ahead - renderAhead);
    }
    return frames;
}

// A sink's monitor passes on a rendered block only once the sink can no longer take it back:
// it holds back up to the sink's latency at the moment of each block (PulseAudio's delay queue
// of the capture, reported as its buffer latency), and the capture's own timing reports leave
// that out. The hold-back often stands still for seconds (for the first seconds of a song, a
// whole chunk of 20-100 frames) and then drops to nothing, so a capture frame reached the
// capture that much later than the sink rendered it. Adds to each of `readings` (capture frames
// at t, ascending) the hold-back that stood then, from the reports of it (`heldBack`: t,
// frames; ascending in t) either side. A reading between two reports more than `tolerance`
// frames apart is left out, as nobody knows which of the two held then. The readings stay as
// they are when there is no report.
inline std::vector<ClockPoint> WithHeldBack(const std::vector<ClockPoint>& readings,
                                            const std::vector<ClockPoint>& heldBack,
                                            double tolerance) {
    if (heldBack.empty()) {
        return readings;
    }
    std::vector<ClockPoint> out;
    out.reserve(readings.size());
    std::size_t after = 0; // the first report later than the reading
    for (const ClockPoint& reading : readings) {
        while (after < heldBack.size() && heldBack[after].t <= reading.t) {
            ++after;
        }
        const ClockPoint& before = heldBack[after > 0 ? after - 1 : 0];
        if (after > 0 && after < heldBack.size() &&
            std::abs(heldBack[after].frame - before.frame) > tolerance) {
            continue;
        }
        out.push_back({reading.t, reading.frame + before.frame});
    }
    return out;
}

} // namespace zuvalo::bench
