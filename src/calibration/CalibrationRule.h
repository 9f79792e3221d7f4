#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zuvalo::calibration {

// The rule that turns the author's presses along the click track into an offset. Pure; any
// thread.

// Presses before these count for nothing: the author is finding the beat.
inline constexpr std::size_t kIgnoredPresses = 4;
// A press farther than this from every click is a stray (a slip, a press for nothing), in ms.
inline constexpr double kStrayMs = 150;
// A result needs at least this many presses that count...
inline constexpr std::size_t kMinCountedPresses = 16;
// ... and an interquartile range of their offsets no wider than this, in ms.
inline constexpr double kMaxSpreadMs = 30;

// One press measured against the click track.
struct PressOffset {
    enum class Kind {
        Ignored, // one of the first kIgnoredPresses
        Stray,   // more than kStrayMs from every click
        Counted,
    };
    Kind kind = Kind::Counted;
    int click = 0;         // the nearest click's index
    double offsetMs = 0.0; // the press's song time minus that click's (positive: late)
};

// Measures the press number `index` (0 = the first of the run) at song time `pressMs` against
// its nearest click. The earlier click wins a tie.
PressOffset MeasurePress(std::size_t index, double pressMs);

struct CalibrationResult {
    enum class Verdict {
        Trusted,   // the offset below may be kept
        TooFew,    // fewer than kMinCountedPresses presses counted
        TooUneven, // their spread is wider than kMaxSpreadMs
    };
    Verdict verdict = Verdict::TooFew;
    double offsetMs = 0.0; // the median of the counted presses' offsets (0 without any)
    double spreadMs = 0.0; // their interquartile range
    std::size_t counted = 0;
    std::size_t strays = 0;

    bool trusted() const { return verdict == Verdict::Trusted; }
};

// The result of a run's presses, song times in ms in the order pressed.
CalibrationResult Calibrate(const std::vector<double>& pressesMs);
// The same from presses already measured.
CalibrationResult Calibrate(const std::vector<PressOffset>& presses);

// What the window says: "You press 23 ms late (spread 9 ms, 36 presses)", "... 8 ms early ...",
// "You press right on the click (...)", or why there is no result and to try again.
std::string ResultText(const CalibrationResult& result);

} // namespace zuvalo::calibration
