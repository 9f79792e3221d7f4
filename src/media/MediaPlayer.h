#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace zuvalo {

// The music player each window owns and never shows. Everything is called on the UI thread;
// playback itself runs on its own once asked to play.
class MediaPlayer {
public:
    virtual ~MediaPlayer() = default;

    // The file that open() opens.
    virtual void setFileName(const std::string& fileName) = 0;
    virtual std::string fileName() const = 0;

    // Closes whatever is open, then opens the file (device chosen from its extension) and
    // returns positioned at 0. Throws Error with the reason; no file stays open after a failure.
    virtual void open() = 0;

    // Starts playback from the current position (from 0 when the position equals the length)
    // and returns at once. Throws Error("No MCI device open") when no file is open.
    virtual void play() = 0;

    // Stops and returns once stopped, keeping the file open at that position.
    // Throws Error("No MCI device open") when no file is open.
    virtual void stop() = 0;

    // Stops and releases the open file; does nothing when none is open. Never fails.
    virtual void close() noexcept = 0;

    // True while a file is open.
    virtual bool isOpen() const noexcept = 0;

    // The current position in whole milliseconds. Needs no open file (then 0) and never fails.
    virtual std::int32_t position() const noexcept = 0;

    // The position in whole milliseconds at an earlier `instant` on the steady clock
    // (nanoseconds since its epoch, CLOCK_MONOTONIC), such as when a key went down: what
    // position() returned, or would have, at that instant. Instants up to a second back are
    // meant; one after now reads as now. Needs no open file (then 0) and never fails. A player
    // that cannot look back answers its current position.
    virtual std::int32_t positionAt(std::chrono::nanoseconds instant) const noexcept {
        static_cast<void>(instant);
        return position();
    }

    // The song time at an earlier `instant` as positionAt() finds it, but unrounded (ms; its
    // floor is positionAt()'s answer), for judging a press against a note to the millisecond
    // rather than a floored one. A player that knows only whole milliseconds answers
    // positionAt(). Same instants as positionAt(); never fails.
    virtual double exactPositionAt(std::chrono::nanoseconds instant) const noexcept {
        return positionAt(instant);
    }

    // The length of the open file in milliseconds. Throws Error("No MCI device open").
    virtual std::int32_t length() const = 0;
};

// The message of the errors raised when an operation needs an open file and none is.
inline constexpr const char* kNoDeviceOpen = "No MCI device open";

} // namespace zuvalo
