/*
 * Leads a run from Ready through Playing to Done: start() plays the track, press() measures and
 * stores each press, and tick() ends the run through finish(), which hands the stored presses to
 * Calibrate. accept() then passes a trusted offset to m_keep. Done is set only after m_result is
 * filled, and statusText() relies on that order when it reads the result.
 */
#include "calibration/CalibrationRun.h"

#include "calibration/ClickTrack.h"

#include <cmath>

namespace zuvalo::calibration {

CalibrationRun::CalibrationRun(MediaPlayer& player, std::string trackPath, Keep keep)
    : m_player(player)
    , m_trackPath(std::move(trackPath))
    , m_keep(std::move(keep)) {}

void CalibrationRun::start() {
    if (m_state == State::Playing) {
        return;
    }
    // Opened afresh: the player is at the track's start, whatever an earlier run left.
    m_player.setFileName(m_trackPath);
    // The player comes before the resets, so an Error thrown here leaves the earlier run's
    // presses, result and state as they were.
    m_player.open();
    m_player.play();
    m_presses.clear();
    m_result.reset();
    m_keepFailed = false;
    m_state = State::Playing;
}

std::optional<PressOffset> CalibrationRun::press(std::int32_t positionMs) {
    if (m_state != State::Playing) {
        return std::nullopt;
    }
    // The count before the push is this press's index, so ignored and stray presses use up an
    // index too. Position 1023 is measured as 1023.5.
    m_presses.push_back(MeasurePress(m_presses.size(), pressTimeMs(positionMs)));
    return m_presses.back();
}

void CalibrationRun::tick() {
    // The last click is at 20500 ms, so the run ends at 21000, 500 ms before the track does.
    if (m_state == State::Playing &&
        m_player.position() >= ClickTimeMs(kClicks - 1) + kEndAfterLastClickMs) {
        finish();
    }
}

void CalibrationRun::finish() {
    cancel();
    m_result = Calibrate(m_presses);
    m_state = State::Done;
}

bool CalibrationRun::accept() {
    if (m_state != State::Done || !m_result || !m_result->trusted()) {
        return false;
    }
    // 23.46 is kept as 23.5; m_result itself stays unrounded.
    const double kept = std::round(m_result->offsetMs * 10) / 10;
    m_keepFailed = !m_keep(kept);
    return !m_keepFailed;
}

void CalibrationRun::cancel() noexcept {
    try {
        if (m_player.isOpen()) {
            m_player.stop();
        }
    } catch (...) { // NOLINT(bugprone-empty-catch): stopping what cannot stop leaves it silent
    }
}

std::string CalibrationRun::statusText() const {
    switch (m_state) {
    case State::Ready:
        return "Press Space to start the clicks, then press Space or a lane key with each click.";
    case State::Playing:
        return "Press with each click (" + std::to_string(m_presses.size()) + " so far).";
    case State::Done:
        break;
    }
    const std::string text = ResultText(*m_result);
    if (m_keepFailed) {
        return text + ". It could not be kept: the settings file cannot be written.";
    }
    return text + (m_result->trusted() ? ". Enter keeps it, Escape leaves the one you had."
                                       : ". Space starts again, Escape closes.");
}

} // namespace zuvalo::calibration
