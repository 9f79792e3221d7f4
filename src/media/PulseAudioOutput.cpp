#include "base/Error.h"
#include "media/AudioOutput.h"
#include "media/LatePhases.h"
#include "media/ReadSteps.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zuvalo {

namespace {

constexpr std::uint32_t kFrameBytes = 2 * sizeof(float);

pa_usec_t Microseconds(std::chrono::milliseconds ms) {
    return static_cast<pa_usec_t>(ms.count()) * PA_USEC_PER_MSEC;
}
// How often the stream asks for the server's raw timing while it plays.
constexpr std::chrono::milliseconds kRawTimingEvery{10};
// How long PipeWire's server's reports may keep lagging the sink (see LatePhases).
constexpr std::chrono::milliseconds kLateReportSpan{150};

// A sound server that takes the connection and then says nothing: no other output would fare
// better through it, so none is tried.
class ServerSilent final : public Error {
public:
    ServerSilent()
        : Error("no audio output can be opened (the sound server does not answer)") {}
};

// Talks to the sound server on its own thread (PulseAudio's threaded main loop). The server
// asks for audio whenever its buffer has room; each time, the server's latest raw timing report
// (asked for every 10 ms: what the sink had played of the stream, by its own latency, at the
// server's own instant), carried on to now at the nominal rate, says how much of this play has
// been heard. On PipeWire's server that is one graph quantum less (see ReadSteps), and the
// reports of the last 150 ms are read together (see LatePhases). Until the first report
// arrives, and when the server's clock is not the machine's, the library's interpolated stream
// time stands in; it is smoothed, runs a millisecond or more off for the first seconds of a
// stream, and takes seconds to follow a sink that skipped a beat.
class PulseAudioOutput final : public AudioOutput {
public:
    PulseAudioOutput(const MonotonicClock& clock, SoundServerTimeouts timeouts)
        : m_clock(clock)
        , m_timeouts(timeouts) {}
    ~PulseAudioOutput() override { close(); }
    PulseAudioOutput(const PulseAudioOutput&) = delete;
    PulseAudioOutput& operator=(const PulseAudioOutput&) = delete;

    Format open(int sampleRate, Source& source) override {
        close();
        m_loop = pa_threaded_mainloop_new();
        if (m_loop == nullptr) {
            throw Error("no audio output can be opened (PulseAudio cannot start)");
        }
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Zuvalo Step Gen");
        if (m_context == nullptr) {
            close();
            throw Error("no audio output can be opened (PulseAudio cannot start)");
        }
        pa_context_set_state_callback(m_context, &PulseAudioOutput::contextChanged, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
            pa_threaded_mainloop_start(m_loop) < 0) {
            const std::string reason = pa_strerror(pa_context_errno(m_context));
            close();
            throw Error("no audio output can be opened (" + reason + ")");
        }
        pa_threaded_mainloop_lock(m_loop);
        const bool answered = waitForServer(Microseconds(m_timeouts.answer), [this] {
            const pa_context_state_t state = pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        const pa_context_state_t state = pa_context_get_state(m_context);
        const std::string reason = pa_strerror(pa_context_errno(m_context));
        pa_threaded_mainloop_unlock(m_loop);
        if (!answered) {
            close();
            throw ServerSilent();
        }
        if (state != PA_CONTEXT_READY) {
            close();
            throw Error("no audio output can be opened (" + reason + ")");
        }
        m_onPipeWire = runsOnPipeWire();
        m_lost = false;
        m_rate = sampleRate;
        m_phases = LatePhases(sampleRate, kLateReportSpan);
        m_source = &source;
        // The server's raw timing reports scatter by tens of microseconds (PulseAudio's, and
        // PipeWire's PulseAudio server's); on PipeWire's, its late reports are left out.
        return Format{sampleRate, sampleRate / 100, 0.0001, m_onPipeWire};
    }

    void resume() noexcept override {
        if (m_context == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(m_loop);
        dropStream();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(m_rate), 2};
        m_stream = pa_stream_new(m_context, "Music", &spec, nullptr);
        if (m_stream != nullptr) {
            pa_stream_set_state_callback(m_stream, &PulseAudioOutput::streamChanged, this);
            pa_stream_set_write_callback(m_stream, &PulseAudioOutput::write, this);
            const auto bytesFor = [this](int ms) {
                return static_cast<std::uint32_t>(m_rate * ms / 1000) * kFrameBytes;
            };
            pa_buffer_attr buffer{};
            buffer.maxlength = static_cast<std::uint32_t>(-1);
            buffer.tlength = bytesFor(50);
            buffer.prebuf = static_cast<std::uint32_t>(-1);
            buffer.minreq = bytesFor(10);
            buffer.fragsize = static_cast<std::uint32_t>(-1);
            const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING |
                                                              PA_STREAM_AUTO_TIMING_UPDATE |
                                                              PA_STREAM_ADJUST_LATENCY);
            // The stream is set up on the main loop's thread; the music starts with the
            // server's first request for it.
            pa_stream_connect_playback(m_stream, nullptr, &buffer, flags, nullptr, nullptr);
        }
        pa_threaded_mainloop_unlock(m_loop);
    }

    void pause() noexcept override {
        if (m_loop == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(m_loop);
        dropStream();
        pa_threaded_mainloop_unlock(m_loop);
    }

    void close() noexcept override {
        if (m_loop == nullptr) {
            return;
        }
        pa_threaded_mainloop_lock(m_loop);
        dropStream();
        if (m_context != nullptr) {
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        m_source = nullptr;
    }

    bool lost() const noexcept override { return m_lost; }

private:
    // With the main loop locked: waits until `done()` holds or `timeoutUs` has passed, so a
    // server that takes the connection but never replies cannot hang the UI thread. True when
    // `done()` holds.
    template <typename Done> bool waitForServer(pa_usec_t timeoutUs, Done done) {
        struct Deadline {
            pa_threaded_mainloop* loop;
            bool passed = false;
        } deadline{m_loop};
        pa_time_event* timer = pa_context_rttime_new(
            m_context, pa_rtclock_now() + timeoutUs,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* d = static_cast<Deadline*>(data);
                d->passed = true;
                pa_threaded_mainloop_signal(d->loop, 0);
            },
            &deadline);
        while (!done() && !deadline.passed) {
            pa_threaded_mainloop_wait(m_loop);
        }
        if (timer != nullptr) {
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
        }
        return done();
    }

    // Whether the server is PipeWire's PulseAudio server (it says so in its name).
    bool runsOnPipeWire() {
        struct Answer {
            pa_threaded_mainloop* loop;
            bool done = false;
            bool pipeWire = false;
        } answer{m_loop};
        pa_threaded_mainloop_lock(m_loop);
        pa_operation* asking = pa_context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* a = static_cast<Answer*>(data);
                a->pipeWire = info != nullptr && info->server_name != nullptr &&
                              std::strstr(info->server_name, "PipeWire") != nullptr;
                a->done = true;
                pa_threaded_mainloop_signal(a->loop, 0);
            },
            &answer);
        if (asking != nullptr) {
            waitForServer(Microseconds(m_timeouts.serverInfo), [&answer] { return answer.done; });
            if (!answer.done) {
                pa_operation_cancel(asking);
            }
            pa_operation_unref(asking);
        }
        pa_threaded_mainloop_unlock(m_loop);
        return answer.pipeWire;
    }

