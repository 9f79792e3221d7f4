/*
 * Checks the stepping between beat divisors and the snapping of times to a tempo map's grid. Lines
 * lie 60000 / bpm / divisor ms apart, in both directions from the segment's beat. SnapMs gives the
 * nearest line rounded to a whole ms; OffGridMs gives the signed distance to the unrounded line,
 * positive when the time is late.
 */
#include "tempo/Grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvalo::tempo {
namespace {

TEST(Divisors, CoarserAndFinerStayAtTheEnds) {
    EXPECT_EQ(kStartDivisor, 4);
    // Entry i is the answer for kDivisors[i]; the repeated 16 here and the repeated 1 below are
    // the ends, where a step changes nothing.
    const std::vector<int> finer{2, 3, 4, 6, 8, 12, 16, 16};
    const std::vector<int> coarser{1, 1, 2, 3, 4, 6, 8, 12};
    for (std::size_t i = 0; i < kDivisors.size(); ++i) {
        EXPECT_EQ(FinerDivisor(kDivisors[i]), finer[i]) << kDivisors[i];
        EXPECT_EQ(CoarserDivisor(kDivisors[i]), coarser[i]) << kDivisors[i];
    }
    EXPECT_EQ(FinerDivisor(5), 6); // not listed: the nearest listed one that way
    EXPECT_EQ(CoarserDivisor(5), 4);
}

struct SnapCase {
    const char* name;
    std::vector<TempoSegment> segments;
    std::int32_t timeMs;
    int divisor;
    std::int32_t snapped;
    double offGrid;
};

class SnapTest : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapTest, NearestLineRoundedToTheMs) {
    const SnapCase& c = GetParam();
    const TempoMap map(c.segments);
    EXPECT_EQ(SnapMs(map, c.timeMs, c.divisor), c.snapped);
    EXPECT_NEAR(OffGridMs(map, c.timeMs, c.divisor), c.offGrid, 1e-6);
}

// Beats are 500 ms apart, with one at 1000 ms.
const std::vector<TempoSegment> k120{{1000.0, 120.0, 4}};

// At divisor 4 the k120 lines are 125 ms apart, so the middle between 1000 and 1125 is 1062.5:
// 1062 snaps down and 1063 up. In HalfMsBeforeZeroGoesUp the line is at 0.5 - 500 = -499.5, which
// rounds to -499, while the offset stays -480 + 499.5 = 19.5. Without segments the time comes back
// unchanged with offset 0.
INSTANTIATE_TEST_SUITE_P(
    Snap, SnapTest,
    ::testing::Values(SnapCase{"LateToTheBeat", k120, 1023, 1, 1000, 23.0},
                      SnapCase{"EarlyToTheBeat", k120, 977, 1, 1000, -23.0},
                      SnapCase{"SixteenthBelow", k120, 1062, 4, 1000, 62.0},
                      SnapCase{"SixteenthAbove", k120, 1063, 4, 1125, -62.0},
                      SnapCase{"Eighth", k120, 1240, 2, 1250, -10.0},
                      // 136 BPM: beats 441.18 ms apart; the line's time is rounded.
                      SnapCase{"RoundedDown", {{0.0, 136.0, 4}}, 430, 1, 441, 430 - 60000.0 / 136},
                      SnapCase{
                          "RoundedUp", {{0.0, 136.0, 4}}, 1300, 2, 1324, 1300 - 180000.0 / 136},
                      SnapCase{"HalfMsGoesUp", {{0.5, 120.0, 4}}, 480, 1, 501, -20.5},
                      SnapCase{"Backwards", k120, -260, 1, -500, 240.0},
                      // Before zero a line at x.5 goes up too: towards zero, not away from it.
                      SnapCase{"HalfMsBeforeZeroGoesUp", {{0.5, 120.0, 4}}, -480, 1, -499, 19.5},
                      SnapCase{"NoMap", {}, 1234, 4, 1234, 0.0}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zuvalo::tempo
