// Hostile chart files: each reader answers with a clear message or a plain result, never a crash
// or a hang.
#include "base/Error.h"
#include "charts/ChartFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvalo::charts {
namespace {

// A six-lane chart with one note and no timing tags of its own, so each case can put its own
// #BPMS, #STOPS or #OFFSET in front. When that timing is accepted, exactly one note is read.
constexpr const char* kSoloNotes = "#NOTES:dance-solo::Hard:9::100000\n;";

// One text with its expected outcome: either a message and 0 notes, or "" and the number of notes.
// The text is a std::string and not a pointer so that it can hold a NUL in the middle.
struct HostileCase {
    const char* name;
    ChartFormat format;
    std::string text;
    const char* message; // "" when it reads
    std::size_t notes = 0;
};

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

class HostileChart : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileChart, AClearMessageOrAPlainResult) {
    const HostileCase& c = GetParam();
    std::string message;
    std::size_t notes = 0;
    // Only Error counts as an answer; any other exception fails the test. A refusal leaves notes
    // at 0, which is why refused cases can keep the default count.
    try {
        notes = ReadChartText(c.format, c.text, 0).chart.notes.size();
    } catch (const Error& e) {
        message = e.what();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(notes, c.notes);
}

// UnendingMeasure packs 100000 rows into four beats, 2000 ms, so about 50 notes share each
// millisecond, and all must be kept. In RowsOfOtherWidths the row of eleven gives six notes, the
// columns past the sixth being dropped. OsuNothing has no Mode line, which counts as mode 0. In
// QuaGarbage three of the four objects name no lane from 1 to 6, so one note remains. The NUL in
// the title case is added as a single char, because a string literal converted to std::string
// would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileChart,
    ::testing::Values(
        HostileCase{"ZeroBpm", ChartFormat::Sm, std::string("#BPMS:0=0;") + kSoloNotes,
                    "The tempo 0.000 BPM at beat 0.000 is not above 0"},
        HostileCase{"NegativeBpm", ChartFormat::Sm, std::string("#BPMS:0=120,4=-60;") + kSoloNotes,
                    "The tempo -60.000 BPM at beat 4.000 is not above 0"},
        HostileCase{"NoTempo", ChartFormat::Sm, kSoloNotes, "The chart has no tempo"},
        HostileCase{"ListThatIsNoList", ChartFormat::Ssc,
                    "#BPMS:0=120;#STOPS:1=;#NOTEDATA:;#STEPSTYPE:dance-solo;#NOTES:100000;",
                    "#STOPS: \"1=\" is not BEAT=VALUE"},
        HostileCase{"BeatBeyondAnyChart", ChartFormat::Sm,
                    std::string("#BPMS:0=120,1e300=60;") + kSoloNotes,
                    "#BPMS: the beat 1e300 is beyond any chart"},
        HostileCase{"InfiniteOffset", ChartFormat::Sm,
                    std::string("#OFFSET:-inf;#BPMS:0=120;") + kSoloNotes,
                    "#OFFSET: \"-inf\" is not a number"},
        // A measure that never ends: 100 000 rows over 4 beats.
        HostileCase{"UnendingMeasure", ChartFormat::Sm,
                    "#BPMS:0=120;#NOTES:dance-solo::Hard:9::" + Repeated("100000\n", 100000) + ";",
                    "", 100000},
        HostileCase{"HugeStopAndTinyTempo", ChartFormat::Sm,
                    std::string("#BPMS:0=0.000001;#STOPS:0=1e200;") + kSoloNotes, "", 1},
        HostileCase{"CrOnlyLineEndsAndNoSemicolons", ChartFormat::Sm,
                    "#BPMS:0=120\r#NOTES:dance-solo::Hard:9::100000\r010000\r", "", 2},
        HostileCase{"OnlyCommentsAndColons", ChartFormat::Ssc, "// nothing\n#:;#::::;#;;;#",
                    "The file holds no chart"},
        HostileCase{"RowsOfOtherWidths", ChartFormat::Sm,
                    "#BPMS:0=120;#NOTES:dance-solo::Hard:9::1\n11111111111\n[1]{2}1000\n;", "",
                    1 + 6 + 1},
        HostileCase{"BrokenUtf8AndNulInTitle", ChartFormat::Sm,
                    std::string("#TITLE:\xC3\x28\xFF") + '\0' + "x;#BPMS:0=120;" + kSoloNotes, "",
                    1},
        HostileCase{"OsuGarbageLines", ChartFormat::Osu,
                    "[General]\nMode: 3\n[Difficulty]\nCircleSize:6\n[TimingPoints]\n0,0,4\n"
                    "x,500\n100,-1e308\n[HitObjects]\n1e308,0,1e308,1\n-9e99,0,-5,1\n,,,\n"
                    "256,192,100,1\n",
                    "", 3},
        HostileCase{"OsuNothing", ChartFormat::Osu, "",
                    "This is an osu! chart for another mode (Mode: 0); only osu!mania charts "
                    "can be opened"},
        HostileCase{"QuaGarbage", ChartFormat::Qua,
                    "Mode: Keys6\nTimingPoints:\n- Bpm: -5\n- Bpm: nan\n- StartTime: x\n"
                    "HitObjects:\n- Lane: 0\n- Lane: 99999999999999999999\n-\n- Lane: 2\n"
                    "  StartTime: 1e300\n      - : :\n",
                    "", 1},
        HostileCase{"QuaMissingMode", ChartFormat::Qua, "Title: x\n",
                    "The chart's mode \"\" is not Keys6; only six-lane charts can be opened"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HostileChart, ManyEventsReadInTime) {
    // 50 000 tempo changes and stops: each note's piece is found by a search, not a walk.
    std::string bpms = "#BPMS:";
    // The stops lie on the half beats, between the tempo changes, so the two lists interleave and
    // make 100000 events.
    std::string stops = "#STOPS:";
    for (int i = 0; i < 50000; ++i) {
        // Tempi run from 100 to 149 and start again, so neighbouring changes always differ and
        // none can be merged away. Both lists end in a comma, so an empty last entry has to be
        // accepted.
        bpms += std::to_string(i) + "=" + std::to_string(100 + i % 50) + ",";
        stops += std::to_string(i) + ".5=0.001,";
    }
    // The first measure has 1000 full rows, 6000 notes; 12000 measures of a single row follow with
    // one note each, 18000 in all. Those notes lie four beats apart up to beat 48000, so most of
    // them have thousands of events before them, and going through the events from the start for
    // each note would be slow.
    const std::string text = bpms + ";" + stops +
                             ";#NOTES:dance-solo::Hard:9::" + Repeated("111111\n", 1000) +
                             Repeated(",\n100000\n", 12000) + ";";
    EXPECT_EQ(ReadChartText(ChartFormat::Sm, text, 0).chart.notes.size(), 18000u);
}

} // namespace
} // namespace zuvalo::charts
