/*
 * Checks the tempo map's arithmetic: time to beat and back, the grid lines in a range, the nearest
 * line to a time, and edits to the segments. Most of it is table-driven, with expected values
 * simple enough to work out by hand. The same rules return throughout: the first segment also runs
 * backwards before its first beat, a new segment cuts the one before it short and starts a bar,
 * and two starts that are too close cannot both stay.
 */
#include "tempo/TempoMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvalo::tempo {
namespace {

// 120 BPM from 1000 ms; from 3100 ms 60 BPM. The first segment's beat lines before the second
// are 1000..3000 (5 beats); the short beat 3000..3100 is stretched to beat 5.
const TempoMap kTwoTempi({{1000.0, 120.0, 4}, {3100.0, 60.0, 4}});

struct BeatCase {
    const char* name;
    double ms;
    double beat;
};

class BeatTest : public ::testing::TestWithParam<BeatCase> {};

// On the short beat the position is the fraction of its real length: 3050 is halfway from 3000 to
// 3100, so 4 + 50 / 100 = 4.5. In the second segment 4600 gives 5 + 1500 / 1000 = 6.5. Both
// directions are checked against the same pair.
TEST_P(BeatTest, MsToBeatAndBack) {
    const BeatCase& c = GetParam();
    EXPECT_NEAR(kTwoTempi.beatAt(c.ms), c.beat, 1e-9);
    EXPECT_NEAR(kTwoTempi.msAt(c.beat), c.ms, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Beats, BeatTest,
                         ::testing::Values(BeatCase{"FirstBeat", 1000.0, 0.0},
                                           BeatCase{"HalfBeat", 1250.0, 0.5},
                                           BeatCase{"BackwardsBeforeTheFirstBeat", 0.0, -2.0},
                                           BeatCase{"FarBack", -1000.0, -4.0},
                                           BeatCase{"LastWholeBeat", 3000.0, 4.0},
                                           BeatCase{"ShortBeatStretched", 3050.0, 4.5},
                                           BeatCase{"SecondSegmentStart", 3100.0, 5.0},
                                           BeatCase{"SecondTempo", 4600.0, 6.5}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TempoMap, BeatAndMsAreInversesEverywhere) {
    // The odd step makes the times fall at many different places within a beat, before the first
    // beat, in the stretched one and after the change.
    for (double ms = -5000.0; ms < 20000.0; ms += 37.3) {
        EXPECT_NEAR(kTwoTempi.msAt(kTwoTempi.beatAt(ms)), ms, 1e-6) << ms;
    }
}

TEST(TempoMap, TempoAndSegmentAtATime) {
    EXPECT_EQ(kTwoTempi.bpmAt(0.0), 120.0);
    // The stretched beat keeps its segment's written tempo, and the new tempo holds from exactly
    // 3100 on.
    EXPECT_EQ(kTwoTempi.bpmAt(3099.0), 120.0);
    EXPECT_EQ(kTwoTempi.bpmAt(3100.0), 60.0);
    EXPECT_EQ(kTwoTempi.segmentIndexAt(-100.0), 0U);
    EXPECT_EQ(kTwoTempi.segmentIndexAt(1e9), 1U);
    // An empty map has no tempo and answers 0, so a caller must check before dividing by it.
    EXPECT_EQ(TempoMap().bpmAt(0.0), 0.0);
}

TEST(TempoMap, SegmentsPutInOrderAndHeldToTheirRanges) {
    // Given out of order on purpose. Tempos and beats per bar outside their ranges are moved to
    // the nearest limit, not refused: 2000 BPM becomes kMaxBpm and 0 beats per bar becomes 1.
    const TempoMap map({{5000.0, 2000.0, 0}, {0.0, 1.0, 99}, {5001.0, 90.0, 4}});
    const std::vector<TempoSegment> expected{{0.0, kMinBpm, kMaxBeatsPerBar}, {5000.0, kMaxBpm, 1}};
    EXPECT_EQ(map.segments(), expected); // 5001 starts too close to 5000: left out
}

// Writes each line as time, kind, bar and beat, so "250.0:2" is a division line at 250 ms in bar
// 0, beat 2, not a decimal number.
std::string Lines(const std::vector<GridLine>& lines) {
    std::string text;
    for (const GridLine& line : lines) {
        const char kind = line.kind == LineKind::Bar    ? 'B'
                          : line.kind == LineKind::Beat ? 'b'
                                                        : '.';
        // The cast cuts off the fraction: 333.33 prints as 333, 666.67 as 666 and 1000.6 as 1000.
        text += (text.empty() ? "" : " ") + std::to_string(static_cast<int>(line.ms)) + kind +
                std::to_string(line.bar) + ":" + std::to_string(line.beatInBar);
    }
    return text;
}

struct LinesCase {
    const char* name;
    std::vector<TempoSegment> segments;
    double from;
    double to;
    int divisor;
    const char* lines; // ms, kind (B bar, b beat, . division), bar:beat
};

class LinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LinesTest, BarsBeatsAndDivisions) {
    const LinesCase& c = GetParam();
    EXPECT_EQ(Lines(TempoMap(c.segments).linesBetween(c.from, c.to, c.divisor)), c.lines);
}

// Bars count down before the first beat: in 3/4 from 1000 ms, the line at 0 is two beats earlier
// and so is beat 2 of bar 0. In SecondSegmentStartsABar, bar 1 ends after three of its four beats
// because the segment at 1100 opens bar 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, LinesTest,
    ::testing::Values(
        LinesCase{"ThreeFourWithHalves",
                  {{1000.0, 120.0, 3}},
                  0.0,
                  2000.0,
                  2,
                  "0b0:2 250.0:2 500b0:3 750.0:3 1000B1:1 1250.1:1 1500b1:2 1750.1:2 2000b1:3"},
        LinesCase{"BoundsIncluded", {{0.0, 120.0, 4}}, 500.0, 1000.0, 1, "500b1:2 1000b1:3"},
        LinesCase{"SecondSegmentStartsABar",
                  {{0.0, 120.0, 4}, {1100.0, 60.0, 4}},
                  0.0,
                  3000.0,
                  1,
                  "0B1:1 500b1:2 1000b1:3 1100B2:1 2100b2:2"},
        // The line at 1000 lies within kSameLineMs of the next segment: 1000.6 stands for it.
        LinesCase{"LineTooCloseToTheNextSegmentLeftOut",
                  {{0.0, 120.0, 4}, {1000.6, 60.0, 4}},
                  0.0,
                  1500.0,
                  1,
                  "0B1:1 500b1:2 1000B2:1"},
        LinesCase{"Triplets", {{0.0, 60.0, 4}}, 0.0, 1000.0, 3, "0B1:1 333.1:1 666.1:1 1000b1:2"},
        LinesCase{"Empty", {}, 0.0, 1000.0, 1, ""},
        LinesCase{"Reversed", {{0.0, 120.0, 4}}, 1000.0, 0.0, 1, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TempoMap, AHugeRangeStopsAtTheCap) {
    // The range would hold billions of lines, so without the cap the call would run out of memory.
    // The lines are kept from the start of the range.
    const auto lines = TempoMap({{0.0, kMaxBpm, 4}}).linesBetween(0.0, 1e12, 16);
    ASSERT_EQ(lines.size(), TempoMap::kMaxLines);
    EXPECT_EQ(lines.front().ms, 0.0);
}

struct NearestCase {
    const char* name;
    std::vector<TempoSegment> segments;
    double ms;
    int divisor;
    double line;
};

class NearestTest : public ::testing::TestWithParam<NearestCase> {};

TEST_P(NearestTest, NearestLine) {
    const NearestCase& c = GetParam();
    EXPECT_NEAR(TempoMap(c.segments).nearestLineMs(c.ms, c.divisor), c.line, 1e-9);
}

const std::vector<TempoSegment> kSteady{{1000.0, 120.0, 4}};
const std::vector<TempoSegment> kChange{{0.0, 120.0, 4}, {1100.0, 60.0, 4}};

// With kChange the first segment's lines end where the second begins. At 1099 with four parts a
// beat, the next step from 1000 would be 1125, but the segment at 1100 comes first and is the
// answer. From 1060, 1100 is 40 ms away and 1000 is 60, so the later line wins.
INSTANTIATE_TEST_SUITE_P(
    Nearest, NearestTest,
    ::testing::Values(
        NearestCase{"Below", kSteady, 1100.0, 1, 1000.0},
        NearestCase{"Above", kSteady, 1251.0, 1, 1500.0},
        NearestCase{"HalfWayTakesTheEarlier", kSteady, 1250.0, 1, 1000.0},
        NearestCase{"Sixteenths", kSteady, 1130.0, 4, 1125.0},
        NearestCase{"BeforeTheFirstBeat", kSteady, -30.0, 1, 0.0},
        NearestCase{"NextSegmentsFirstBeat", kChange, 1060.0, 1, 1100.0},
        NearestCase{"LastLineBeforeIt", kChange, 1040.0, 1, 1000.0},
        NearestCase{"NextSegmentCutsTheStep", kChange, 1099.0, 4, 1100.0},
        NearestCase{"InTheSecondSegment", kChange, 1700.0, 2, 1600.0},
        NearestCase{"DroppedLineSkipped", {{0.0, 120.0, 4}, {1000.6, 60.0, 4}}, 1000.2, 1, 1000.6},
        NearestCase{"EmptyMapKeepsTheTime", {}, 1234.0, 4, 1234.0}),
    [](const auto& test) { return std::string(test.param.name); });

struct EditCase {
    const char* name;
    std::vector<TempoSegment> segments;
    // A plain function pointer, so the lambdas in the table cannot capture anything. An edit takes
    // the map as const and returns a new one.
    TempoMap (*edit)(const TempoMap&);
    std::vector<TempoSegment> after;
};

class MapEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(MapEditTest, AddAndRemoveSegments) {
    const EditCase& c = GetParam();
    EXPECT_EQ(c.edit(TempoMap(c.segments)).segments(), c.after);
}

// A split goes to the nearest beat and keeps the tempo: 2180 lies between 2000 and 2500 and goes
// to 2000. A split at 1100 would land on 1000, where a segment already starts, so nothing changes.
// Removing at -100 takes the first segment, since times before it belong to it.
INSTANTIATE_TEST_SUITE_P(
    Edits, MapEditTest,
    ::testing::Values(EditCase{"SplitAtTheNearestBeat",
                               kSteady,
                               [](const TempoMap& m) { return m.splitAt(2180.0); },
                               {{1000.0, 120.0, 4}, {2000.0, 120.0, 4}}},
                      EditCase{"SplitBeforeTheFirstBeat",
                               kSteady,
                               [](const TempoMap& m) { return m.splitAt(10.0); },
                               {{0.0, 120.0, 4}, {1000.0, 120.0, 4}}},
                      EditCase{"SplitOnASegmentStartChangesNothing", kSteady,
                               [](const TempoMap& m) { return m.splitAt(1100.0); }, kSteady},
                      EditCase{
                          "SplitEmpty", {}, [](const TempoMap& m) { return m.splitAt(100.0); }, {}},
                      EditCase{"RemoveTheSecond",
                               kChange,
                               [](const TempoMap& m) { return m.withoutSegmentAt(5000.0); },
                               {{0.0, 120.0, 4}}},
                      EditCase{"RemoveTheFirstTheNextRunsBackwards",
                               kChange,
                               [](const TempoMap& m) { return m.withoutSegmentAt(-100.0); },
                               {{1100.0, 60.0, 4}}},
                      EditCase{"RemoveTheOnly",
                               kSteady,
                               [](const TempoMap& m) { return m.withoutSegmentAt(0.0); },
                               {}},
                      EditCase{"AddReplacesOneAtTheSameBeat",
                               kChange,
                               [](const TempoMap& m) {
                                   // Only 0.4 ms after the existing start, so just one can stay.
                                   // Here the added segment wins, whereas the constructor keeps
                                   // the earlier of two close starts.
                                   return m.withSegment({1100.4, 90.0, 3});
                               },
                               {{0.0, 120.0, 4}, {1100.4, 90.0, 3}}}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zuvalo::tempo
