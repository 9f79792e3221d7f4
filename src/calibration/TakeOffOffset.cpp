#include "calibration/TakeOffOffset.h"

#include "stepdata/IntegerRule.h"
#include "stepdata/StepLine.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

namespace zuvalo::calibration {
namespace {

constexpr std::int64_t kEarliestMs = 0;
constexpr std::int64_t kLatestMs = std::numeric_limits<std::int32_t>::max();

} // namespace

OffsetTakenOff TakeOffOffset(const StepList& lines, std::int32_t offsetMs) {
    OffsetTakenOff result;
    result.lines.reserve(lines.size());
    for (const std::string& line : lines) {
        // A note as the editor reads one: a lane letter, one character, an integer time.
        const std::string_view text(line);
        const Lane* lane = text.size() >= 3 ? LaneForLetter(text.substr(0, 1)) : nullptr;
        const auto time = lane != nullptr ? ParseInteger(text.substr(2)) : std::nullopt;
        if (!time || offsetMs == 0) {
            result.lines.push_back(line);
            continue;
        }
        const std::int64_t wanted = std::int64_t{*time} - offsetMs;
        // Never below the edge, and never further down for a note already past it.
        const std::int64_t low = std::min<std::int64_t>(*time, kEarliestMs);
        const std::int64_t placed = std::clamp(wanted, low, kLatestMs);
        (placed == wanted ? result.moved : result.clamped) += 1;
        result.lines.push_back(FormatStepLine(*lane, static_cast<std::int32_t>(placed)));
    }
    return result;
}

} // namespace zuvalo::calibration
