#pragma once

#include "base/Error.h"
#include "media/Decoder.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zuvalo::fakes {

// A mono decoder whose frame n holds the value n, so the frames played show where it read.
class RampDecoder : public Decoder {
public:
    RampDecoder(int sampleRate, std::int64_t length)
        : m_rate(sampleRate)
        , m_length(length) {}
    int sampleRate() const noexcept override { return m_rate; }
    int channels() const noexcept override { return 1; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }
    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t i = 0;
        for (; i < frames && m_next < m_length; ++i) {
            out[i] = static_cast<float>(m_next++);
        }
        return i;
    }
    void seek(std::int64_t frame) override { m_next = frame; }

protected:
    std::int64_t m_next = 0;

private:
    int m_rate;
    std::int64_t m_length;
};

// A ramp that can be held up, as a cold disk or a busy machine would hold up a decoder: a read
// that starts at or after frame `stallAt`, and seeks once held, wait until the test lets them go.
class StallingRampDecoder final : public RampDecoder {
public:
    StallingRampDecoder(int sampleRate, std::int64_t length, std::int64_t stallAt)
        : RampDecoder(sampleRate, length)
        , m_stallAt(stallAt) {}

    void holdSeeks() {
        const std::lock_guard lock(m_mutex);
        m_seeksHeld = true;
    }
    void failSeeks() {
        const std::lock_guard lock(m_mutex);
        m_seeksFail = true;
    }
    // Lets every held read and seek go, now and from now on.
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_stallAt = -1;
            m_seeksHeld = false;
        }
        m_released.notify_all();
    }

    // Returns once a read is held up.
    void waitUntilStalled() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stalled; });
    }

    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::unique_lock lock(m_mutex);
        m_stalled = m_stallAt >= 0 && m_next >= m_stallAt;
        m_changed.notify_all();
        m_released.wait(lock, [&] { return m_stallAt < 0 || m_next < m_stallAt; });
        m_stalled = false;
        return RampDecoder::read(out, frames);
    }
    void seek(std::int64_t frame) override {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [&] { return !m_seeksHeld; });
        if (m_seeksFail) {
            throw Error("cannot seek");
        }
        RampDecoder::seek(frame);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::condition_variable m_changed;
    bool m_stalled = false;
    std::int64_t m_stallAt;
    bool m_seeksHeld = false;
    bool m_seeksFail = false;
};

} // namespace zuvalo::fakes