    // With the main loop locked: stops the stream at once, dropping what it still holds.
    void dropStream() noexcept {
        if (m_stream != nullptr) {
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
            m_stream = nullptr;
        }
        m_haveRaw = false;
        m_readSteps = ReadSteps{};
        m_phases.clear();
    }

    // On the main loop's thread: a raw timing report of the server, at the server's own instant
    // (its wall clock, moved onto ours by the two clocks' offset now): the frames the sink had
    // played of this stream by its own latency.
    static void rawTiming(pa_stream* stream, int success, void* userdata) {
        auto* self = static_cast<PulseAudioOutput*>(userdata);
        if (stream != self->m_stream || success == 0) {
            return;
        }
        const pa_timing_info* info = pa_stream_get_timing_info(stream);
        if (info == nullptr || info->read_index_corrupt != 0 || info->synchronized_clocks == 0) {
            return;
        }
        timeval wallNow{};
        pa_gettimeofday(&wallNow);
        const auto behind = std::chrono::microseconds(pa_timeval_diff(&wallNow, &info->timestamp));
        self->m_rawAt = self->m_clock.now() - behind;
        self->m_rawFrames = static_cast<double>(info->read_index) / kFrameBytes -
                            static_cast<double>(info->sink_usec) * self->m_rate / 1e6;
        self->m_rawPlaying = info->playing != 0;
        self->m_haveRaw = true;
        if (self->m_onPipeWire && self->m_rawPlaying) {
            self->m_phases.add(self->m_rawAt, self->m_rawFrames,
                               static_cast<double>(self->m_readSteps.step()));
        } else {
            self->m_phases.clear();
        }
    }

    // On the main loop's thread. A context or stream that fails (the server died or dropped
    // us) stays failed: the output is lost until it is opened again.
    static void contextChanged(pa_context* context, void* self) {
        auto* output = static_cast<PulseAudioOutput*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            output->m_lost = true;
        }
        pa_threaded_mainloop_signal(output->m_loop, 0);
    }

