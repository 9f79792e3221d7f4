/*
 * Writes a lane and time as a step line and reads one back, leaving the letter for the caller to
 * match to a lane.
 */
#include "stepdata/StepLine.h"

#include "base/Error.h"
#include "stepdata/IntegerRule.h"

namespace zuvalo {

std::string FormatStepLine(const Lane& lane, std::int32_t timeMs) {
    std::string line(1, lane.letter);
    line += ' ';
    line += std::to_string(timeMs);
    return line;
}

ParsedStep ParseStepLine(std::string_view line) {
    const std::string_view letter = line.substr(0, 1);
    // Without the length check, substr(2) would throw std::out_of_range on a line of under two
    // characters.
    const std::string_view timeText = line.size() >= 3 ? line.substr(2) : std::string_view{};
    const auto time = ParseInteger(timeText);
    if (!time) {
        throw Error("'" + std::string(timeText) + "' is not a valid integer value");
    }
    return ParsedStep{std::string(letter), *time};
}

} // namespace zuvalo
