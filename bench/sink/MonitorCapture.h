#pragma once

// A recording of what the sound server's default sink plays, read as the frame-index signal
// (sink/FrameIndexSignal.h). Shared by the timing benchmarks and the real-sound tests.
#include "sink/FrameIndexSignal.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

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
        // A session manager that has just started may still be settling which sink is the
        // default: asked again for up to two seconds.
        for (int attempt = 0; ready && attempt < 40; ++attempt) {
            if (attempt > 0) {
                pa_threaded_mainloop_unlock(m_loop);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                pa_threaded_mainloop_lock(m_loop);
            }
            await(pa_context_get_server_info(m_context, &MonitorCapture::serverInfo, this));
            await(pa_context_get_sink_info_by_name(m_context, m_sinkName.c_str(),
                                                   &MonitorCapture::sinkInfo, this));
            if (!m_monitorName.empty() && m_rate > 0) {
                break;
            }
        }
        pa_threaded_mainloop_unlock(m_loop);
        if (!ready || m_monitorName.empty() || m_rate <= 0) {
            return fail("no sound server or no default sink (the default is \"" + m_sinkName +
                        "\")");
        }
        return true;
    }

    int rate() const { return m_rate; }
    const std::string& sinkName() const { return m_sinkName; }

    bool start() {
        const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(m_rate), 2};
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        // Blocks of 5 ms. PipeWire's graph runs at the shortest cycle any of its streams asks
        // for, so there the capture asks for a desktop's default cycle, 1024 frames, and leaves
        // the cycle to the stream under test: with 5 ms it would pull the graph down to 256
        // frames, a cycle this machine cannot keep (the sink played silence several times a
        // run, where the player alone gets 512).
        attr.fragsize = m_pipeWire ? static_cast<std::uint32_t>(pa_frame_size(&spec) * 1024)
                                   : static_cast<std::uint32_t>(pa_usec_to_bytes(5000, &spec));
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
        // Every reading below counts the frames the capture had been handed, which trail what
        // the sink rendered by the monitor's hold-back (see WithHeldBack).
        for (auto* series : {&m_clock, &m_rawClock, &m_arrivals}) {
            *series = withHeldBack(*series);
        }
    }

    const FrameRunReader& reader() const { return m_reader; }

    // Keeps the left channel of the capture as it came (a hole in the stream as zeros), for
    // signals other than the frame index. Call before start().
    void keepLeftChannel() { m_keepLeft = true; }
    const std::vector<std::int16_t>& leftChannel() const { return m_left; }
    // While capturing: hands `look` the left channel as kept so far and the clock samples so far
    // (clockSamples(), without the hold-back), with the capture held still meanwhile. Any thread
    // but the server's.
    template <typename Look> void peekCapture(Look look) {
        pa_threaded_mainloop_lock(m_loop);
        look(static_cast<const std::vector<std::int16_t>&>(m_left),
             static_cast<const std::vector<ClockSample>&>(m_clock));
        pa_threaded_mainloop_unlock(m_loop);
    }

    // When the sink played which capture frame: (steady time, capture frame) pairs.
    struct ClockSample {
        std::chrono::steady_clock::time_point t;
        double captureFrame;
    };
    const std::vector<ClockSample>& clockSamples() const { return m_clock; }

    // The same from the server's raw timing reports, without the client library's smoothing
    // and interpolation: at the server's own instant of each report (its clock is the machine's,
    // so no transport time is guessed), the capture frame the sink was playing by its own
    // latency. Asked for every 20 ms.
    const std::vector<ClockSample>& rawClockSamples() const { return m_rawClock; }

    // When the capture's blocks arrived here: (steady time on arrival, capture frames received
    // by then, that block included).
    const std::vector<ClockSample>& arrivals() const { return m_arrivals; }

    // The sink's configured latency while the player played (µs; NaN when it did not say).
    double configuredLatencyUs() const { return m_configuredLatencyUs; }

    // What the monitor held back from the capture, as the server reported it every 20 ms:
    // (steady time, frames). Already added to the three readings above once stopped.
    const std::vector<ClockSample>& heldBack() const { return m_heldBack; }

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
        self->m_pipeWire = info != nullptr && info->server_name != nullptr &&
                           std::strstr(info->server_name, "PipeWire") != nullptr;
        pa_threaded_mainloop_signal(self->m_loop, 0);
    }
    static void sinkLatency(pa_context*, const pa_sink_info* info, int, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        if (info != nullptr) {
            self->m_configuredLatencyUs = static_cast<double>(info->configured_latency);
        }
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
        const auto steadyNow = std::chrono::steady_clock::now();
        const auto wallNow = std::chrono::system_clock::now();
        const auto serverWall = std::chrono::system_clock::time_point(
            std::chrono::seconds(info->timestamp.tv_sec) +
            std::chrono::microseconds(info->timestamp.tv_usec));
        const auto at = steadyNow - std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        wallNow - serverWall);
        const double frames =
            static_cast<double>(info->write_index) / 4 +
            (static_cast<double>(info->source_usec) - static_cast<double>(info->sink_usec)) *
                self->m_rate / 1e6;
        self->m_rawClock.push_back({at, frames});
    }

    static void heldBackArrived(pa_context*, const pa_source_output_info* info, int, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        if (info != nullptr) {
            self->m_heldBack.push_back(
                {std::chrono::steady_clock::now(),
                 static_cast<double>(info->buffer_usec) * self->m_rate / 1e6});
        }
    }

    std::vector<ClockSample> withHeldBack(const std::vector<ClockSample>& series) const {
        if (series.empty() || m_heldBack.empty()) {
            return series;
        }
        const auto epoch = std::min(series.front().t, m_heldBack.front().t);
        const auto seconds = [epoch](std::chrono::steady_clock::time_point t) {
            return std::chrono::duration<double>(t - epoch).count();
        };
        const auto points = [&](const std::vector<ClockSample>& samples) {
            std::vector<ClockPoint> out;
            out.reserve(samples.size());
            for (const ClockSample& sample : samples) {
                out.push_back({seconds(sample.t), sample.captureFrame});
            }
            return out;
        };
        // A change of up to 10 frames (0.2 ms) either way is the hold-back's own flutter.
        std::vector<ClockSample> out;
        for (const ClockPoint& point :
             WithHeldBack(points(series), points(m_heldBack), 0.0002 * m_rate)) {
            out.push_back({epoch + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(point.t)),
                           point.frame});
        }
        return out;
    }

    static void readable(pa_stream* stream, std::size_t, void* data) {
        auto* self = static_cast<MonitorCapture*>(data);
        const auto entered = std::chrono::steady_clock::now();
        const void* bytes = nullptr;
        std::size_t length = 0;
        while (pa_stream_readable_size(stream) > 0 &&
               pa_stream_peek(stream, &bytes, &length) == 0 && length > 0) {
            if (bytes == nullptr) {
                self->m_reader.skip(length / 4);
            } else {
                self->m_reader.feed(static_cast<const std::int16_t*>(bytes), length / 4);
            }
            if (self->m_keepLeft) {
                const auto* samples = static_cast<const std::int16_t*>(bytes);
                for (std::size_t i = 0; i < length / 4; ++i) {
                    self->m_left.push_back(samples == nullptr ? std::int16_t{0} : samples[2 * i]);
                }
            }
            pa_stream_drop(stream);
        }
        self->m_arrivals.push_back({entered, static_cast<double>(self->m_reader.capturedFrames())});
        if (!self->m_latencyAsked && self->m_reader.capturedFrames() > 2 * self->m_rate) {
            // Once the player plays: how far ahead of its clock the sink renders.
            self->m_latencyAsked = true;
            if (pa_operation* asking =
                    pa_context_get_sink_info_by_name(self->m_context, self->m_sinkName.c_str(),
                                                     &MonitorCapture::sinkLatency, self)) {
                pa_operation_unref(asking);
            }
        }
        const auto arrived = std::chrono::steady_clock::now();
        if (arrived - self->m_timingAsked >= std::chrono::milliseconds(20)) {
            self->m_timingAsked = arrived;
            if (pa_operation* asking =
                    pa_stream_update_timing_info(stream, &MonitorCapture::timingArrived, self)) {
                pa_operation_unref(asking);
            }
            if (pa_operation* asking =
                    pa_context_get_source_output_info(self->m_context, pa_stream_get_index(stream),
                                                      &MonitorCapture::heldBackArrived, self)) {
                pa_operation_unref(asking);
            }
        }
        pa_usec_t usec = 0;
        if (pa_stream_get_time(stream, &usec) == 0 && usec > 0) {
            self->m_clock.push_back(
                {std::chrono::steady_clock::now(), static_cast<double>(usec) * self->m_rate / 1e6});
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
    bool m_keepLeft = false;
    std::vector<std::int16_t> m_left;
    std::vector<ClockSample> m_arrivals;
    std::vector<ClockSample> m_heldBack;
    bool m_latencyAsked = false;
    double m_configuredLatencyUs = std::numeric_limits<double>::quiet_NaN();
    bool m_pipeWire = false; // the server is PipeWire's PulseAudio server
    std::chrono::steady_clock::time_point m_timingAsked{};
};

} // namespace zuvalo::bench
