#pragma once

#include "calibration/CalibrationRule.h"
#include "media/MediaPlayer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zuvalo::calibration {

// What the calibration window does, without the window: plays the click track through the
// player it is given, takes the author's presses as song positions, ends once the last click is
// past, and keeps a trusted result when asked. The window stamps each key at its own instant,
// reads the song position for it and hands it to press(); it ticks the run with a timer. UI
// thread.
class CalibrationRun {
public:
    enum class State {
        Ready,   // waiting for Space
        Playing, // the click track plays; presses count
        Done,    // the track has ended; result() holds what it gave
    };

    // Keeps a trusted offset in ms; false when it could not be kept.
    using Keep = std::function<bool(double offsetMs)>;

    // `trackPath`: the click track (WriteClickTrack) the player opens.
    CalibrationRun(MediaPlayer& player, std::string trackPath, Keep keep);

    // The run ends this long after the last click (by the song position), in ms.
    static constexpr std::int32_t kEndAfterLastClickMs = 500;

    // Space while not playing: plays the click track from its start, the presses of any earlier
    // run forgotten. Throws Error when the track cannot be played.
    void start();

    // A press at song position `positionMs` (whole ms, floored, as the player gives positions).
    // Counts only while playing. Returns the press as measured.
    std::optional<PressOffset> press(std::int32_t positionMs);

    // The window's timer: ends the run once the song is past the last click.
    void tick();

    // Enter: keeps a trusted result (rounded to 0.1 ms) and answers true (close the window).
    // Before the end, with a result refused, or when keeping fails, nothing is kept and it
    // answers false.
    bool accept();

    // Escape: stops the track; nothing is kept.
    void cancel() noexcept;

    State state() const { return m_state; }
    const std::vector<PressOffset>& presses() const { return m_presses; }
    const std::optional<CalibrationResult>& result() const { return m_result; }
    // One line for the window: what to do now, or the result.
    std::string statusText() const;

    // How a whole-ms position becomes the press's song time: a position of n stands for every
    // time from n to just short of n + 1, so its middle is taken.
    static double pressTimeMs(std::int32_t positionMs) { return positionMs + 0.5; }

private:
    void finish();

    MediaPlayer& m_player;
    std::string m_trackPath;
    Keep m_keep;
    State m_state = State::Ready;
    std::vector<PressOffset> m_presses;
    std::optional<CalibrationResult> m_result;
    bool m_keepFailed = false;
};

} // namespace zuvalo::calibration
