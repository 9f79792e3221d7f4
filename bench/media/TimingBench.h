#pragma once

// The timing run the players share: play a track whose samples name their own frame, poll the
// player's position, and capture what the sound server's sink plays (its monitor) to learn,
// from outside the player, which track frame the device was playing at each moment. Writes the
// player's position minus the device's as a time series ($ZUVALO_BENCH_DIR/timing.<key>.csv)
// and three figures: the median offset, the p99 of its distance from that median, and how
// many captured frames named no track frame (0 when the chain passed the track bit for bit).
// When the device is played at is learnt twice: from the monitor stream's interpolated time
// (the library's smoothed clock) and from the server's raw timing reports at the server's own
// instants (`.server_time`); timing.heard_agreement_ms is how far the two disagree (p99).
#include "BenchSupport.h"
#include "FrameIndexSignal.h"

#include <pulse/pulseaudio.h>

#include <filesystem>
#include <iostream>

namespace zuvalo::bench {

// Records the monitor of the sound server's default sink, 16-bit stereo at the sink's own rate,
// and reads the frame-index signal out of it on the server's thread. Each time a block arrives
// it also notes the stream's time: the position, in the capture, that the sink is playing now.
class MonitorCapture {
public:
    MonitorCapture() = default;
    ~MonitorCapture() { close(); }
    MonitorCapture(const MonitorCapture&) = delete;
    MonitorCapture& operator=(const MonitorCapture&) = delete;

    // Connects and finds the default sink; false, with the reason printed, when it cannot.
    bool connect() {
        m_loop = pa_threaded_mainloop_new();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "zuvalo timing bench");
        pa_context_set_state_callback(m_context, &MonitorCapture::wake, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(m_loop) < 0) {
            return fail("no sound server");
        }
        pa_threaded_mainloop_lock(m_loop);
        while (pa_context_get_state(m_context) != PA_CONTEXT_READY &&
               PA_CONTEXT_IS_GOOD(pa_context_get_state(m_context))) {
            pa_threaded_mainloop_wait(m_loop);
        }
        const bool ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
        if (ready) {
            await(pa_context_get_server_info(m_context, &MonitorCapture::serverInfo, this));
            await(pa_context_get_sink_info_by_name(m_context, m_sinkName.c_str(),
                                                   &MonitorCapture::sinkInfo, this));
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (!ready || m_monitorName.empty() || m_rate <= 0) {
            return fail("no sound server or no default sink");
        }
        return true;
    }

    int rate() const { return m_rate; }
    const std::string& sinkName() const { return m_sinkName; }

    bool start() {
        const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(m_rate), 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(5000, &spec));
        const auto flags = static_cast<pa_stream_flags_t>(
            PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY |
            PA_STREAM_DONT_MOVE);
        pa_threaded_mainloop_lock(m_loop);
        m_stream = pa_stream_new(m_context, "timing capture", &spec, nullptr);
        pa_stream_set_state_callback(m_stream, &MonitorCapture::streamChanged, this);
        pa_stream_set_read_callback(m_stream, &MonitorCapture::readable, this);
        bool ok = pa_stream_connect_record(m_stream, m_monitorName.c_str(), &attr, flags) == 0;
        while (ok && pa_stream_get_state(m_stream) == PA_STREAM_CREATING) {
            pa_threaded_mainloop_wait(m_loop);
        }
        ok = ok && pa_stream_get_state(m_stream) == PA_STREAM_READY;
        if (!ok) {
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        return ok || fail("cannot record " + m_monitorName);
    }

    // Ends the capture; the readings below are complete afterwards.
    void stop() {
        if (m_stream != nullptr) {
            pa_threaded_mainloop_lock(m_loop);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
            pa_threaded_mainloop_unlock(m_loop);
        }
        close();
        m_reader.finish();
    }

    const FrameRunReader& reader() const { return m_reader; }

    // When the sink played which capture frame: (steady time, capture frame) pairs.
    struct ClockSample {
        Clock::time_point t;
        double captureFrame;
    };
    const std::vector<ClockSample>& clockSamples() const { return m_clock; }

    // The same from the server's raw timing reports, without the client library's smoothing
    // and interpolation: at the server's own instant of each report (its clock is the machine's,
    // so no transport time is guessed), the capture frame the sink was playing by its own
    // latency. Asked for every 20 ms.
    const std::vector<ClockSample>& rawClockSamples() const { return m_rawClock; }

private:
    bool fail(const std::string& why) {
        std::cerr << "  capture: " << why << "\n";
        close();
        return false;
    }

    void close() {
        if (m_loop != nullptr) {
            pa_threaded_mainloop_stop(m_loop);
        }
        if (m_context != nullptr) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop != nullptr) {
            pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
        }
    }

    void await(pa_operation* op) {
        while (op != nullptr && pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            pa_threaded_mainloop_wait(m_loop);
        }
        if (op != nullptr) {
            pa_operation_unref(op);
        }
    }

