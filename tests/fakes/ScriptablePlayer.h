#pragma once

#include "base/Error.h"
#include "media/MediaPlayer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuvalo::fakes {

// A media player whose position and length the test sets by hand. It keeps the player's
// contract: play/stop/length raise "No MCI device open" when no file is open, open() closes
// what was open first and can be told to fail, play() at the end rewinds to 0. Every call is
// counted and logged in order.
class ScriptablePlayer final : public MediaPlayer {
public:
    struct Calls {
        int open = 0;
        int play = 0;
        int stop = 0;
        int close = 0;
    };

    ScriptablePlayer()
        : m_calls(&m_ownCalls) {}
    // Counts into `calls`, which the test keeps after handing the player to a window.
    explicit ScriptablePlayer(Calls& calls)
        : m_calls(&calls) {}

    // Scripted by the test.
    std::int32_t positionMs = 0;          // what position() returns, open or not
    std::int32_t lengthMs = 0;            // what length() returns while open
    std::optional<std::string> openError; // set: open() fails with this message
    // What positionAt() returns for an instant; unset: positionMs, as a player that cannot look
    // back answers.
    std::function<std::int32_t(std::chrono::nanoseconds)> positionAtInstant;
    // What exactPositionAt() returns for an instant; unset: positionAt()'s whole milliseconds.
    std::function<double(std::chrono::nanoseconds)> exactPositionAtInstant;

    // What happened.
    const Calls& calls() const { return *m_calls; }
    std::vector<std::string> log; // "open <name>", "play", "stop", "close"
    mutable std::vector<std::chrono::nanoseconds> instantsAsked; // by positionAt(), in order
    bool playing() const { return m_playing; }

    void setFileName(const std::string& fileName) override { m_fileName = fileName; }
    std::string fileName() const override { return m_fileName; }
    void open() override {
        ++m_calls->open;
        log.push_back("open " + m_fileName);
        m_open = false;
        m_playing = false;
        if (openError) {
            throw Error(*openError);
        }
        m_open = true;
        positionMs = 0;
    }
    void play() override {
        ++m_calls->play;
        log.emplace_back("play");
        requireOpen();
        if (positionMs == lengthMs) {
            positionMs = 0;
        }
        m_playing = true;
    }
    void stop() override {
        ++m_calls->stop;
        log.emplace_back("stop");
        requireOpen();
        m_playing = false;
    }
    void close() noexcept override {
        ++m_calls->close;
        log.emplace_back("close");
        m_open = false;
        m_playing = false;
    }
    bool isOpen() const noexcept override { return m_open; }
    std::int32_t position() const noexcept override { return positionMs; }
    std::int32_t positionAt(std::chrono::nanoseconds instant) const noexcept override {
        instantsAsked.push_back(instant);
        return positionAtInstant ? positionAtInstant(instant) : positionMs;
    }
    double exactPositionAt(std::chrono::nanoseconds instant) const noexcept override {
        if (exactPositionAtInstant) {
            instantsAsked.push_back(instant);
            return exactPositionAtInstant(instant);
        }
        return positionAt(instant);
    }
    std::int32_t length() const override {
        requireOpen();
        return lengthMs;
    }

private:
    void requireOpen() const {
        if (!m_open) {
            throw Error(kNoDeviceOpen);
        }
    }

    Calls m_ownCalls;
    Calls* m_calls;
    std::string m_fileName;
    bool m_open = false;
    bool m_playing = false;
};

} // namespace zuvalo::fakes
