/*
 * Checks how a calibration offset is subtracted from the notes in a list of text lines. Each row
 * gives the lines, the offset and the expected lines, with separate counts of notes moved in full
 * and notes stopped by the time range of 0 to 2147483647. Lines that are not notes must come back
 * unchanged and in place.
 */
#include "calibration/TakeOffOffset.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zuvalo::calibration {
namespace {

struct OffsetCase {
    std::string name;
    StepList lines;
    // Positive means late and is subtracted: 1000 with 23 becomes 977, and with -8 becomes 1008.
    std::int32_t offsetMs;
    StepList expected;
    std::size_t moved;
    // Notes held by the range, which are not in moved: with 23, "L 10" stops at 0 and counts here,
    // while "A 23" reaches 0 exactly and counts as moved.
    std::size_t clamped;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << c.name;
}

class TakeOff : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(TakeOff, MovesEveryNoteByTheOffsetWithinTheTimeRange) {
    const OffsetCase& c = GetParam();
    const OffsetTakenOff result = TakeOffOffset(c.lines, c.offsetMs);
    EXPECT_EQ(result.lines, c.expected);
    EXPECT_EQ(result.moved, c.moved);
    EXPECT_EQ(result.clamped, c.clamped);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TakeOff,
    ::testing::Values(
        OffsetCase{"Late", {"L 1000", "A 1520"}, 23, {"L 977", "A 1497"}, 2, 0},
        OffsetCase{"Early", {"L 1000", "R 2000"}, -8, {"L 1008", "R 2008"}, 2, 0},
        // Lines that are not notes stay as they are, where they are.
        OffsetCase{"KeptLines",
                   {"# take", "L 1000", "Q 500", "A x", "", "B 700"},
                   10,
                   {"# take", "L 990", "Q 500", "A x", "", "B 690"},
                   2,
                   0},
        OffsetCase{"StopsAtTheStart", {"L 10", "A 23", "B 24"}, 23, {"L 0", "A 0", "B 1"}, 2, 1},
        // A note already before the start is not moved further down.
        OffsetCase{"AlreadyBeforeTheStart", {"L -5", "A 1000"}, 23, {"L -5", "A 977"}, 1, 1},
        OffsetCase{
            "StopsAtTheEnd", {"L 2147483640", "A 100"}, -20, {"L 2147483647", "A 120"}, 1, 1},
        OffsetCase{"NoOffset", {"L +0100"}, 0, {"L +0100"}, 0, 0}),
    [](const auto& test) { return test.param.name; });

} // namespace
} // namespace zuvalo::calibration
