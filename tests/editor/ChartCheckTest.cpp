/*
 * Runs the chart rules and the statistics on tiny charts written in one string and compares what
 * comes back with expected text or numbers. A rule case is parsed into a Chart, checked against a
 * tempo map and an optional end of the music, and each problem is flattened into one string, so a
 * failing case prints something readable. The statistics tests hand a chart's notes and a map
 * straight to ComputeStatistics. The maps are shared constants and each test parses its own
 * charts, so the tests can run in any order.
 */
#include "editor/ChartCheck.h"

#include "ChartText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zuvalo::editor {
namespace {

// An empty map. With it the grid rule reports nothing, and the longest stream is measured with a
// fixed gap of 125 ms instead of a quarter beat.
const tempo::TempoMap kNoMap;
// 120 BPM from 0: sixteenths 125 ms apart, triplet lines (12 a beat) 41.67.
const tempo::TempoMap k120({{0.0, 120.0, 4}});
// 128 BPM: a quarter beat is 117.1875 ms, so notes on lines lie 117 or 118 ms apart.
const tempo::TempoMap k128({{0.0, 128.0, 4}});

// "4000 TooClose L #1#2": a problem's time, rule, lanes and notes (ids are file order from 1).
std::string Describe(const Problem& problem) {
    // Indexed by the number of the rule, so the order here must follow the order of CheckRule. A
    // rule put in the middle of that enum would shift the names after it.
    static const char* const kNames[] = {"SameTime", "TooClose",   "TooEarly",
                                         "AfterEnd", "UnreadLine", "OffGrid"};
    // The space before the lanes is written even when there are none, which is why an unread line
    // is expected as "0 UnreadLine " with a space at its end.
    std::string text = std::to_string(problem.timeMs) + " " +
                       kNames[static_cast<int>(problem.rule)] + " " + LaneLetters(problem.lanes);
    for (const std::uint32_t id : problem.noteIds) {
        text += "#" + std::to_string(id);
    }
    return text;
}

// Keeps the order in which CheckChart returns the problems, so the expected lists fix that order
// too, not just the set.
std::vector<std::string> Problems(const std::string& chart, const tempo::TempoMap& map,
                                  std::optional<std::int32_t> musicEndMs) {
    const Chart parsed = Chart::fromLines(Lines(chart));
    std::vector<std::string> found;
    for (const Problem& problem : CheckChart(CheckInput{parsed, map, musicEndMs}).problems) {
        found.push_back(Describe(problem));
    }
    return found;
}

struct RuleCase {
    const char* name;
    const char* chart;
    // Only points at a map, so the map has to outlive the test run. The constants above do.
    const tempo::TempoMap* map;
    std::optional<std::int32_t> musicEndMs;
    std::vector<std::string> problems;
};

class CheckRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(CheckRuleTest, FindsExactlyTheseProblems) {
    const RuleCase& c = GetParam();
    EXPECT_EQ(Problems(c.chart, *c.map, c.musicEndMs), c.problems);
}

// The cases sit on both sides of each limit. 4000 and 4029 are 29 ms apart and reported; 4029 and
// 4059 are exactly 30 apart and pass, and A at 4010 is another lane. 3049 is too early and 3050 is
// not, and two notes at 3049 make one problem with two lanes. A note at the music's end passes, 1
// ms later it does not. On the grid, 4255 is exactly 5 ms from 4250 and passes, while 4006 is 6 ms
// from 4000.
INSTANTIATE_TEST_SUITE_P(
    Rules, CheckRuleTest,
    ::testing::Values(
        RuleCase{"Clean", "L 4000;A 4000;L 4030", &k120, 9000, {}},
        RuleCase{"Empty", "", &k120, 0, {}},
        RuleCase{"SameMillisecondInOneLane",
                 "L 4000;L 4000;A 4000",
                 &kNoMap,
                 {},
                 {"4000 SameTime L#1#2"}},
        RuleCase{
            "CloserThan30", "L 4000;L 4029;L 4059;A 4010", &kNoMap, {}, {"4000 TooClose L#1#2"}},
        RuleCase{"SameAndCloseAreSeparate",
                 "L 4000;L 4000;L 4010",
                 &kNoMap,
                 {},
                 {"4000 SameTime L#1#2", "4000 TooClose L#2#3"}},
        RuleCase{"TooEarlyToRiseByInstant",
                 "L 3049;A 3049;X 3050",
                 &kNoMap,
                 {},
                 {"3049 TooEarly L A#1#2"}},
        RuleCase{"AfterTheMusic", "L 5000;A 5001", &kNoMap, 5000, {"5001 AfterEnd A#2"}},
        RuleCase{"NoMusicNoEnd", "L 5000;A 5001", &kNoMap, std::nullopt, {}},
        RuleCase{"UnreadLinesAtTheNoteBefore",
                 "Q 1;L 4000;L x;",
                 &kNoMap,
                 {},
                 {"0 UnreadLine ", "4000 UnreadLine "}},
        RuleCase{"OffGridPastFiveMs",
                 "L 4000;A 4006;X 4166;Y 4125;B 4255",
                 &k120,
                 {},
                 {"4006 OffGrid A#2"}},
        RuleCase{"NoGridNoOffGrid", "L 4000;A 4006", &kNoMap, {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(ChartCheck, ReasonsNameTheirNumbers) {
    // 3000 and 3029 are two instants, so the early reason comes twice, and 5006 breaks two rules
    // at once: it is past the end at 4000 and 6 ms from the line at 5000.
    const Chart chart = Chart::fromLines(Lines("Q 1;L 3000;L 3029;A 5006"));
    const auto problems = CheckChart(CheckInput{chart, k120, 4000}).problems;
    std::vector<std::string> reasons;
    for (const Problem& problem : problems) {
        reasons.push_back(problem.reason);
    }
    EXPECT_EQ(reasons, (std::vector<std::string>{
                           "Line 1 cannot be read as a note: \"Q 1\"",
                           "Two notes of one lane 29 ms apart: closer than 30 ms is too fast to "
                           "press twice",
                           "Earlier than 3050 ms: it cannot rise the whole way in the game",
                           "Earlier than 3050 ms: it cannot rise the whole way in the game",
                           "After the music's end at 4000 ms",
                           "6.0 ms off its nearest grid line (more than 5.0 ms)",
                       }));
}

// The rules are data: a check with some of them finds only theirs.
TEST(ChartCheck, RunsTheRulesItIsGiven) {
    const Chart chart = Chart::fromLines(Lines("L 4000;L 4000;A 4006"));
    const std::vector<CheckRuleRow> offGridOnly{kCheckRules[5]};
    // The row is picked by its position, so this stops the test with a clear message if the table
    // is put in another order.
    ASSERT_EQ(offGridOnly[0].rule, CheckRule::OffGrid);
    const auto problems = CheckChart(CheckInput{chart, k120, {}}, offGridOnly).problems;
    ASSERT_EQ(problems.size(), 1U);
    EXPECT_EQ(Describe(problems[0]), "4006 OffGrid A#3");
    // With the default rules the pair at 4000 is found as well, which makes two problems.
    EXPECT_EQ(CheckChart(CheckInput{chart, k120, {}}).problems.size(), 2U);
}

TEST(ChartStatistics, CountsDensityAndChords) {
    // Three notes at 4000 make the one chord. Five notes over the 1000 ms from first to last give
    // 5.0 a second.
    const auto stats = ComputeStatistics(
        Chart::fromLines(Lines("L 4000;A 4000;X 4000;L 4500;R 5000")).notes(), kNoMap);
    EXPECT_EQ(stats.notes, 5U);
    // Counted in lane order L, A, X, Y, B, R: L has 4000 and 4500.
    EXPECT_EQ(stats.notesPerLane, (std::array<std::size_t, kLaneCount>{2, 1, 1, 0, 0, 1}));
    EXPECT_EQ(stats.chords, 1U);
    EXPECT_DOUBLE_EQ(stats.averageNotesPerSecond, 5.0);
    EXPECT_EQ(stats.peakNotes, 4U); // 5000 is a whole second after 4000: not in its window
    EXPECT_EQ(stats.peakFromMs, 4000);
    EXPECT_EQ(ComputeStatistics({}, kNoMap), ChartStatistics{});
}

TEST(ChartStatistics, LongestStream) {
    struct Case {
        const char* name;
        const char* chart;
        const tempo::TempoMap* map;
        std::size_t notes;
        std::int32_t fromMs;
        std::int32_t toMs;
    };
    // A stream runs on while the gap is at most 125 ms without a map, so 250 to 376 breaks the
    // first one and the four notes from 1000 win. At 128 BPM gaps of 117 and 118 both count as a
    // quarter beat, but 117 to 236 is 119 and ends it. A chord alone is no stream, since it has
    // only one instant.
    const Case cases[] = {
        {"NoMapUpTo125Ms", "L 0;A 125;X 250;Y 376;B 1000;R 1100;L 1200;A 1300", &kNoMap, 4, 1000,
         1300},
        {"ChordsCountEveryNote", "L 0;A 0;X 100;Y 600", &kNoMap, 3, 0, 100},
        {"QuarterBeatsOnRoundedLines", "L 0;A 117;X 234;Y 352;B 469", &k128, 5, 0, 469},
        {"PastAQuarterBeatEnds", "L 0;A 117;X 236", &k128, 2, 0, 117},
        {"NoTwoInstantsNoStream", "L 0;A 0;X 1000", &kNoMap, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stats = ComputeStatistics(Chart::fromLines(Lines(c.chart)).notes(), *c.map);
        EXPECT_EQ(stats.streamNotes, c.notes);
        EXPECT_EQ(stats.streamFromMs, c.fromMs);
        EXPECT_EQ(stats.streamToMs, c.toMs);
    }
}

// Notes at one instant count the same whichever of them the file names first.
TEST(ChartStatistics, DoNotDependOnTheOrderAtOneInstant) {
    const auto a = ComputeStatistics(
        Chart::fromLines(Lines("L 4000;A 4000;R 4000;X 4100;Y 4100;B 5200")).notes(), k120);
    const auto b = ComputeStatistics(
        Chart::fromLines(Lines("R 4000;L 4000;A 4000;Y 4100;X 4100;B 5200")).notes(), k120);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.chords, 2U);
    // The three notes at 4000 and the two at 4100 are 100 ms apart, within a sixteenth; 5200 is
    // far outside.
    EXPECT_EQ(a.streamNotes, 5U);
}

TEST(ChartCheck, LaneLettersLeftToRight) {
    // The lowest bit is the leftmost lane, so bits 0 and 5 are L and R.
    EXPECT_EQ(LaneLetters(0b100001), "L R");
    EXPECT_EQ(LaneLetters(0), "");
}

} // namespace
} // namespace zuvalo::editor
