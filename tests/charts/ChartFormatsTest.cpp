// Each format read from a small file written the way other programs write it (made here from the
// format's documentation), refused when it is not six-lane, and written and read back.
#include "base/Error.h"
#include "charts/ChartFiles.h"
#include "tempo/Grid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zuvalo::charts {

// GoogleTest finds this through the namespace of ChartNote, so it must stay here and not move into
// the unnamed namespace below. The lane is cast to int because a one-byte integer would be printed
// as a character.
void PrintTo(const ChartNote& note, std::ostream* out) {
    *out << note.timeMs << " ms lane " << static_cast<int>(note.lane);
}

namespace {

// Runs the action and returns the text of the Error it throws, or "" when it throws nothing, so a
// refusal that fails to come shows up as a mismatch with the expected message. Exceptions of other
// types pass through and fail the test.
template <typename Action> std::string MessageOf(Action action) {
    try {
        action();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// A StepMania 3.9-style file: song tags, a dance-single chart, then two dance-solo charts with
// holds, rolls, mines and comments; CR LF line ends and a byte order mark.
const std::string kSm =
    "\xEF\xBB\xBF#TITLE:Re:Start;\r\n#SUBTITLE:;\r\n#ARTIST:Someone;\r\n#BANNER:bn.png;\r\n"
    "#MUSIC:song.ogg;\r\n#OFFSET:-0.100;\r\n#SAMPLESTART:30.000;\r\n#SELECTABLE:YES;\r\n"
    "#BPMS:0.000=150.000,\r\n4.000=200.000;\r\n#STOPS:;\r\n#BGCHANGES:;\r\n\r\n"
    "//---------------dance-single - ----------------\r\n"
    "#NOTES:\r\n     dance-single:\r\n     :\r\n     Easy:\r\n     3:\r\n"
    "     0.1,0.1,0,0,0:\r\n1000\r\n0000\r\n0000\r\n0000\r\n;\r\n\r\n"
    "//---------------dance-solo - ----------------\r\n"
    "#NOTES:\r\n     dance-solo:\r\n     Blank:\r\n     Beginner:\r\n     1:\r\n"
    "     0,0,0,0,0:\r\n000000\r\n000000\r\n000000\r\n000000\r\n;\r\n\r\n"
    "#NOTES:\r\n     dance-solo:\r\n     K. Author:\r\n     Challenge:\r\n     12:\r\n"
    "     0.5,0.5,0.2,0.1,0.0:\r\n"
    "100000\r\n020000\r\n003000  // the hold ends here\r\n00004M\r\n,\r\n"
    "000001\r\n000000\r\n000030\r\n000000\r\n000000\r\n000000\r\n000000\r\n00L000\r\n;\r\n";

TEST(SmChart, ListsTheSixLaneChartsInFileOrder) {
    const std::vector<ChartEntry> entries = ListCharts(ChartFormat::Sm, kSm);
    // Three charts are in the text, but the dance-single one is passed over without an error
    // because six-lane charts stand beside it. Indexes count the six-lane charts alone.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].difficulty, "Beginner");
    EXPECT_EQ(entries[0].notes, 0u);
    EXPECT_EQ(entries[1].difficulty, "Challenge");
    EXPECT_EQ(entries[1].meter, "12");
    EXPECT_EQ(entries[1].name, "K. Author");
    // Two taps, one hold head and one roll head. The mine, the lift and the hold ends are not in
    // this number, so the list agrees with what reading the chart gives.
    EXPECT_EQ(entries[1].notes, 4u);
}

TEST(SmChart, ReadsNotesHoldsAndRollsAtTheirHeadsAndLeavesOutTheRest) {
    // Index 1 is the second dance-solo chart, the same numbering as in ListCharts.
    const ReadChart read = ReadChartText(ChartFormat::Sm, kSm, 1);
    // 150 BPM: 400 ms a beat from 100 ms; 200 BPM (300 ms) from beat 4 at 1700.
    const std::vector<ChartNote> expected{{100, 0}, {500, 1}, {1300, 4}, {1700, 5}};
    EXPECT_EQ(read.chart.notes, expected);
    EXPECT_EQ(read.counts, (NoteCounts{1, 1, 1, 0, 1, 0}));
    // Kinds with a count of zero are not mentioned in the sentence.
    EXPECT_EQ(DescribeCounts(read.counts),
              "1 hold and 1 roll kept as presses; 1 mine and 1 lift left out");
    // The value runs to the semicolon, so a colon inside the title belongs to it. As #TITLE is the
    // first tag, this also shows that the byte order mark before it does not hide it.
    EXPECT_EQ(read.chart.title, "Re:Start");
    EXPECT_EQ(read.chart.musicFile, "song.ogg");
    const std::vector<tempo::TempoSegment> map{{100.0, 150.0, 4}, {1700.0, 200.0, 4}};
    EXPECT_EQ(read.chart.map.segments(), map);
    // Indexes start at 0 but the message counts from 1: index 2 is asked for, and the text speaks
    // of chart 3.
    EXPECT_EQ(MessageOf([] { ReadChartText(ChartFormat::Sm, kSm, 2); }),
              "The file holds 2 six-lane charts, not 3");
}

// A StepMania 5 .ssc: the song's timing, a chart with its own, LF line ends, no final `;`.
const std::string kSsc = "#VERSION:0.83;\n#TITLE:Split;\n#MUSIC:split.mp3;\n#OFFSET:0.000000;\n"
                         "#BPMS:0.000000=120.000000;\n#STOPS:;\n#DELAYS:;\n#WARPS:;\n"
                         "#TIMESIGNATURES:0.000000=4=4;\n#TICKCOUNTS:0.000000=4;\n"
                         "#COMBOS:0.000000=1;\n#SPEEDS:0.000000=1.000000=0.000000=0;\n"
                         "#SCROLLS:0.000000=1.000000;\n#FAKES:;\n#LABELS:0.000000=Song Start;\n"
                         "\n//---------------dance-solo - ----------------\n#NOTEDATA:;\n"
                         "#CHARTNAME:;\n#STEPSTYPE:dance-solo;\n#DESCRIPTION:;\n"
                         "#DIFFICULTY:Medium;\n#METER:5;\n#RADARVALUES:0,0,0,0,0;\n"
                         "#BPMS:0.000000=60.000000;\n#FAKES:2.000000=1.000000;\n"
                         "#NOTES:\n100000\n0F0000\n001000\n000100\n"
                         "\n#NOTEDATA:;\n#STEPSTYPE:dance-solo;\n#DIFFICULTY:Hard;\n#METER:8;\n"
                         "#NOTES:\n100000\n010000\n001000\n000100\n";

TEST(SscChart, EachChartWithItsOwnTimingAndFakes) {
    // The chart's own 60 BPM replaces the song's 120, so its four rows lie at 0, 1000, 2000 and
    // 3000 ms. The F on beat 1 is left out, and so is the tap on beat 2, where the fake stretch of
    // one beat starts. The tap on beat 3 stays: the stretch does not include its end.
    const ReadChart own = ReadChartText(ChartFormat::Ssc, kSsc, 0);
    EXPECT_EQ(own.chart.notes, (std::vector<ChartNote>{{0, 0}, {3000, 3}}));
    EXPECT_EQ(own.counts.fakes, 2u); // an F, and the note inside the fake stretch
    // This chart has no timing tags, so it falls back to the song's 120 BPM, 500 ms a beat. The
    // tempo and the fake stretch of the chart before it must not carry over, or notes would be
    // missing or late.
    const ReadChart song = ReadChartText(ChartFormat::Ssc, kSsc, 1); // without a ';' at its end
    EXPECT_EQ(song.chart.notes, (std::vector<ChartNote>{{0, 0}, {500, 1}, {1000, 2}, {1500, 3}}));
    EXPECT_EQ(ListCharts(ChartFormat::Ssc, kSsc).size(), 2u);
}

// osu!mania 6K as the file format v14 documentation shows it: a long note (type 128 with its end
// time), an inherited timing point (negative beat length) and columns near lane edges.
const std::string kOsu = "osu file format v14\n\n[General]\nAudioFilename: audio.mp3\n"
                         "AudioLeadIn: 0\nPreviewTime: 5000\nMode: 3\n\n[Metadata]\n"
                         "Title:Edges\nTitleUnicode:Edges\nArtist:x\nCreator:y\nVersion:6K Hard\n\n"
                         "[Difficulty]\nHPDrainRate:8\nCircleSize:6\nOverallDifficulty:8\n"
                         "ApproachRate:5\nSliderMultiplier:1.4\nSliderTickRate:1\n\n"
                         "[Events]\n//Background and Video events\n0,0,\"bg.jpg\",0,0\n\n"
                         "[TimingPoints]\n1200,428.571428571429,4,2,0,60,1,0\n"
                         "5000,-50,4,2,0,60,0,0\n9771.5,500,3,2,0,60,1,0\n\n"
                         "[HitObjects]\n42,192,1200,1,0,0:0:0:0:\n85,192,1628,1,0,0:0:0:0:\n"
                         "86,192,2057,128,0,2500:0:0:0:0:\n256,192,2485,1,0,0:0:0:0:\n"
                         "511,192,2914,5,0,0:0:0:0:\n600,192,3000,1,0,0:0:0:0:\n";

TEST(OsuChart, ColumnsFromXInFloatingPointAndTimingPointsAsTheMap) {
    const ReadChart read = ReadChartText(ChartFormat::Osu, kOsu, 0);
    // x 85 is column 1 (85 * 6 / 512 = 0.996); 86 column 2; 600 held to column 6.
    const std::vector<ChartNote> expected{{1200, 0}, {1628, 0}, {2057, 1},
                                          {2485, 3}, {2914, 5}, {3000, 5}};
    // Dividing x by a whole-number column width (512 / 6 = 85) would put x 85 one lane too far
    // right. The long note gives one press at its head, 2057; its end time 2500 adds no note.
    EXPECT_EQ(read.chart.notes, expected);
    EXPECT_EQ(read.counts.holds, 1u);
    // A beat length becomes a tempo as 60000 / length: 500 ms gives 120 BPM. The point at 5000 has
    // a negative length, which is a scroll speed and not a tempo, so it starts no segment. The
    // third field is the meter, 4 and then 3.
    const std::vector<tempo::TempoSegment> map{{1200.0, 140.0, 4}, {9771.5, 120.0, 3}};
    EXPECT_EQ(read.chart.map.segments(), map); // 140 from 428.571428571429, no stray decimals
    EXPECT_EQ(read.chart.title, "Edges");
    EXPECT_EQ(read.chart.musicFile, "audio.mp3");
    EXPECT_EQ(ListCharts(ChartFormat::Osu, kOsu).front().name, "6K Hard");
}

// A Quaver Keys6 map as its YAML is written: defaults left out (a StartTime of 0), key sounds as
// a nested list, a long note with its EndTime, quoted strings.
const std::string kQua = "AudioFile: audio.mp3\nSongPreviewTime: 0\nBackgroundFile: bg.png\n"
                         "MapId: -1\nMapSetId: -1\nMode: Keys6\nTitle: 'It''s'\nArtist: a\n"
                         "DifficultyName: \"Six\"\nEditorLayers: []\nTimingPoints:\n"
                         "- Bpm: 150\n- StartTime: 16000.5\n  Bpm: 75.25\n  Signature: Triple\n"
                         "SliderVelocities: []\nHitObjects:\n- Lane: 1\n  KeySounds: []\n"
                         "- StartTime: 400\n  Lane: 6\n  EndTime: 800\n  KeySounds:\n"
                         "  - Sample: 1\n    Volume: 100\n- StartTime: 401\n  Lane: 7\n"
                         "- StartTime: 1200\n  Lane: 3\n  KeySounds: []\n";

TEST(QuaChart, HitObjectsByStartTimeAndLaneAndTimingPointsAsTheMap) {
    const ReadChart read = ReadChartText(ChartFormat::Qua, kQua, 0);
    // Lanes count from 1 in the file and from 0 here. The first object has no StartTime and so
    // lies at 0, and the object on Lane 7 is left out without refusing the chart. The nested "-
    // Sample" entry under KeySounds must not be taken for a new hit object, or a fourth note could
    // appear.
    EXPECT_EQ(read.chart.notes, (std::vector<ChartNote>{{0, 0}, {400, 5}, {1200, 2}}));
    EXPECT_EQ(read.counts.holds, 1u);
    // The first timing point has neither StartTime nor Signature, which stand for 0 and four beats
    // a measure; Triple gives three.
    const std::vector<tempo::TempoSegment> map{{0.0, 150.0, 4}, {16000.5, 75.25, 3}};
    EXPECT_EQ(read.chart.map.segments(), map);
    // Inside single quotes YAML writes a quote as two, and they are read back as one.
    EXPECT_EQ(read.chart.title, "It's");
    EXPECT_EQ(ListCharts(ChartFormat::Qua, kQua).front().name, "Six");
}

// One chart that must be refused, with the exact message. The name becomes part of the test's
// name, so it may hold letters, digits and underscores only and must be unique in the list.
struct RefusalCase {
    const char* name;
    ChartFormat format;
    std::string text;
    const char* message;
};

class ChartRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ChartRefused, WithItsLanesNamed) {
    const RefusalCase& c = GetParam();
    // Listing and reading must refuse with the same words, so a caller sees the same reason
    // whichever of the two it calls first.
    EXPECT_EQ(MessageOf([&] { ListCharts(c.format, c.text); }), c.message);
    EXPECT_EQ(MessageOf([&] { ReadChartText(c.format, c.text, 0); }), c.message);
}

// SmSingle has no #BPMS at all, yet its message is about lanes: the lane check comes before the
// one for a missing tempo. For the unknown type odd-five the number 5 can only come from the width
// of its row. In osu! files the mode is looked at first, and CircleSize then gives the number of
// lanes.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartRefused,
    ::testing::Values(
        RefusalCase{"SmSingle", ChartFormat::Sm,
                    "#NOTES:dance-single::Easy:1::1000\n0000\n0000\n0000\n;",
                    "This chart has 4 lanes (dance-single); only six-lane charts can be opened"},
        RefusalCase{"SscDouble", ChartFormat::Ssc,
                    "#BPMS:0=120;#NOTEDATA:;#STEPSTYPE:dance-double;#NOTES:00000000\n;",
                    "This chart has 8 lanes (dance-double); only six-lane charts can be opened"},
        RefusalCase{"SmUnknownTypeByItsWidth", ChartFormat::Sm, "#NOTES:odd-five::Easy:1::10000\n;",
                    "This chart has 5 lanes (odd-five); only six-lane charts can be opened"},
        RefusalCase{"SmNoChart", ChartFormat::Sm, "#TITLE:x;#BPMS:0=120;",
                    "The file holds no chart"},
        RefusalCase{"Osu4K", ChartFormat::Osu, "[General]\nMode: 3\n[Difficulty]\nCircleSize:4\n",
                    "This chart has 4 lanes (osu!mania 4K); only six-lane charts can be opened"},
        RefusalCase{"OsuStandard", ChartFormat::Osu, "[General]\nMode: 0\n",
                    "This is an osu! chart for another mode (Mode: 0); only osu!mania charts "
                    "can be opened"},
        RefusalCase{"QuaKeys4", ChartFormat::Qua, "Mode: Keys4\nHitObjects: []\n",
                    "This chart has 4 lanes (Keys4); only six-lane charts can be opened"}),
    [](const auto& test) { return std::string(test.param.name); });

// A chart of `count` notes on the map's grid lines at the divisors 1 to 16 (triplets too),
// across every segment, as an author snaps them.
std::vector<ChartNote> NotesOnGrid(const tempo::TempoMap& map, int count, double untilMs) {
    // A fixed seed gives the same notes on every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Times start 3000 ms before the first beat, so some notes lie ahead of the map's first
    // segment and, for a first beat at 1234.5, some are negative.
    std::uniform_real_distribution<double> time(map.segments().front().beatMs - 3000.0, untilMs);
    std::uniform_int_distribution<std::size_t> divisor(0, tempo::kDivisors.size() - 1);
    std::uniform_int_distribution<int> lane(0, kChartLanes - 1);
    std::vector<ChartNote> notes;
    for (int i = 0; i < count; ++i) {
        notes.push_back({tempo::SnapMs(map, static_cast<std::int32_t>(time(random)),
                                       tempo::kDivisors[divisor(random)]),
                         static_cast<std::uint8_t>(lane(random))});
    }
    // std::unique removes only equal neighbours, so the sort has to come first. Two equal notes
    // would be the same cell of a row in .sm and could not come back as two. The result may
    // therefore hold fewer than count notes.
    SortNotes(notes);
    notes.erase(std::unique(notes.begin(), notes.end()), notes.end());
    return notes;
}

class RoundTrip : public ::testing::TestWithParam<ChartFormat> {};

TEST_P(RoundTrip, AChartOnItsGridComesBackIdentical) {
    // Tempo changes on whole beats of the segment before, fractional tempi and first beat.
    SongChart chart;
    // A beat at 128 BPM is 468.75 ms, so 64 beats take 30000 ms and the second segment starts at
    // 31234.5, the number the third one builds on. 96 beats at 140 BPM later the third starts near
    // 72377 ms, well before the last notes at about 150000, so all three segments carry notes.
    chart.map = tempo::TempoMap({{1234.5, 128.0, 4},
                                 {1234.5 + 64 * 468.75, 140.0, 4},
                                 {31234.5 + 96 * 60000.0 / 140.0, 97.125, 3}});
    chart.notes = NotesOnGrid(chart.map, 3000, 150000.0);
    // A semicolon ends a tag in .sm and .ssc, so this title must not spoil the tags and notes
    // written after it.
    chart.title = "Round; trip";
    chart.musicFile = "song.ogg";
    MoveReport moves;
    const std::string text = WriteChartText(GetParam(), chart, moves);
    // On-grid notes need no moving in any of the formats: the whole millisecond is the same again
    // after the way through a row.
    EXPECT_EQ(moves, MoveReport{});
    const ReadChart read = ReadChartText(GetParam(), text, 0);
    // ASSERT and not EXPECT, because the loop below indexes both lists with one counter.
    ASSERT_EQ(read.chart.notes.size(), chart.notes.size());
    for (std::size_t i = 0; i < chart.notes.size(); ++i) {
        EXPECT_EQ(read.chart.notes[i], chart.notes[i]) << i;
    }
    EXPECT_EQ(read.chart.musicFile, chart.musicFile);
    // Every change lies on a whole beat of the segment before, so no short beat with a tempo of
    // its own is needed and no extra segment may come back.
    EXPECT_EQ(read.chart.map.segments().size(), 3u);
    // A whole-number tempo comes back whole.
    EXPECT_EQ(read.chart.map.segments()[1].bpm, 140.0);
}

TEST_P(RoundTrip, NotesOffTheGridMoveOnlyAsReported) {
    SongChart chart;
    // The change lies 19821 ms after the first beat, which at 451.13 ms a beat is 43.9 beats:
    // inside a beat, unlike in the test above.
    chart.map = tempo::TempoMap({{500.0, 133.0, 4}, {20321.0, 171.0, 4}});
    std::mt19937 random(11);
    // 30 ms apart and at any ms within that: notes of one lane stay 150 ms apart, so no two
    // land on one row.
    std::uniform_int_distribution<std::int32_t> jitter(0, 29);
    for (int i = 0; i < 2000; ++i) {
        chart.notes.push_back(
            {i * 30 + jitter(random), static_cast<std::uint8_t>(i % kChartLanes)});
    }
    SortNotes(chart.notes);
    chart.notes.erase(std::unique(chart.notes.begin(), chart.notes.end()), chart.notes.end());
    MoveReport moves;
    // WriteChartText fills moves while the argument is worked out, before the reading starts; the
    // report is compared only further down.
    const ReadChart read = ReadChartText(GetParam(), WriteChartText(GetParam(), chart, moves), 0);
    ASSERT_EQ(read.chart.notes.size(), chart.notes.size());
    MoveReport found;
    for (std::size_t i = 0; i < chart.notes.size(); ++i) {
        // Rounding to the nearest row keeps times in order, so the i-th time read belongs to the
        // i-th time written, even where notes of two lanes land on one row.
        const std::int32_t moved = std::abs(read.chart.notes[i].timeMs - chart.notes[i].timeMs);
        found.moved += moved > 0 ? 1 : 0;
        found.maxMs = std::max(found.maxMs, moved);
    }
    // The writer's report must equal what is measured from the text it wrote, both in the number
    // of moved notes and in the largest move.
    EXPECT_EQ(moves, found);
    const bool rows = GetParam() == ChartFormat::Sm || GetParam() == ChartFormat::Ssc;
    // The finest rows are 1/48 beat: at 133 BPM 9.4 ms apart, so no note moves more than 5 ms.
    EXPECT_EQ(moves.moved > 0, rows);
    EXPECT_LE(moves.maxMs, 5);
}

// The ending's dot is cut off because a test name may not contain one. The .zvl format is not
// among the values: its map is kept in a .tempo file beside it, while these tests expect the map
// back from the text alone.
INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(ChartFormat::Sm, ChartFormat::Ssc, ChartFormat::Osu,
                                           ChartFormat::Qua),
                         [](const auto& test) { return FormatEnding(test.param).substr(1); });

