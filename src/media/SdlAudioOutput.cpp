#include "media/AudioOutput.h"

#include "base/Error.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace zuvalo {

namespace {

// About 20 ms per period. Shorter periods make the sound server wake the callback so unevenly
// (and now and then run dry) that its timing no longer shows the device's pace.
Uint16 PeriodFor(int sampleRate) {
    Uint16 frames = 64;
    while (frames < 4096 && frames * 50 < sampleRate) {
        frames = static_cast<Uint16>(frames * 2);
    }
    return frames;
}

class SdlAudioOutput final : public AudioOutput {
public:
    explicit SdlAudioOutput(const MonotonicClock& clock)
        : m_clock(clock) {}
    ~SdlAudioOutput() override { close(); }

    Format open(int sampleRate, Source& source) override {
        close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            throw Error(std::string("no audio output can be opened (") + SDL_GetError() + ")");
        }
        const char* driver = SDL_GetCurrentAudioDriver();
        const std::string driverName = driver != nullptr ? driver : "";
        if (driverName == "dummy" || driverName == "disk") {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw Error("no audio output can be opened (only the \"" + driverName +
                        "\" driver, which plays to no sound card)");
        }
        SDL_AudioSpec want{};
        want.freq = sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = PeriodFor(sampleRate);
        want.callback = &SdlAudioOutput::callback;
        want.userdata = this;
        m_source = &source;
        SDL_AudioSpec have{};
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (m_device == 0) {
            const std::string reason = SDL_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            throw Error("no audio output can be opened (" + reason + ")");
        }
        m_latencyFrames = have.samples;
        // The callbacks' pace scatters by a few milliseconds.
        return Format{have.freq, have.samples, 0.003};
    }

    void resume() noexcept override {
        if (m_device != 0) {
            m_written = 0;
            SDL_PauseAudioDevice(m_device, 0);
        }
    }

    void pause() noexcept override {
        if (m_device != 0) {
            SDL_PauseAudioDevice(m_device, 1);
        }
    }

    void close() noexcept override {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            m_device = 0;
        }
    }

private:
    static void SDLCALL callback(void* userdata, Uint8* stream, int length) {
        auto* self = static_cast<SdlAudioOutput*>(userdata);
        const auto frames = static_cast<std::size_t>(length) / (2 * sizeof(float));
        // Up to one period is still queued in the device when it asks for more; right after
        // resume the queue starts empty, so the first frames are heard at once.
        const Progress progress{self->m_clock.now(),
                                static_cast<double>(std::max<std::int64_t>(
                                    0, self->m_written - self->m_latencyFrames))};
        self->m_source->render(reinterpret_cast<float*>(stream), frames, progress);
        self->m_written += static_cast<std::int64_t>(frames);
    }

    const MonotonicClock& m_clock;
    Source* m_source = nullptr;
    std::int64_t m_latencyFrames = 0;
    std::int64_t m_written = 0; // since resume(); touched by the callback only while it runs
    SDL_AudioDeviceID m_device = 0;
};

} // namespace

std::unique_ptr<AudioOutput> CreateSdlAudioOutput(const MonotonicClock& clock) {
    return std::make_unique<SdlAudioOutput>(clock);
}

} // namespace zuvalo
