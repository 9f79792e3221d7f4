// The times of .sm and .ssc notes under tempo changes, pauses, warps and offsets, each worked
// out by hand from the file's numbers.
#include "base/Error.h"
#include "charts/BeatTiming.h"
#include "charts/ChartText.h"
#include "charts/SmFile.h"
#include "charts/SscFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvalo::charts {
namespace {

// One measure of four rows, a note a beat in columns 1-4 (beats 0, 1, 2, 3).
constexpr const char* kFourBeats = "100000\n010000\n001000\n000100\n";

struct TimingCase {
    const char* name;
    const char* songTags;  // timing tags of the song
    const char* chartTags; // timing tags of the chart (.ssc only)
    const char* notes;     // the chart's note data
    std::vector<std::int32_t> expectedMs;
    std::size_t warped = 0;
    bool smToo = true; // whether .sm holds this timing too
};

std::string Ssc(const TimingCase& c) {
    return std::string("#VERSION:0.83;\n#TITLE:Case;\n") + c.songTags +
           "\n#NOTEDATA:;\n#STEPSTYPE:dance-solo;\n#DIFFICULTY:Hard;\n#METER:9;\n" + c.chartTags +
           "\n#NOTES:\n" + c.notes + ";\n";
}

std::string Sm(const TimingCase& c) {
    return std::string("#TITLE:Case;\n") + c.songTags +
           "\n#NOTES:\n     dance-solo:\n     :\n     Hard:\n     9:\n     0,0,0,0,0:\n" + c.notes +
           ";\n";
}

std::vector<std::int32_t> Times(const ReadChart& read) {
    std::vector<std::int32_t> times;
    for (const ChartNote& note : read.chart.notes) {
        times.push_back(note.timeMs);
    }
    return times;
}

// 500 measures of one empty row, then a 12-row measure with notes on its 2nd and 3rd rows:
// beats 2000 + 1/3 and 2000 + 2/3.
std::string FarTriplets() {
    std::string notes;
    for (int i = 0; i < 500; ++i) {
        notes += "000000\n,\n";
    }
    notes += "000000\n100000\n010000\n";
    for (int i = 3; i < 12; ++i) {
        notes += "000000\n";
    }
    return notes;
}

const std::string kFarTriplets = FarTriplets();

class SimfileTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(SimfileTiming, NoteTimesAsWorkedOutByHand) {
    const TimingCase& c = GetParam();
    const ReadChart ssc = ReadSscChart(Ssc(c), 0);
    EXPECT_EQ(Times(ssc), c.expectedMs);
    EXPECT_EQ(ssc.counts.warped, c.warped);
    if (c.smToo) {
        EXPECT_EQ(Times(ReadSmChart(Sm(c), 0)), c.expectedMs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimfileTiming,
    ::testing::Values(
        // 120 BPM: 500 ms a beat.
        TimingCase{"Steady", "#OFFSET:0;#BPMS:0=120;", "", kFourBeats, {0, 500, 1000, 1500}},
        // 60 BPM from beat 1.5: beat 2 at 750 + 0.5 * 1000, beat 3 a second later.
        TimingCase{"TempoChangeInsideAMeasure",
                   "#OFFSET:0;#BPMS:0=120,1.5=60;",
                   "",
                   kFourBeats,
                   {0, 500, 1250, 2250}},
        // A stop comes after the note on its beat.
        TimingCase{
            "Stop", "#OFFSET:0;#BPMS:0=120;#STOPS:1=0.5;", "", kFourBeats, {0, 500, 1500, 2000}},
        // A delay comes before the note on its beat.
        TimingCase{"Delay",
                   "#OFFSET:0;#BPMS:0=120;#DELAYS:1=0.5;",
                   "",
                   kFourBeats,
                   {0, 1000, 1500, 2000},
                   0,
                   false},
        // Both on one beat: the delay before its note, the stop after it.
        TimingCase{"StopAndDelayOnOneBeat",
                   "#OFFSET:0;#BPMS:0=120;#STOPS:1=0.25;#DELAYS:1=0.5;",
                   "",
                   kFourBeats,
                   {0, 1000, 1750, 2250},
                   0,
                   false},
        // Beats 1 to 2 take no time; the note on beat 1 is left out, beat 2 plays at 500.
        TimingCase{
            "Warp", "#OFFSET:0;#BPMS:0=120;#WARPS:1=1;", "", kFourBeats, {0, 500, 1000}, 1, false},
        // A negative offset puts beat 0 after the music's start.
        TimingCase{
            "NegativeOffset", "#OFFSET:-0.25;#BPMS:0=120;", "", kFourBeats, {250, 750, 1250, 1750}},
        // A positive one before it: the first note lies before the music.
        TimingCase{
            "PositiveOffset", "#OFFSET:0.1;#BPMS:0=120;", "", kFourBeats, {-100, 400, 900, 1400}},
        // The chart's own tempo takes the place of the song's; the song's offset stays.
        TimingCase{"ChartsOwnTiming",
                   "#OFFSET:-1;#BPMS:0=120;#STOPS:1=5;",
                   "#BPMS:0=240;",
                   kFourBeats,
                   {1000, 1250, 6500, 6750},
                   0,
                   false},
        // Far into the song a third of a beat lands where its exact beat puts it: beat 2000 1/3
        // at 150 BPM is 800 133.33 ms (a sum of 1/48 beats would have drifted).
        TimingCase{"FarTripletsFromTheirExactBeat",
                   "#OFFSET:0;#BPMS:0=150;",
                   "",
                   kFarTriplets.c_str(),
                   {800133, 800267}},
        // 5 rows a measure at 120 BPM: beat 0.8 is 400 ms; 1.6 beats 800 ms.
        TimingCase{"RowsOffTheFinestGrid",
                   "#OFFSET:0;#BPMS:0=120;",
                   "",
                   "100000\n010000\n001000\n000000\n000000\n",
                   {0, 400, 800}},
        // 0.0005 s more: beat 1 at 500.5 ms rounds up once.
        TimingCase{"HalfAMillisecondRoundsUp",
                   "#OFFSET:-0.0005;#BPMS:0=120;",
                   "",
                   kFourBeats,
                   {1, 501, 1001, 1501}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BeatClock, TempoMapStartsASegmentAtEachChangeAndAfterEachPause) {
    BeatTiming timing;
    timing.offsetMs = 1000.0;
    timing.tempi = {{0.0, 120.0}, {8.0, 150.0}};
    timing.stops = {{4.0, 300.0}};
    const tempo::TempoMap map = BeatClock(timing).tempoMap();
    // beat 4 at 3000, play goes on at 3300; beat 8 at 5300.
    const std::vector<tempo::TempoSegment> expected{
        {1000.0, 120.0, 4}, {3300.0, 120.0, 4}, {5300.0, 150.0, 4}};
    EXPECT_EQ(map.segments(), expected);
}

TEST(BeatClock, ATempoThatIsNotAboveZeroIsRefused) {
    for (const double bpm : {0.0, -120.0}) {
        BeatTiming timing;
        timing.tempi = {{0.0, 120.0}, {4.0, bpm}};
        EXPECT_THROW(BeatClock{timing}, Error) << bpm;
    }
    EXPECT_THROW(BeatClock{BeatTiming{}}, Error);
}

TEST(BeatClock, TimingOfAMapLandsEveryBeatWhereTheMapPutsIt) {
    // The second segment starts 300 ms into a beat: that short beat gets its own tempo.
    const tempo::TempoMap map({{1000.0, 120.0, 4}, {3300.0, 150.0, 4}, {7300.0, 97.5, 3}});
    const BeatClock clock(TimingOfMap(map, 1000.0));
    for (double beat = -2.0; beat < 30.0; beat += 1.0) {
        EXPECT_NEAR(clock.msAt(beat), map.msAt(beat), 1e-6) << beat;
        EXPECT_NEAR(clock.beatAt(map.msAt(beat)), beat, 1e-9) << beat;
    }
    // Read back, the short beat's own tempo is that beat again: the same map.
    const std::vector<tempo::TempoSegment>& segments = map.segments();
    const tempo::TempoMap readBack = BeatClock(TimingOfMap(map, 1000.0)).tempoMap();
    const std::vector<tempo::TempoSegment>& back = readBack.segments();
    ASSERT_EQ(back.size(), segments.size());
    for (std::size_t i = 0; i < segments.size(); ++i) {
        EXPECT_NEAR(back[i].beatMs, segments[i].beatMs, 1e-6) << i;
        EXPECT_NEAR(back[i].bpm, segments[i].bpm, 1e-9) << i;
    }
    // A note before the first beat moves beat 0 back by whole measures.
    const BeatTiming early = TimingOfMap(map, 0.0);
    EXPECT_DOUBLE_EQ(early.offsetMs, 1000.0 - 4 * 500.0);
    EXPECT_NEAR(BeatClock(early).msAt(4.0 + 5.0), map.msAt(5.0), 1e-6);
}

TEST(RoundMs, OnceToTheNearestHalfUp) {
    EXPECT_EQ(RoundMs(1.4999), 1);
    EXPECT_EQ(RoundMs(1.5), 2);
    EXPECT_EQ(RoundMs(1.5 - 1e-9), 2); // binary noise under a half counts as the half
    EXPECT_EQ(RoundMs(-1.5), -1);
    EXPECT_EQ(RoundMs(1e12), INT32_MAX);
    EXPECT_EQ(RoundMs(-1e12), INT32_MIN);
}

} // namespace
} // namespace zuvalo::charts