TEST(ChartExport, BeatFormatsNeedAMapTheOthersGetOneTimingPoint) {
    SongChart chart;
    chart.notes = {{0, 0}, {1234, 5}};
    MoveReport moves;
    // Rows are places in beats, so without a tempo there is no way to put a millisecond on one.
    EXPECT_EQ(MessageOf([&] { WriteChartText(ChartFormat::Sm, chart, moves); }),
              "A tempo map is needed for .sm");
    EXPECT_EQ(MessageOf([&] { WriteChartText(ChartFormat::Ssc, chart, moves); }),
              "A tempo map is needed for .ssc");
    for (const ChartFormat format : {ChartFormat::Osu, ChartFormat::Qua}) {
        const ReadChart read = ReadChartText(format, WriteChartText(format, chart, moves), 0);
        EXPECT_EQ(read.chart.notes, chart.notes);
        EXPECT_EQ(read.chart.map.segments(), (std::vector<tempo::TempoSegment>{{0.0, 120.0, 4}}));
    }
}

TEST(ChartExport, MeasuresWithTheFewestRowsThatHoldTheirNotes) {
    SongChart chart;
    chart.map = tempo::TempoMap({{0.0, 120.0, 4}});
    // Measure 0: beats 0 and 2 (4 rows); measure 1: beat 4 1/3 (12 rows); measure 2: 1/192.
    chart.notes = {{0, 0}, {1000, 1}, {2167, 2}, {4010, 3}};
    MoveReport moves;
    const std::string text = WriteChartText(ChartFormat::Sm, chart, moves);
    const std::size_t notes = text.find("0.000,0.000,0.000,0.000,0.000:\n");
    ASSERT_NE(notes, std::string::npos);
    // 31 is the length of the searched line with its colon and line end, so measures starts at the
    // first row.
    const std::string measures = text.substr(notes + 31);
    // Four rows of seven characters and the two of the comma line make 30. The note on beat 2 is
    // on the third row, and a finer measure would not match.
    EXPECT_EQ(measures.substr(0, 30), "100000\n000000\n010000\n000000\n,\n");
    // One line end for each row, one for each of the two commas and one for the closing semicolon
    // line. Rows of 1/48 beat make 4 * 48 = 192 in the last measure.
    EXPECT_EQ(std::count(measures.begin(), measures.end(), '\n'), 4 + 1 + 12 + 1 + 192 + 1);
    // 4010 ms is 8.02 beats: the nearest 1/48 beat is 8 1/48 (4010.42 ms): it stays 4010.
    EXPECT_EQ(moves, MoveReport{});
    EXPECT_EQ(DescribeMoves({3, 2}, ".sm"), "3 notes moved by up to 2 ms to fit the rows of .sm");
}

} // namespace
} // namespace zuvalo::charts
