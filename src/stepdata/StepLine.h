#pragma once

#include "stepdata/Lanes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace zuvalo {

// A parsed step line: the letter text (the line's first character, not checked) and the time.
struct ParsedStep {
    std::string letter;
    std::int32_t timeMs;
};

// "L 1520": the lane's step letter, one space, the time in signed decimal.
std::string FormatStepLine(const Lane& lane, std::int32_t timeMs);

// Splits a step line: the first character is the letter text, the second is skipped, and the
// rest is the time by the integer rule. Throws Error("'<time text>' is not a valid integer
// value") when the time text is not an integer.
ParsedStep ParseStepLine(std::string_view line);

} // namespace zuvalo
