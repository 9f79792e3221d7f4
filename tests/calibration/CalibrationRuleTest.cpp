/*
 * Checks how a list of press times becomes a calibration verdict, and how a single press is
 * matched to a click. Each table row supplies press times in track milliseconds, and one
 * parameterized test sends them through Calibrate and ResultText to compare verdict, median,
 * counts and sentence. A second test calls MeasurePress directly to pin down which click is chosen
 * and which presses are ignored. The expected numbers rest on clicks 500 ms apart and on the first
 * four presses being dropped, so changing either shifts many rows.
 */
#include "calibration/CalibrationRule.h"
#include "calibration/ClickTrack.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace zuvalo::calibration {
namespace {

// `count` presses, the i-th at click `first + i` plus `offset(i)` ms.
std::vector<double> Presses(int count, const std::function<double(int)>& offset, int first = 0) {
    std::vector<double> presses;
    for (int i = 0; i < count; ++i) {
        // The offset is added to the click's own time: with an offset of 23, press 0 falls at 1000
        // + 23 = 1023 ms.
        presses.push_back(ClickTimeMs(first + i) + offset(i));
    }
    return presses;
}

// With one offset for every press, the median is that offset and the spread is 0, so a row built
// on this tests only the counts, the sign and the wording.
std::vector<double> Steady(int count, double offset) {
    return Presses(count, [offset](int) { return offset; });
}

struct RuleCase {
    std::string name;
    // Kept in the order pressed, because the first four are dropped by position in this list, not
    // by their offsets.
    std::vector<double> presses;
    CalibrationResult::Verdict verdict;
    // Expected for refused results too: the median of whatever was counted, or 0 when nothing was.
    double offsetMs;
    // Counted, strays and the four ignored presses add up to the whole list: the Strays row has 16
    // + 10 + 4 = 30.
    std::size_t counted;
    std::size_t strays;
    // The whole sentence, in which milliseconds are rounded while offsetMs is not: 12.5 reads as
    // "13 ms late".
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RuleCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}

using V = CalibrationResult::Verdict;

std::vector<RuleCase> RuleCases() {
    std::vector<RuleCase> cases;
    cases.push_back({"SteadyLate", Steady(40, 23), V::Trusted, 23, 36, 0,
                     "You press 23 ms late (spread 0 ms, 36 presses)"});
    cases.push_back({"SteadyEarly", Steady(40, -8), V::Trusted, -8, 36, 0,
                     "You press 8 ms early (spread 0 ms, 36 presses)"});
    // 0.4 ms rounds to 0 in the text, which then says neither late nor early, but the result
    // itself keeps 0.4.
    cases.push_back({"OnTheClick", Steady(30, 0.4), V::Trusted, 0.4, 26, 0,
                     "You press right on the click (spread 0 ms, 26 presses)"});
    // The first four find the beat: wild, and left out.
    cases.push_back({"FirstFourIgnored", Presses(24, [](int i) { return i < 4 ? 120.0 : 10.0; }),
                     V::Trusted, 10, 20, 0, "You press 10 ms late (spread 0 ms, 20 presses)"});
    // An early presser is measured against the click ahead, not the one behind.
    cases.push_back({"NearerTheNextClick",
                     Presses(24, [](int i) { return kClickIntervalMs - 40.0 - i % 3; }), V::Trusted,
                     -41, 20, 0, "You press 41 ms early (spread 2 ms, 20 presses)"});
    // Strays are more than 150 ms from every click; at 150 a press still counts.
    cases.push_back(
        {"Strays",
         Presses(30, [](int i) { return i % 5 == 0   ? 200.0
                                        : i % 5 == 1 ? -151.0
                                                     : 12.0 + i % 2; }),
         V::Trusted, 12.5, 16, 10, "You press 13 ms late (spread 1 ms, 16 presses, 10 strays)"});
    cases.push_back({"AtTheStrayEdge", Steady(24, 150), V::Trusted, 150, 20, 0,
                     "You press 150 ms late (spread 0 ms, 20 presses)"});
    // Half way between clicks is a stray, whichever click it is taken for.
    cases.push_back({"HalfWay", Steady(24, 250), V::TooFew, 0, 0, 20,
                     "Too few presses to trust, try again (0 counted, 16 needed, 20 strays)"});
    // Before the first click and after the last, measured against those.
    cases.push_back({"BeforeTheTrack",
                     {0, 10, 20, 30, 900.5},
                     V::TooFew,
                     -99.5,
                     1,
                     0,
                     "Too few presses to trust, try again (1 counted, 16 needed)"});
    // 20 presses less the first four leave 16, the smallest count that is accepted.
    cases.push_back({"SixteenCounted", Steady(20, 5), V::Trusted, 5, 16, 0,
                     "You press 5 ms late (spread 0 ms, 16 presses)"});
    // One press fewer gives 19 - 4 = 15 and is refused, although the median of 5 is still
    // reported.
    cases.push_back({"FifteenCounted", Steady(19, 5), V::TooFew, 5, 15, 0,
                     "Too few presses to trust, try again (15 counted, 16 needed)"});
    // Of presses 4 to 23, numbers 4, 8, 12, 16 and 20 are 200 ms early and become strays, so 20 -
    // 5 = 15 remain. Strays must be removed before the count is compared with 16.
    cases.push_back({"TooFewOnceStraysAreOut",
                     Presses(24, [](int i) { return i % 4 == 0 ? -200.0 : 5.0; }), V::TooFew, 5, 15,
                     5, "Too few presses to trust, try again (15 counted, 16 needed, 5 strays)"});
    // Quartiles of 0,0,...,40,40 alternating: 0 and 40.
    cases.push_back({"TooUneven", Presses(40, [](int i) { return i % 2 == 0 ? 0.0 : 40.0; }),
                     V::TooUneven, 20, 36, 0,
                     "Too uneven to trust, try again (spread 40 ms, at most 30 ms; 36 presses)"});
    // Offsets 0 and 30 in turn: quartiles 0 and 30, a spread of exactly 30.
    cases.push_back({"SpreadAtTheLimit", Presses(40, [](int i) { return i % 2 == 0 ? 0.0 : 30.0; }),
                     V::Trusted, 15, 36, 0, "You press 15 ms late (spread 30 ms, 36 presses)"});
    // A few wild presses pull a mean, not the median.
    cases.push_back({"MedianNotMean",
                     Presses(40, [](int i) { return i % 10 == 9 ? 140.0 : -20.0 + i % 3; }),
                     V::Trusted, -19, 36, 0, "You press 19 ms early (spread 2 ms, 36 presses)"});
    return cases;
}

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, GivesTheMedianOnlyWhenItCanBeTrusted) {
    const RuleCase& c = GetParam();
    const CalibrationResult result = Calibrate(c.presses);
    EXPECT_EQ(result.verdict, c.verdict);
    // The offsets are differences of doubles, so 1000.4 - 1000 is not exactly 0.4 and needs a
    // tolerance.
    EXPECT_NEAR(result.offsetMs, c.offsetMs, 1e-9);
    EXPECT_EQ(result.counted, c.counted);
    EXPECT_EQ(result.strays, c.strays);
    EXPECT_EQ(ResultText(result), c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Rule, ::testing::ValuesIn(RuleCases()),
                         [](const auto& test) { return test.param.name; });

TEST(MeasurePress, TakesTheNearestClickAndTheEarlierOnATie) {
    EXPECT_EQ(MeasurePress(9, ClickTimeMs(3) + 249).click, 3);
    // 250 ms is the exact midpoint between two clicks, and the tie goes to the earlier one.
    EXPECT_EQ(MeasurePress(9, ClickTimeMs(3) + 250).click, 3);
    EXPECT_EQ(MeasurePress(9, ClickTimeMs(3) + 251).click, 4);
    EXPECT_DOUBLE_EQ(MeasurePress(9, ClickTimeMs(3) + 251).offsetMs, -249);
    // 400 ms would be nearer to a following click, but the last click has none, so the press stays
    // with it.
    EXPECT_EQ(MeasurePress(9, ClickTimeMs(kClicks - 1) + 400).click, kClicks - 1);
    // The first argument is the press's own index from 0. Index 3 is the fourth press and still
    // ignored, index 4 is the first to count, and the click hit is the same for both.
    EXPECT_EQ(MeasurePress(3, ClickTimeMs(5)).kind, PressOffset::Kind::Ignored);
    EXPECT_EQ(MeasurePress(4, ClickTimeMs(5)).kind, PressOffset::Kind::Counted);
}

} // namespace
} // namespace zuvalo::calibration
