/*
 * Turns key presses made to a click track into one offset, with a verdict on whether it can be
 * used. Each press is matched to a click and sorted into ignored, stray or counted. The median of
 * the counted offsets becomes the result and the width of their middle half the spread, from which
 * the verdict and the user's sentence follow. Offsets are press minus click, so a late press is
 * positive.
 */
#include "calibration/CalibrationRule.h"

#include "calibration/ClickTrack.h"

#include <algorithm>
#include <cmath>

namespace zuvalo::calibration {
namespace {

// The `fraction` quantile of sorted `values`, interpolated between neighbours.
double Quantile(const std::vector<double>& sorted, double fraction) {
    // Needs at least one value, since size() - 1 wraps round on an empty list. For 10, 20, 40, 80
    // and the fraction 0.75, `at` is 2.25 and the result 40 + 40 * 0.25 = 50.
    const double at = fraction * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double weight = at - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * weight;
}

std::string Ms(double ms) {
    return std::to_string(std::lround(ms)) + " ms";
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

PressOffset MeasurePress(std::size_t index, double pressMs) {
    // Counted in clicks from the first one. At 2.5 the rounding below gives ceil(2.0) = 2, the
    // earlier click; at 2.6 it gives ceil(2.1) = 3.
    const double fromFirst = (pressMs - kFirstClickMs) / kClickIntervalMs;
    // Nearest click, the earlier one on a tie, within the track's clicks.
    const double nearest = std::ceil(fromFirst - 0.5);
    const int click = static_cast<int>(std::clamp(nearest, 0.0, double{kClicks - 1}));
    PressOffset press;
    press.click = click;
    press.offsetMs = pressMs - ClickTimeMs(click);
    // The place in the sequence is tested first, so an early press is ignored however far off it
    // is. An offset of exactly kStrayMs still counts.
    press.kind = index < kIgnoredPresses               ? PressOffset::Kind::Ignored
                 : std::abs(press.offsetMs) > kStrayMs ? PressOffset::Kind::Stray
                                                       : PressOffset::Kind::Counted;
    return press;
}

CalibrationResult Calibrate(const std::vector<PressOffset>& presses) {
    CalibrationResult result;
    std::vector<double> offsets;
    for (const PressOffset& press : presses) {
        if (press.kind == PressOffset::Kind::Counted) {
            offsets.push_back(press.offsetMs);
        } else if (press.kind == PressOffset::Kind::Stray) {
            ++result.strays;
        }
    }
    result.counted = offsets.size();
    if (!offsets.empty()) {
        std::sort(offsets.begin(), offsets.end());
        // A median, so one far press hardly moves it: 10, 20 and 60 give 20, where their mean
        // would be 30.
        result.offsetMs = Quantile(offsets, 0.5);
        result.spreadMs = Quantile(offsets, 0.75) - Quantile(offsets, 0.25);
    }
    // The count goes first, because a single press has a spread of 0 and would otherwise look
    // perfectly even. Values exactly on either limit pass.
    result.verdict = result.counted < kMinCountedPresses ? CalibrationResult::Verdict::TooFew
                     : result.spreadMs > kMaxSpreadMs    ? CalibrationResult::Verdict::TooUneven
                                                         : CalibrationResult::Verdict::Trusted;
    return result;
}

CalibrationResult Calibrate(const std::vector<double>& pressesMs) {
    std::vector<PressOffset> presses;
    presses.reserve(pressesMs.size());
    for (std::size_t i = 0; i < pressesMs.size(); ++i) {
        // The index decides which presses are ignored, so the times must come in the order they
        // were made.
        presses.push_back(MeasurePress(i, pressesMs[i]));
    }
    return Calibrate(presses);
}

std::string ResultText(const CalibrationResult& result) {
    const std::string strays =
        result.strays > 0 ? ", " + Counted(result.strays, "stray", "strays") : std::string();
    switch (result.verdict) {
    case CalibrationResult::Verdict::TooFew:
        return "Too few presses to trust, try again (" + std::to_string(result.counted) +
               " counted, " + std::to_string(kMinCountedPresses) + " needed" + strays + ")";
    case CalibrationResult::Verdict::TooUneven:
        return "Too uneven to trust, try again (spread " + Ms(result.spreadMs) + ", at most " +
               Ms(kMaxSpreadMs) + "; " + Counted(result.counted, "press", "presses") + strays + ")";
    case CalibrationResult::Verdict::Trusted:
        break;
    }
    // Rounded before the sign is tested, so 0.4 reads as "right on the click" and not "0 ms late",
    // while -7.6 becomes "8 ms early".
    const long offset = std::lround(result.offsetMs);
    const std::string how = offset > 0   ? Ms(static_cast<double>(offset)) + " late"
                            : offset < 0 ? Ms(static_cast<double>(-offset)) + " early"
                                         : std::string("right on the click");
    return "You press " + how + " (spread " + Ms(result.spreadMs) + ", " +
           Counted(result.counted, "press", "presses") + strays + ")";
}

} // namespace zuvalo::calibration
