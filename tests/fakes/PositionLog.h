#pragma once

#include "media/MediaPlayer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zuvalo::fakes {

// Wraps a real media player, passing every call on, and logs each position reading together
// with what `current` (the previewer's NextStep) was at that moment. Lets a test or benchmark
// see, for every step line, the positions the scheduler read while that line waited. UI thread.
class PositionLog final : public MediaPlayer {
public:
    struct Reading {
        std::int32_t current;
        std::int32_t positionMs;
        std::chrono::steady_clock::time_point at; // when it was read
    };

    explicit PositionLog(std::unique_ptr<MediaPlayer> inner)
        : m_inner(std::move(inner)) {}

    // The index the scheduler examines; set once the window that owns this player exists.
    std::function<std::int32_t()> current;
    const std::vector<Reading>& readings() const { return m_readings; }

    // Per line index below `lines`, the positions read while it was the current line, in order.
    // The scheduler's last reading for a line is the one at which it released it.
    std::vector<std::vector<std::int32_t>> readsPerLine(std::size_t lines) const {
        std::vector<std::vector<std::int32_t>> reads(lines);
        for (const Reading& r : m_readings) {
            if (r.current >= 0 && static_cast<std::size_t>(r.current) < lines) {
                reads[static_cast<std::size_t>(r.current)].push_back(r.positionMs);
            }
        }
        return reads;
    }

    void setFileName(const std::string& fileName) override { m_inner->setFileName(fileName); }
    std::string fileName() const override { return m_inner->fileName(); }
    void open() override { m_inner->open(); }
    void play() override { m_inner->play(); }
    void stop() override { m_inner->stop(); }
    void close() noexcept override { m_inner->close(); }
    bool isOpen() const noexcept override { return m_inner->isOpen(); }
    std::int32_t position() const noexcept override {
        const std::int32_t position = m_inner->position();
        m_readings.push_back(
            {current ? current() : -1, position, std::chrono::steady_clock::now()});
        return position;
    }
    std::int32_t positionAt(std::chrono::nanoseconds instant) const noexcept override {
        return m_inner->positionAt(instant);
    }
    std::int32_t length() const override { return m_inner->length(); }

private:
    std::unique_ptr<MediaPlayer> m_inner;
    mutable std::vector<Reading> m_readings;
};

} // namespace zuvalo::fakes