    static void wake(pa_context*, void* self) {
        pa_threaded_mainloop_signal(static_cast<MonitorCapture*>(self)->m_loop, 0);
    }
    static void streamChanged(pa_stream*, void* self) {
        pa_threaded_mainloop_signal(static_cast<MonitorCapture*>(self)->m_loop, 0);
    }
    static void serverInfo(pa_context*, const pa_server_info* info, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        if (info != nullptr && info->default_sink_name != nullptr) {
            self->m_sinkName = info->default_sink_name;
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }
    static void sinkInfo(pa_context*, const pa_sink_info* info, int, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        if (info != nullptr) {
            self->m_monitorName = info->monitor_source_name;
            self->m_rate = static_cast<int>(info->sample_spec.rate);
        }
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }

    // A raw timing report: the server's wall-clock instant is moved to the steady clock by the
    // offset between the two clocks now.
    static void timingArrived(pa_stream* stream, int success, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        const pa_timing_info* info = pa_stream_get_timing_info(stream);
        if (success == 0 || info == nullptr || info->write_index_corrupt != 0 ||
            info->synchronized_clocks == 0) {
            return;
        }
        const auto steadyNow = Clock::now();
        const auto wallNow = std::chrono::system_clock::now();
        const auto serverWall = std::chrono::system_clock::time_point(
            std::chrono::seconds(info->timestamp.tv_sec) +
            std::chrono::microseconds(info->timestamp.tv_usec));
        const auto at =
            steadyNow - std::chrono::duration_cast<Clock::duration>(wallNow - serverWall);
        const double frames =
            static_cast<double>(info->write_index) / 4 +
            (static_cast<double>(info->source_usec) - static_cast<double>(info->sink_usec)) *
                self->m_rate / 1e6;
        self->m_rawClock.push_back({at, frames});
    }

    static void readable(pa_stream* stream, std::size_t, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        const void* bytes = nullptr;
        std::size_t length = 0;
        while (pa_stream_readable_size(stream) > 0 &&
               pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
            if (bytes == nullptr) {
                self->m_reader.skip(length / 4);
            } else {
                self->m_reader.feed(static_cast<const std::int16_t*>(bytes), length / 4);
            }
            pa_stream_drop(stream);
        }
        const Clock::time_point arrived = Clock::now();
        if (arrived - self->m_timingAsked >= std::chrono::milliseconds(20)) {
            self->m_timingAsked = arrived;
            if (pa_operation* asking =
                    pa_stream_update_timing_info(stream, &MonitorCapture::timingArrived, self)) {
                pa_operation_unref(asking);
            }
        }
        pa_usec_t usec = 0;
        if (pa_stream_get_time(stream, &usec) == 0 && usec > 0) {
            self->m_clock.push_back({Clock::now(), static_cast<double>(usec) * self->m_rate / 1e6});
        }
    }

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    std::string m_sinkName;
    std::string m_monitorName;
    int m_rate = 0;
    FrameRunReader m_reader;
    std::vector<ClockSample> m_clock;
    std::vector<ClockSample> m_rawClock;
    Clock::time_point m_timingAsked{};
};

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
inline std::string timingTrack(int rate) {
    const std::string path = fixtureDir() + "/frame-index-" + std::to_string(rate) + ".wav";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(fixtureDir());
        // Written aside first, so that a run cut short leaves no half a track behind.
        if (writeFrameIndexWav(path + ".part", rate, static_cast<std::int64_t>(rate) * 32)) {
            std::filesystem::rename(path + ".part", path);
        }
    }
    return path;
}

// Plays the track for 30 s and writes the series and the figures; returns the exit code. Run
// again with the same figures, the p99 figures keep the worst run's.
inline int runTiming(MonitorCapture& capture, const TimedPlayer& player, Figures& figures) {
    if (!capture.start()) {
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    player.play();
    const auto reported = poll(player.positionMs, kTimingSeconds, start, player.idle, 5000);
    player.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    capture.stop();

    const FrameRunReader& reader = capture.reader();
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
    const std::vector<double> sinkFrames = sinkFramesAt(clock, times, capture.rate(), 0.25);
    std::vector<ClockPoint> rawClock;
    for (const auto& sample : capture.rawClockSamples()) {
        rawClock.push_back(
            {std::chrono::duration<double>(sample.t - start).count(), sample.captureFrame});
    }
    const std::vector<double> rawSinkFrames = sinkFramesAt(rawClock, times, capture.rate(), 0.25);

    const char* dir = std::getenv("ZUVALO_BENCH_DIR");
    std::ofstream csv(std::string(dir != nullptr ? dir : ".") + "/timing." + player.key + ".csv");
    csv << "seconds,reported_ms,device_ms,offset_ms,raw_offset_ms\n";
    std::vector<double> offsets;
    std::vector<double> rawOffsets;
    std::vector<double> disagreement;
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
        csv << r.t << "," << r.value << "," << deviceMs << "," << offset << "," << rawOffset
            << "\n";
        if (captureFrame >= device.firstFrame() && captureFrame <= device.endFrame()) {
            offsets.push_back(offset);
            if (!std::isnan(rawOffset)) {
                rawOffsets.push_back(rawOffset);
                disagreement.push_back(std::abs(rawDeviceMs - deviceMs));
            }
        }
    }
    // The median offset, and the p99 of the offsets' distance from it.
    const auto report = [&](const std::vector<double>& series, const std::string& suffix) {
        const double median = percentile(series, 0.5);
        std::vector<double> spread;
        for (const double offset : series) {
            spread.push_back(std::abs(offset - median));
        }
        figures.set("timing.offset_median_ms." + player.key + suffix, median);
        figures.worst("timing.offset_p99_ms." + player.key + suffix, percentile(spread, 0.99));
    };
    report(offsets, "");
    if (!rawOffsets.empty()) {
        // How far the two views of the device disagree: this player's is the goal's figure.
        report(rawOffsets, ".server_time");
        figures.worst(player.key == "player" ? std::string("timing.heard_agreement_ms")
                                             : "timing.heard_agreement_ms." + player.key,
                      percentile(disagreement, 0.99));
    }
    return 0;
}

} // namespace zuvalo::bench
