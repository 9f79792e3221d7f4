#pragma once

#include "media/AudioOutput.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zuvalo::fakes {

// Wraps a real sound output, passing every call on, and keeps the progress the device reports
// at each callback of a play, so a test or benchmark can judge the player's position against
// the device. The keeping happens on the audio thread, into room set aside beforehand.
class RecordingOutput final : public AudioOutput, private AudioOutput::Source {
public:
    // At `ns` the device had played `playedFrames` frames since the play began.
    struct Report {
        std::int64_t ns;
        double playedFrames;
    };

    // Keeps the first `capacity` reports of each play.
    RecordingOutput(std::unique_ptr<AudioOutput> inner, std::size_t capacity)
        : m_inner(std::move(inner))
        , m_reports(capacity) {}

    Format open(int sampleRate, AudioOutput::Source& source) override {
        m_source = &source;
        return m_inner->open(sampleRate, *this);
    }
    void resume() noexcept override {
        m_count.store(0);
        m_inner->resume();
    }
    void pause() noexcept override { m_inner->pause(); }
    void close() noexcept override { m_inner->close(); }
    bool lost() const noexcept override { return m_inner->lost(); }

    // The reports of the latest play so far.
    std::vector<Report> reports() const {
        const auto count = static_cast<std::ptrdiff_t>(m_count.load(std::memory_order_acquire));
        return {m_reports.begin(), m_reports.begin() + count};
    }

private:
    void render(float* out, std::size_t frames, Progress progress) noexcept override {
        const std::size_t index = m_count.load(std::memory_order_relaxed);
        if (index < m_reports.size()) {
            m_reports[index] = Report{progress.now.count(), progress.playedFrames};
            m_count.store(index + 1, std::memory_order_release);
        }
        m_source->render(out, frames, progress);
    }

    std::unique_ptr<AudioOutput> m_inner;
    AudioOutput::Source* m_source = nullptr;
    std::vector<Report> m_reports;
    std::atomic<std::size_t> m_count{0};
};

} // namespace zuvalo::fakes
