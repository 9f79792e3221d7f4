#pragma once

#include "base/Error.h"
#include "media/AudioOutput.h"
#include "media/MonotonicClock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace zuvalo::fakes {

inline constexpr int kRate = 44100;
inline constexpr int kPeriod = 256;

// A steady clock moved by hand.
class FakeClock final : public MonotonicClock {
public:
    std::chrono::nanoseconds now() const noexcept override { return m_now; }
    void advance(double seconds) {
        m_now += std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
    }

private:
    std::chrono::nanoseconds m_now{1'000'000'000};
};

// An output driven by hand: pump() plays periods as a device would, advancing the fake clock.
class FakeOutput final : public AudioOutput {
public:
    explicit FakeOutput(FakeClock& clock)
        : m_clock(clock) {}

    Format open(int sampleRate, Source& source) override {
        ++opens;
        if (failOpen) {
            throw Error("no audio output can be opened (no sound card)");
        }
        m_source = &source;
        m_rate = sampleRate;
        isOpen = true;
        running = false;
        return Format{sampleRate, kPeriod};
    }
    void resume() noexcept override {
        running = true;
        m_written = 0;
    }
    void pause() noexcept override { running = false; }
    void close() noexcept override {
        isOpen = false;
        running = false;
        m_source = nullptr;
    }

    // Plays whole periods for at least `seconds` (time passes even while paused); keeps the
    // last period rendered. Returns the time that passed.
    double pump(double seconds) {
        const double period = static_cast<double>(kPeriod) / m_rate;
        double t = 0;
        for (; t < seconds; t += period) {
            if (running && m_source != nullptr) {
                if (beforeRender) {
                    beforeRender();
                }
                lastBlock.assign(2 * kPeriod, -1.0F);
                // One period stays queued once playing, as in a sound card.
                const Progress progress{m_clock.now(),
                                        static_cast<double>(std::max(0, m_written - kPeriod))};
                m_source->render(lastBlock.data(), kPeriod, progress);
                if (keepAll) {
                    played.insert(played.end(), lastBlock.begin(), lastBlock.end());
                }
                m_written += kPeriod;
            }
            m_clock.advance(period);
        }
        return t;
    }

    // Runs before each period; the player's tests let the decoding catch up there, as it
    // would in the real time a period takes.
    std::function<void()> beforeRender;
    bool failOpen = false;
    bool isOpen = false;
    bool running = false;
    int opens = 0;
    std::vector<float> lastBlock;
    // Every period rendered, in order, when `keepAll` is set.
    bool keepAll = false;
    std::vector<float> played;

private:
    FakeClock& m_clock;
    Source* m_source = nullptr;
    int m_rate = 0;
    int m_written = 0;
};

} // namespace zuvalo::fakes
