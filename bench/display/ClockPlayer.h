#pragma once

#include "media/MediaPlayer.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace zuvalo::display::bench {

// A player with no sound whose position runs with the steady clock from play(), from startMs:
// what the frame benchmarks play the windows with. UI thread.
class ClockPlayer final : public MediaPlayer {
public:
    using Clock = std::chrono::steady_clock;

    void setFileName(const std::string& fileName) override { m_name = fileName; }
    std::string fileName() const override { return m_name; }
    void open() override { m_open = true; }
    void play() override { m_started = Clock::now(); }
    void stop() override {}
    void close() noexcept override { m_open = false; }
    bool isOpen() const noexcept override { return m_open; }
    std::int32_t position() const noexcept override {
        return startMs +
               static_cast<std::int32_t>(
                   std::chrono::duration<double, std::milli>(Clock::now() - m_started).count());
    }
    std::int32_t length() const override { return 1'000'000'000; }
    std::int32_t startMs = 0;

private:
    std::string m_name;
    bool m_open = false;
    Clock::time_point m_started = Clock::now();
};

} // namespace zuvalo::display::bench
