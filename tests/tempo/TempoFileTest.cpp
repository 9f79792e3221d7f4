/*
 * Checks the text form of a tempo map and its trip through a file on disk. The first tests work on
 * strings alone: the file name derived from a song's name, the formatted text, and the parser with
 * its error messages. The fixture-based tests then save and load real files, looking at the
 * rounding loss over a long song, a missing file, a folder in the file's place and a write that
 * fails.
 */
#include "tempo/TempoFile.h"

#include "base/Error.h"
#include "fakes/StepFileFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <string>

namespace zuvalo::tempo {
namespace {

// The ending is matched without regard to case and is taken off once, from the last part of the
// path only. That is why song.zvl.zvl keeps one ending and the folder a.zvl is left as it is.
TEST(TempoFileName, ZvlReplacedOrTempoAppended) {
    EXPECT_EQ(TempoFileNameFor("song.zvl"), "song.tempo");
    EXPECT_EQ(TempoFileNameFor("/a/song.ZVL"), "/a/song.tempo");
    EXPECT_EQ(TempoFileNameFor("/a/song"), "/a/song.tempo");
    EXPECT_EQ(TempoFileNameFor("/a/song.txt"), "/a/song.txt.tempo");
    EXPECT_EQ(TempoFileNameFor("/a/song.zvl.zvl"), "/a/song.zvl.tempo");
    EXPECT_EQ(TempoFileNameFor("/a.zvl/song"), "/a.zvl/song.tempo");
    EXPECT_EQ(TempoFileNameFor("/a/.zvl"), "/a/.zvl.tempo"); // a name that is only the ending
}

TEST(TempoText, OneSegmentALineAfterTheFieldNames) {
    // The values show the number of decimals: times get two, or three when needed, and tempos get
    // three and up to six. So 97.123456789 is rounded to 97.123457, while 128 is padded to
    // 128.000.
    const TempoMap map({{1234.56, 128.0, 4}, {60000.0, 97.123456789, 3}, {90000.1234, 60.5, 7}});
    EXPECT_EQ(FormatTempoText(map), "# BEAT_MS BPM BEATS_PER_BAR\n"
                                    "1234.56 128.000 4\n"
                                    "60000.00 97.123457 3\n"
                                    "90000.123 60.500 7\n");
    EXPECT_EQ(FormatTempoText(TempoMap()), "# BEAT_MS BPM BEATS_PER_BAR\n");
}

// Splits at semicolons so that a whole file fits in one literal. Two semicolons in a row give an
// empty line, but nothing is added after a final semicolon.
StepList Lines(const std::string& text) {
    StepList lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line, ';');) {
        lines.push_back(line);
    }
    return lines;
}

TEST(TempoText, CommentsAndBlankLinesSkipped) {
    // Also covers an indented comment, tabs and repeated spaces between fields, a plus sign, a
    // trailing space and a last line of blanks only.
    const TempoMap map = ParseTempoLines(
        Lines("# made by hand;;1234.56 128.000 4;  # later;\t60000\t+97.5  3 ;   "));
    const std::vector<TempoSegment> expected{{1234.56, 128.0, 4}, {60000.0, 97.5, 3}};
    EXPECT_EQ(map.segments(), expected);
    EXPECT_TRUE(ParseTempoLines(Lines("# nothing")).empty());
}

struct BadCase {
    const char* name;
    const char* text;
    // The complete message, compared word for word. It quotes the offending text as it was
    // written, so rewording an error in the parser means changing this table.
    const char* message;
};

class BadLineTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadLineTest, RefusedWithItsLineNumber) {
    const BadCase& c = GetParam();
    try {
        ParseTempoLines(Lines(c.text));
        // Without this the test would pass when the parser accepts the bad line, since the
        // comparison sits in the catch block.
        FAIL() << "accepted";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bad, BadLineTest,
    ::testing::Values(
        BadCase{"NotANumber", "# x;;1000 12x 4",
                "Line 3: \"1000 12x 4\" is not BEAT_MS BPM BEATS_PER_BAR"},
        BadCase{"TooFewFields", "1000 128",
                "Line 1: \"1000 128\" is not BEAT_MS BPM BEATS_PER_BAR"},
        BadCase{"TooManyFields", "1000 128 4 4",
                "Line 1: \"1000 128 4 4\" is not BEAT_MS BPM BEATS_PER_BAR"},
        BadCase{"FractionalBeatsPerBar", "1000 128 4.5",
                "Line 1: \"1000 128 4.5\" is not BEAT_MS BPM BEATS_PER_BAR"},
        BadCase{"NotASongTime", "nan 128 4", "Line 1: the first beat nan is not a song time"},
        // Far before the song: the range holds both ways.
        BadCase{"FarBeforeTheSong", "-3000000000 120 4",
                "Line 1: the first beat -3000000000 is not a song time"},
        BadCase{"NegativeInfinity", "-inf 120 4", "Line 1: the first beat -inf is not a song time"},
        BadCase{"TempoTooSlow", "1000 0 4", "Line 1: the tempo 0 is not between 10 and 1000 BPM"},
        BadCase{"TempoTooFast", "1000 1000.5 4",
                "Line 1: the tempo 1000.5 is not between 10 and 1000 BPM"},
        BadCase{"NoBeatsPerBar", "1000 128 0", "Line 1: beats per bar 0 is not between 1 and 64"},
        BadCase{"OutOfOrder", "2000 128 4;1000 128 4",
                "Line 2: the first beat 1000 is not after the segment before it"},
        BadCase{"TooClose", "1000 128 4;1001.5 128 4",
                "Line 2: the first beat 1001.5 is not after the segment before it"}),
    [](const auto& test) { return std::string(test.param.name); });

using TempoFileTest = fakes::StepFileTest;

// The grid read back from the file against the one written: every beat of a 10-minute song.
TEST_F(TempoFileTest, ReadBackWithinAHundredthOfAMsOverTenMinutes) {
    // The digits lie close to the worst case for rounding. A tempo written to six decimals can be
    // off by 0.0000005 BPM, which at 60 BPM adds up to 0.005 ms over ten minutes, and a first beat
    // written to three decimals by another 0.0005 ms. Together they stay below the 0.01 ms
    // allowed.
    const TempoMap maps[] = {
        TempoMap({{1234.5678912345, 127.99453211234, 4}}),
        TempoMap({{-17.0004999, 60.0000004999, 3}, {300001.23456789, 239.9999995001, 4}}),
        TempoMap({{0.0, 128.0, 4}}),
    };
    for (const TempoMap& map : maps) {
        const std::string name = path("song.tempo");
        SaveTempoFile(map, name);
        const auto read = LoadTempoFile(name);
        ASSERT_TRUE(read.has_value());
        ASSERT_EQ(read->segments().size(), map.segments().size());
        // Starts at beat -8 to include the stretch before the first beat, where the grid runs
        // backwards.
        for (double beat = -8; map.msAt(beat) < 600000.0; beat += 1) {
            EXPECT_NEAR(read->msAt(beat), map.msAt(beat), 0.01) << beat;
        }
        SaveTempoFile(*read, name); // and written again: the same text
        EXPECT_EQ(readBytes(name), FormatTempoText(*read));
    }
}

TEST_F(TempoFileTest, NoFileIsNoMap) {
    EXPECT_FALSE(LoadTempoFile(path("none.tempo")).has_value());
}

TEST_F(TempoFileTest, ABadLineNamesTheFileAndTheLine) {
    writeBytes(path("song.tempo"), "1 120 4\r\nx");
    EXPECT_EQ(messageOf([&] { LoadTempoFile(path("song.tempo")); }),
              "Cannot read tempo file \"" + path("song.tempo") +
                  "\". Line 2: \"x\" is not BEAT_MS BPM BEATS_PER_BAR");
}

TEST_F(TempoFileTest, AFolderOfThatNameIsRefused) {
    // Something does exist under this name, so loading must throw and not return the empty result
    // that stands for a missing file.
    std::filesystem::create_directory(path("song.tempo"));
    EXPECT_THROW(LoadTempoFile(path("song.tempo")), Error);
    EXPECT_THROW(SaveTempoFile(TempoMap({{0.0, 120.0, 4}}), path("song.tempo")), Error);
}

TEST_F(TempoFileTest, AFailedWriteLeavesTheFileBefore) {
    const std::string name = path("song.tempo");
    SaveTempoFile(TempoMap({{0.0, 120.0, 4}}), name);
    // Takes the place of the system's write call and fails as a full disk does, with -1 and errno
    // set to ENOSPC.
    const auto fullDisk = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_THROW(SaveTempoFile(TempoMap({{0.0, 90.0, 4}}), name, fullDisk), Error);
    // The tempo 120 comes from the first save; 90 would mean the failed save had touched the file.
    EXPECT_EQ(LoadTempoFile(name)->segments().front().bpm, 120.0);
    EXPECT_EQ(entriesInFolder(), 1U); // no temporary file left
}

} // namespace
} // namespace zuvalo::tempo
