/*
 * Lets a test see what its caller asked of a player that has ticks, seeking and speed control.
 * Opening, playing and position queries go to the inner scriptable player, while ticks, seeks and
 * speeds are kept in public members for the test to compare.
 */
#pragma once

#include "fakes/ScriptablePlayer.h"
#include "media/MediaPlayer.h"
#include "media/RatePlayer.h"
#include "media/SeekablePlayer.h"
#include "media/TickTrack.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo::fakes {

// A player that ticks, seeks and plays slower, over the scriptable one.
class TickingPlayer final : public MediaPlayer,
                            public TickTrack,
                            public SeekablePlayer,
                            public RatePlayer {
public:
    // Compared field by field as given, so 1/2 and 2/4 count as different speeds.
    struct Speed {
        std::int64_t num;
        std::int64_t den;
        bool keepPitch;
        bool operator==(const Speed&) const = default;
    };
    // Like seeks, this grows by one entry a call until a test clears it, so its size counts the
    // calls.
    std::vector<Speed> speeds;

    ScriptablePlayer inner;
    std::vector<std::int32_t> ticks;
    bool ticking = true;
    std::vector<std::int32_t> seeks;

    void setFileName(const std::string& name) override { inner.setFileName(name); }
    std::string fileName() const override { return inner.fileName(); }
    void open() override { inner.open(); }
    void play() override { inner.play(); }
    void stop() override { inner.stop(); }
    void close() noexcept override { inner.close(); }
    bool isOpen() const noexcept override { return inner.isOpen(); }
    std::int32_t position() const noexcept override { return inner.position(); }
    std::int32_t positionAt(std::chrono::nanoseconds instant) const noexcept override {
        return inner.positionAt(instant);
    }
    double exactPositionAt(std::chrono::nanoseconds instant) const noexcept override {
        return inner.exactPositionAt(instant);
    }
    std::int32_t length() const override { return inner.length(); }
    // Replaces the former list, so ticks shows the latest call alone.
    void setTickTimes(std::vector<std::int32_t> times) override { ticks = std::move(times); }
    void setTicksEnabled(bool enabled) override { ticking = enabled; }
    bool ticksEnabled() const noexcept override { return ticking; }
    // The inner position jumps at once, with no limit at the length.
    void seek(std::int32_t ms) override {
        seeks.push_back(ms);
        inner.positionMs = ms;
    }
    // Logged only: the inner position is not scaled by the rate.
    void setPlaybackSpeed(std::int64_t num, std::int64_t den, bool keepPitch) override {
        speeds.push_back(Speed{num, den, keepPitch});
    }
};

} // namespace zuvalo::fakes
