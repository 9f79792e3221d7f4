// The integer rule and step lines: the parser agrees with the rule as stated, a failure says
// exactly which text failed, and every formatted line parses back to its lane and time.
#include "Oracles.h"

#include "base/Error.h"
#include "stepdata/IntegerRule.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <cstring>
#include <string>

using namespace zuvalo;
using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = ParseInteger(text);
    Check(value == fuzz::ReferenceInteger(text), "integer rule differs from its statement");

    const std::string_view timeText = text.size() >= 3 ? text.substr(2) : std::string_view{};
    const auto time = ParseInteger(timeText);
    try {
        const ParsedStep step = ParseStepLine(text);
        Check(step.letter == text.substr(0, 1), "letter is not the first character");
        Check(time && step.timeMs == *time, "time is not the integer rule's");
    } catch (const Error& e) {
        Check(!time, "a valid time was refused");
        // Compared as C strings: the reader never yields a line holding a NUL (a NUL ends the
        // text), and a message is read up to its first NUL.
        const std::string expected = "'" + std::string(timeText) + "' is not a valid integer value";
        Check(std::strcmp(e.what(), expected.c_str()) == 0, "failure message");
    }

    if (size >= 5) {
        const Lane& lane = kLanes[data[0] % kLanes.size()];
        std::int32_t ms = 0;
        std::memcpy(&ms, data + 1, sizeof ms);
        const ParsedStep back = ParseStepLine(FormatStepLine(lane, ms));
        Check(back.letter == std::string(1, lane.letter) && back.timeMs == ms, "round trip");
    }
    return 0;
}
