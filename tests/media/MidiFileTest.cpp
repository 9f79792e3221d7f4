/*
 * Checks MIDI parsing on files built byte by byte in memory. One table pairs well-formed files
 * with the length in milliseconds that their tempo map or SMPTE division gives, and another pairs
 * broken files with the exact reason in the thrown Error. Each table feeds one parameterised test,
 * which parses the bytes afresh for its case. A separate test converts between ticks and seconds
 * on both sides of a tempo change.
 */
#include "media/MidiFile.h"

#include "base/Error.h"
#include "fakes/MidiBytes.h"

#include <gtest/gtest.h>

namespace zuvalo {
namespace {

using namespace zuvalo::fakes;

// The name also becomes the test's suffix, so it must be unique in its table and hold only
// letters, digits or underscores. PrintTo makes a failure show that name instead of the file's
// bytes.
struct LengthCase {
    const char* name;
    Bytes file;
    double lengthMs;
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class MidiFileLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(MidiFileLength, FollowsTheTempoMap) {
    const MidiFile file = MidiFile::parse(GetParam().file);
    // The tolerance is a millionth of a millisecond: it allows for floating-point rounding, but a
    // length wrong by even one tick fails.
    EXPECT_NEAR(file.lengthMs(), GetParam().lengthMs, 1e-6);
}

// At 96 ticks per quarter, 960 ticks are ten quarters of 500 ms, hence 5000. The SMPTE division
// holds 256 - 25 = 231 in its high byte, which is -25 as a signed byte, and 40 in its low byte: 25
// * 40 = 1000 ticks per second, so 3000 ticks last 3000 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiFileLength,
    ::testing::Values(
        // 480 ticks per quarter at the default 120 bpm: 4 quarters = 2000 ms.
        LengthCase{"DefaultTempo", MidiFileBytes(0, 1, 480, {Note(60, 1920) + kEndOfTrack}), 2000},
        // 60 bpm from the start: 1920 ticks = 4000 ms.
        LengthCase{"TempoAtStart",
                   MidiFileBytes(0, 1, 480, {Tempo(0, 1000000) + Note(60, 1920) + kEndOfTrack}),
                   4000},
        // Two quarters at 120 bpm, then two at 240 bpm (tempo in the first track of format 1).
        LengthCase{"TempoChangeInConductorTrack",
                   MidiFileBytes(1, 2, 480,
                                 {Tempo(960, 250000) + kEndOfTrack, Note(60, 1920) + kEndOfTrack}),
                   1000 + 500},
        // The longest track sets the length, wherever it stands.
        LengthCase{
            "LongestTrack",
            MidiFileBytes(1, 2, 96, {Note(60, 96) + kEndOfTrack, Note(62, 960) + kEndOfTrack}),
            5000},
        LengthCase{"LongestTrackFirst",
                   MidiFileBytes(1, 3, 96,
                                 {Note(62, 960) + kEndOfTrack, Note(60, 96) + kEndOfTrack,
                                  Note(64, 192) + kEndOfTrack}),
                   5000},
        // SMPTE: 25 frames of 40 ticks per second; tempo events do not apply.
        LengthCase{"Smpte",
                   MidiFileBytes(0, 1, (256 - 25) << 8 | 40,
                                 {Tempo(0, 1000000) + Note(60, 3000) + kEndOfTrack}),
                   3000},
        // Running status: the note-off is written as a second note-on at velocity 0.
        LengthCase{
            "RunningStatus",
            MidiFileBytes(0, 1, 480,
                          {Bytes{0x00, 0x90, 60, 100} + Vlq(480) + Bytes{60, 0} + kEndOfTrack}),
            500},
        // A track without an end-of-track event ends with its chunk.
        LengthCase{"NoEndOfTrack", MidiFileBytes(0, 1, 480, {Note(60, 480)}), 500},
        LengthCase{"Empty", MidiFileBytes(0, 1, 480, {kEndOfTrack}), 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MidiFile, ConvertsBetweenTicksAndSeconds) {
    const MidiFile file = MidiFile::parse(
        MidiFileBytes(0, 1, 480, {Tempo(960, 250000) + Note(60, 960) + kEndOfTrack}));
    // Ticks 0 to 960 are two quarters of 0.5 s. The 480 ticks after them are one quarter at 250000
    // microseconds, so tick 1440 falls at 1.0 + 0.25 s.
    EXPECT_DOUBLE_EQ(file.secondsAtTick(960), 1.0);
    EXPECT_DOUBLE_EQ(file.secondsAtTick(1440), 1.25);
    EXPECT_EQ(file.tickAtSeconds(0.5), 480);
    EXPECT_EQ(file.tickAtSeconds(1.25), 1440);
}

struct BadCase {
    const char* name;
    Bytes file;
    // The whole message, not a part of it; the parser sees only bytes, so no file name appears.
    const char* reason;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class MidiFileRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(MidiFileRejects, WithTheReason) {
    try {
        MidiFile::parse(GetParam().file);
        // Reached only when parsing throws nothing. An exception of a type other than Error is not
        // caught below and fails the test too.
        FAIL() << "accepted";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), GetParam().reason);
    }
}

// Works on its own copy, so the shared good file stays whole for the other cases. The size must
// not exceed the file's, or zeros would be appended.
Bytes Cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Valid as it stands, so the cut is the only fault in the cases made from it.
const Bytes kGood = MidiFileBytes(0, 1, 480, {Note(60, 480) + kEndOfTrack});

// Byte values decide several cases. 0xA0 has its top bit set, which a data byte may not have,
// while 60 has it clear and follows no status that could still be running. Four length bytes with
// the top bit set demand a fifth, one over the limit. 256 - 23 stands for -23, which is no SMPTE
// frame rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, MidiFileRejects,
    ::testing::Values(
        BadCase{"Empty", {}, "it has no MIDI header"},
        BadCase{"Text",
                {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
                "it has no MIDI header"},
        BadCase{"HeaderCutShort", Cut(kGood, 10), "its header is cut short"},
        BadCase{"NoTracks", MidiFileBytes(0, 0, 480, {}), "it has no tracks"},
        BadCase{"UnknownFormat", MidiFileBytes(3, 1, 480, {kEndOfTrack}),
                "it has an unknown format"},
        BadCase{"ZeroDivision", MidiFileBytes(0, 1, 0, {kEndOfTrack}), "its time division is zero"},
        BadCase{"BadSmpteRate", MidiFileBytes(0, 1, (256 - 23) << 8 | 4, {kEndOfTrack}),
                "its time division is invalid"},
        BadCase{"MissingTrack", MidiFileBytes(1, 2, 480, {kEndOfTrack}),
                "it holds fewer tracks than its header says"},
        BadCase{"TrackCutShort", Cut(kGood, kGood.size() - 3), "it is cut short inside a track"},
        BadCase{"EventCutShort", MidiFileBytes(0, 1, 480, {Bytes{0x00, 0x90, 60}}),
                "a track ends in the middle of an event"},
        BadCase{"DataWithoutStatus", MidiFileBytes(0, 1, 480, {Bytes{0x00, 60, 100} + kEndOfTrack}),
                "a track has data without a status byte"},
        BadCase{"BadDataByte",
                MidiFileBytes(0, 1, 480, {Bytes{0x00, 0x90, 60, 0xA0} + kEndOfTrack}),
                "a note or controller event has a bad data byte"},
        BadCase{"ZeroTempo", MidiFileBytes(0, 1, 480, {Tempo(0, 0) + kEndOfTrack}),
                "a tempo event sets a tempo of zero"},
        BadCase{"LongDelta",
                MidiFileBytes(0, 1, 480, {Bytes{0x80, 0x80, 0x80, 0x80, 0x01, 0xFF, 0x2F, 0}}),
                "a length or time field runs over four bytes"},
        BadCase{"SystemRealTime", MidiFileBytes(0, 1, 480, {Bytes{0x00, 0xF8} + kEndOfTrack}),
                "a track holds a system message that files cannot carry"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace zuvalo