    static void streamChanged(pa_stream* stream, void* self) {
        auto* output = static_cast<PulseAudioOutput*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            output->m_lost = true;
        }
        pa_threaded_mainloop_signal(output->m_loop, 0);
    }

    // On the main loop's thread, with the loop locked.
    static void write(pa_stream* stream, std::size_t bytes, void* userdata) {
        auto* self = static_cast<PulseAudioOutput*>(userdata);
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) {
            return;
        }
        const std::size_t frames = size / kFrameBytes;
        pa_usec_t played = 0;
        if (pa_stream_get_time(stream, &played) < 0) {
            played = 0;
        }
        const std::chrono::nanoseconds now = self->m_clock.now();
        if (now - self->m_lastRawAsk >= kRawTimingEvery) {
            self->m_lastRawAsk = now;
            if (pa_operation* asking =
                    pa_stream_update_timing_info(stream, &PulseAudioOutput::rawTiming, self)) {
                pa_operation_unref(asking);
            }
        }
        double playedFrames = static_cast<double>(played) * self->m_rate / 1e6;
        if (!self->m_phases.empty()) {
            playedFrames = self->m_phases.framesAt(now); // see LatePhases
        } else if (self->m_haveRaw) {
            const double since = static_cast<double>((now - self->m_rawAt).count()) / 1e9;
            playedFrames = self->m_rawFrames + (self->m_rawPlaying ? since * self->m_rate : 0.0);
        }
        if (self->m_onPipeWire) {
            // PipeWire's server counts a quantum as played when its graph takes it (see
            // ReadSteps): what is heard is one quantum behind.
            const pa_timing_info* info = pa_stream_get_timing_info(stream);
            if (info != nullptr && info->read_index_corrupt == 0) {
                self->m_readSteps.add(info->read_index / static_cast<std::int64_t>(kFrameBytes));
            }
            playedFrames -= static_cast<double>(self->m_readSteps.step());
        }
        playedFrames = std::max(0.0, playedFrames);
        const Progress progress{now, playedFrames};
        self->m_source->render(static_cast<float*>(data), frames, progress);
        pa_stream_write(stream, data, frames * kFrameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    }

    const MonotonicClock& m_clock;
    SoundServerTimeouts m_timeouts;
    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    pa_stream* m_stream = nullptr;
    Source* m_source = nullptr;
    int m_rate = 0;
    std::atomic<bool> m_lost{false};
    bool m_onPipeWire = false;
    // The latest raw timing report (the main loop's thread's).
    bool m_haveRaw = false;
    bool m_rawPlaying = false;
    std::chrono::nanoseconds m_rawAt{0};
    double m_rawFrames = 0;
    std::chrono::nanoseconds m_lastRawAsk{0};
    // On PipeWire's server (the main loop's thread's): the stream's quantum, and its raw reports
    // while it plays.
    ReadSteps m_readSteps;
    LatePhases m_phases{48000, kLateReportSpan};
};

// PulseAudio when its server answers (and SDL is not told to use another driver), SDL2 else.
class SystemAudioOutput final : public AudioOutput {
public:
    explicit SystemAudioOutput(const MonotonicClock& clock)
        : m_pulse(CreatePulseAudioOutput(clock))
        , m_sdl(CreateSdlAudioOutput(clock)) {}

    Format open(int sampleRate, Source& source) override {
        close();
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        const std::string wanted = driver != nullptr ? driver : "";
        if (wanted.empty() || wanted == "pulseaudio" || wanted == "pulse") {
            try {
                const Format format = m_pulse->open(sampleRate, source);
                m_open = m_pulse.get();
                return format;
            } catch (const ServerSilent&) {
                throw;
            } catch (const Error&) {
                // No PulseAudio server: let SDL find another way to the sound card.
            }
        }
        const Format format = m_sdl->open(sampleRate, source);
        m_open = m_sdl.get();
        return format;
    }
    void resume() noexcept override {
        if (m_open != nullptr) {
            m_open->resume();
        }
    }
    void pause() noexcept override {
        if (m_open != nullptr) {
            m_open->pause();
        }
    }
    void close() noexcept override {
        if (m_open != nullptr) {
            m_open->close();
            m_open = nullptr;
        }
    }
    bool lost() const noexcept override { return m_open != nullptr && m_open->lost(); }

private:
    std::unique_ptr<AudioOutput> m_pulse;
    std::unique_ptr<AudioOutput> m_sdl;
    AudioOutput* m_open = nullptr;
};

} // namespace

std::unique_ptr<AudioOutput> CreatePulseAudioOutput(const MonotonicClock& clock,
                                                    SoundServerTimeouts timeouts) {
    return std::make_unique<PulseAudioOutput>(clock, timeouts);
}

std::unique_ptr<AudioOutput> CreateSystemAudioOutput(const MonotonicClock& clock) {
    return std::make_unique<SystemAudioOutput>(clock);
}

} // namespace zuvalo
