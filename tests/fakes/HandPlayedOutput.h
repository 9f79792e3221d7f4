#pragma once

#include "media/AudioOutput.h"
#include "media/MonotonicClock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace zuvalo::fakes {

// A clock that moves only when told to.
class HandClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const noexcept override { return m_now; }
    void advance(std::int64_t frames, int rate) {
        m_now += std::chrono::nanoseconds(frames * 1'000'000'000 / rate);
    }

private:
    std::chrono::nanoseconds m_now{1'000'000'000};
};

// A sound output that plays a period (of any size) when told to and advances the clock by that
// period. It reports the frames rendered before each period as played, less `queuedFrames`
// still waiting in the device. Single-threaded.
class HandPlayedOutput final : public AudioOutput {
public:
    HandPlayedOutput(HandClock& clock, int periodFrames, int queuedFrames = 0)
        : m_clock(clock)
        , m_period(periodFrames)
        , m_queued(queuedFrames) {}
    Format open(int sampleRate, Source& source) override {
        m_source = &source;
        m_rate = sampleRate;
        return Format{sampleRate, m_period};
    }
    void resume() noexcept override {
        m_running = true;
        m_played = 0;
    }
    void pause() noexcept override { m_running = false; }
    void close() noexcept override { m_running = false; }

    // Plays one period (when playing); true when it held anything but silence.
    bool playPeriod() {
        if (!m_running) {
            return false;
        }
        std::vector<float> block(2 * static_cast<std::size_t>(m_period));
        m_source->render(block.data(), static_cast<std::size_t>(m_period),
                         Progress{m_clock.now(), static_cast<double>(std::max<std::int64_t>(
                                                     0, m_played - m_queued))});
        m_played += m_period;
        m_clock.advance(m_period, m_rate);
        return std::any_of(block.begin(), block.end(), [](float s) { return s != 0.0F; });
    }

private:
    HandClock& m_clock;
    int m_period;
    int m_queued;
    Source* m_source = nullptr;
    int m_rate = 0;
    std::int64_t m_played = 0;
    bool m_running = false;
};

} // namespace zuvalo::fakes
