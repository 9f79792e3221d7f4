#pragma once

#include <cstddef>
#include <memory>

namespace zuvalo {

// A sound output the player drives: it pulls interleaved stereo float frames from a Source on
// its own audio thread. Everything but Source::render is called on the UI thread.
class AudioOutput {
public:
    class Source {
    public:
        // Fills `frames` stereo frames. Runs on the audio thread; must not block or throw.
        virtual void render(float* out, std::size_t frames) noexcept = 0;

    protected:
        ~Source() = default;
    };

    struct Format {
        int sampleRate = 0;
        int periodFrames = 0;  // frames asked for per render() call
        int latencyFrames = 0; // frames still queued in the device when render() is called
    };

    virtual ~AudioOutput() = default;

    // Opens the device at `sampleRate`, paused. Throws Error with the reason when no device opens.
    virtual Format open(int sampleRate, Source& source) = 0;
    // Starts or continues calling render().
    virtual void resume() noexcept = 0;
    // Returns once render() is not running and will not run until resume().
    virtual void pause() noexcept = 0;
    // Pauses and releases the device; does nothing when none is open.
    virtual void close() noexcept = 0;
};

// The SDL2 audio output (the desktop's sound server or ALSA, as SDL chooses). It refuses SDL's
// dummy and disk drivers, whose timing is not the sound card's.
std::unique_ptr<AudioOutput> createSdlAudioOutput();

} // namespace zuvalo
