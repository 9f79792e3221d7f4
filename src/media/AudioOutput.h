#pragma once

#include "media/MonotonicClock.h"

#include <chrono>
#include <cstddef>
#include <memory>

namespace zuvalo {

// A sound output the player drives: it pulls interleaved stereo float frames from a Source on
// its own audio thread, and tells at each pull how far the listener has got. Everything but
// Source::render is called on the UI thread.
class AudioOutput {
public:
    // How much of what was rendered since the last resume() had been played at `now`.
    struct Progress {
        std::chrono::nanoseconds now{0};
        double playedFrames = 0;
    };

    class Source {
    public:
        // Fills `frames` stereo frames. Runs on the audio thread; must not block or throw.
        virtual void render(float* out, std::size_t frames, Progress progress) noexcept = 0;

    protected:
        ~Source() = default;
    };

    struct Format {
        int sampleRate = 0;
        int periodFrames = 0; // frames usually asked for per render() call
        // How far the progress reports scatter around the device's true pace, in seconds.
        double reportJitterSeconds = 0.003;
        // The output has left stray reports out already: one off the pace means the device moved.
        bool straysLeftOut = false;
    };

    virtual ~AudioOutput() = default;

    // Opens the device at `sampleRate`, paused. Throws Error with the reason when no device opens.
    virtual Format open(int sampleRate, Source& source) = 0;
    // Starts calling render(); what an earlier play left queued is not heard.
    virtual void resume() noexcept = 0;
    // Returns once render() is not running and will not run until resume().
    virtual void pause() noexcept = 0;
    // Pauses and releases the device; does nothing when none is open.
    virtual void close() noexcept = 0;
    // True once the device or sound server has gone away since open(): nothing more is played
    // until the output is opened again.
    virtual bool lost() const noexcept { return false; }
};

// The SDL2 audio output (the desktop's sound server or ALSA, as SDL chooses). It refuses SDL's
// dummy and disk drivers, whose timing is not the sound card's. The progress it reports is
// estimated from the pace of its callbacks. `clock` must outlive the output.
std::unique_ptr<AudioOutput> CreateSdlAudioOutput(const MonotonicClock& clock);

// How long a PulseAudio output waits on its sound server while opening. Tests of a frozen or
// silent server pass short ones.
struct SoundServerTimeouts {
    // For the server to answer the connection (the whole open stays within 3 s).
    std::chrono::milliseconds answer{2500};
    // For the server to say what it is (it answers in a millisecond).
    std::chrono::milliseconds serverInfo{60};
};

// A PulseAudio output: the progress it reports is the sound server's own playback clock, which
// the callbacks of SDL2 do not expose. Opening fails when no PulseAudio server answers within
// `timeouts`.
std::unique_ptr<AudioOutput> CreatePulseAudioOutput(const MonotonicClock& clock,
                                                    SoundServerTimeouts timeouts = {});

// The output for the player: PulseAudio when its server answers, SDL2 otherwise.
std::unique_ptr<AudioOutput> CreateSystemAudioOutput(const MonotonicClock& clock);

} // namespace zuvalo
