#include "media/Decoder.h"

#include "base/Error.h"
#include "fakes/MidiBytes.h"
#include "fakes/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>

namespace zuvalo {
namespace {

using namespace zuvalo::fakes;

struct GoodCase {
    const char* name;
    const char* file;
    int rate;
    int channels;
    std::int64_t minFrames;
    std::int64_t maxFrames;
    friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
};

class DecoderOpens : public ::testing::TestWithParam<GoodCase> {};

// Reads the whole file in blocks; returns the frames read and the loudest sample.
std::pair<std::int64_t, float> ReadAll(Decoder& decoder) {
    std::vector<float> block(static_cast<std::size_t>(decoder.channels()) * 1000);
    std::int64_t total = 0;
    float peak = 0;
    for (;;) {
        const std::size_t got = decoder.read(block.data(), 1000);
        for (std::size_t i = 0; i < got * static_cast<std::size_t>(decoder.channels()); ++i) {
            peak = std::max(peak, std::abs(block[i]));
        }
        total += static_cast<std::int64_t>(got);
        if (got < 1000) {
            return {total, peak};
        }
    }
}

TEST_P(DecoderOpens, WithItsFormatAndExactLength) {
    const GoodCase& c = GetParam();
    auto decoder = OpenDecoder(Fixture(c.file));
    EXPECT_EQ(decoder->sampleRate(), c.rate);
    EXPECT_EQ(decoder->channels(), c.channels);
    EXPECT_GE(decoder->lengthFrames(), c.minFrames);
    EXPECT_LE(decoder->lengthFrames(), c.maxFrames);

    const auto [frames, peak] = ReadAll(*decoder);
    EXPECT_EQ(frames, decoder->lengthFrames());
    EXPECT_GT(peak, 0.1F);

    // Seeking back gives the same frames again.
    decoder->seek(decoder->lengthFrames() / 2);
    EXPECT_EQ(ReadAll(*decoder).first, decoder->lengthFrames() - decoder->lengthFrames() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DecoderOpens,
    ::testing::Values(GoodCase{"Wav", "tone.wav", 44100, 2, 66150, 66150},
                      GoodCase{"MonoWav", "mono22k.wav", 22050, 1, 11025, 11025},
                      GoodCase{"Ogg", "tone.ogg", 44100, 2, 66150, 66150},
                      GoodCase{"Opus", "tone.opus", 48000, 2, 72000, 72000},
                      GoodCase{"Flac", "tone.flac", 44100, 2, 66150, 66150},
                      // Every link in turn; the mono link fills both channels.
                      GoodCase{"ChainedOgg", "chained.ogg", 44100, 2, 110250, 110250},
                      GoodCase{"ChainedOpus", "chained.opus", 48000, 2, 120000, 120000},
                      // The encoder's tag tells the decoder delay and padding: exact.
                      GoodCase{"Mp3", "tagged.mp3", 44100, 2, 88200, 88200},
                      // Without the tag the scan still counts every frame; only the encoder's
                      // delay and padding (under two mp3 frames) remain.
                      GoodCase{"Mp3WithoutTag", "untagged.mp3", 44100, 2, 88200, 88200 + 2304}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Decoder, ChoosesByExtensionWhateverItsCase) {
    TempFiles files;
    const auto path = files.path("TONE.WaV");
    std::filesystem::copy_file(Fixture("tone.wav"), path);
    EXPECT_EQ(OpenDecoder(path)->lengthFrames(), 66150);
}

// A file whose first bytes say what it is plays as that, whatever its name says.
// A file broken off in the middle (a half-copied download) is as long as what plays of it.
TEST(Decoder, OggCutShortHasTheLengthThatPlays) {
    for (const char* file : {"cut-short.ogg", "cut-short.opus"}) {
        auto decoder = OpenDecoder(Fixture(file));
        const std::int64_t full = 10LL * decoder->sampleRate();
        EXPECT_GT(decoder->lengthFrames(), full / 5) << file;
        EXPECT_LT(decoder->lengthFrames(), full * 2 / 3) << file;
        EXPECT_EQ(ReadAll(*decoder).first, decoder->lengthFrames()) << file;
    }
}

TEST(Decoder, ContentBeatsAWrongExtension) {
    TempFiles files;
    const struct {
        const char* fixture;
        const char* name;
        std::int64_t frames;
    } cases[] = {{"tone.wav", "tone.mp3", 66150},     {"tone.ogg", "tone.wav", 66150},
                 {"tone.wav", "tone.ogg", 66150},     {"tone.wav", "tone.MID", 66150},
                 {"tagged.mp3", "tagged.wav", 88200}, {"tone.flac", "tone.ogg", 66150},
                 {"tone.opus", "tone.mp3", 72000}};
    for (const auto& c : cases) {
        const auto path = files.path(c.name);
        std::filesystem::remove(path);
        std::filesystem::copy_file(Fixture(c.fixture), path);
        auto decoder = OpenDecoder(path);
        EXPECT_EQ(decoder->lengthFrames(), c.frames) << c.fixture << " as " << c.name;
        EXPECT_EQ(ReadAll(*decoder).first, c.frames) << c.fixture << " as " << c.name;
    }
}

TEST(Decoder, RendersMidiLiveWithTheTempoMapLength) {
    TempFiles files;
    // Two notes, 120 then 60 bpm: 500 ms + 1000 ms.
    const auto path = files.write("song.mid", MidiFileBytes(0, 1, 480,
                                                            {Note(60, 480) + Tempo(0, 1000000) +
                                                             Note(64, 480) + kEndOfTrack}));
    auto decoder = OpenDecoder(path);
    EXPECT_EQ(decoder->sampleRate(), 44100);
    EXPECT_EQ(decoder->channels(), 2);
    EXPECT_EQ(decoder->lengthFrames(), 66150);
    const auto [frames, peak] = ReadAll(*decoder);
    EXPECT_EQ(frames, 66150);
    EXPECT_GT(peak, 0.01F);
    decoder->seek(44100);
    EXPECT_EQ(ReadAll(*decoder).first, 66150 - 44100);
}

// A length that is no whole number of frames is rounded up, so the last note's end is heard.
TEST(Decoder, MidiLengthIsRoundedUpToAWholeFrame) {
    TempFiles files;
    // One tick at 480 per quarter and 120 bpm: 1.041 67 ms, 45.94 frames.
    const auto tick =
        files.write("tick.mid", MidiFileBytes(0, 1, 480, {Note(60, 1) + kEndOfTrack}));
    // 500 ms and one tick.
    const auto longer = files.write(
        "longer.mid", MidiFileBytes(0, 1, 480, {Note(60, 480) + Note(62, 1) + kEndOfTrack}));
    EXPECT_EQ(OpenDecoder(tick)->lengthFrames(), 46);
    EXPECT_EQ(OpenDecoder(longer)->lengthFrames(), 22050 + 46);
}

// Loading the soundfont ahead of need: a file opened while it loads waits for it and plays,
// and one opened beside it gets a synthesiser of its own.
TEST(Decoder, MidiOpensWhileItsSoundfontLoadsAhead) {
    TempFiles files;
    const auto path =
        files.write("song.mid", MidiFileBytes(0, 1, 480, {Note(60, 480) + kEndOfTrack}));
    LoadSoundFontAhead();
    auto first = OpenDecoder(path);
    auto second = OpenDecoder(path);
    LoadSoundFontAhead();
    for (Decoder* decoder : {first.get(), second.get()}) {
        const auto [frames, peak] = ReadAll(*decoder);
        EXPECT_EQ(frames, 22050);
        EXPECT_GT(peak, 0.01F);
    }
    LoadSoundFontAhead({files.path("missing.sf2")}); // nothing to load: nothing happens
}

// Synthesisers are kept from file to file: two files open at once (one per window) each get
// their own, and a file opened after them starts in silence like the first, with nothing left
// sounding from the file before (its note was still held when it was closed).
TEST(Decoder, MidiFilesOpenAtOnceRenderApartAndStartClean) {
    TempFiles files;
    const auto path =
        files.write("song.mid", MidiFileBytes(0, 1, 480, {Note(60, 480) + kEndOfTrack}));
    const auto peak = [](const std::vector<float>& block, std::size_t from, std::size_t to) {
        float largest = 0;
        for (std::size_t i = from; i < to; ++i) {
            largest = std::max(largest, std::abs(block[i]));
        }
        return largest;
    };
    for (int round = 0; round < 3; ++round) {
        auto a = OpenDecoder(path);
        auto b = OpenDecoder(path);
        for (Decoder* decoder : {a.get(), b.get()}) {
            std::vector<float> block(2 * 4096);
            ASSERT_EQ(decoder->read(block.data(), 4096), 4096U);
            EXPECT_LT(peak(block, 0, 2 * 32), 1e-3F) << "round " << round << ": not silent first";
            EXPECT_GT(peak(block, 0, block.size()), 0.01F) << "round " << round << ": no note";
        }
    }
}

TEST(Decoder, SaysWhenNoSoundfontIsInstalled) {
    TempFiles files;
    const auto path =
        files.write("song.mid", MidiFileBytes(0, 1, 480, {Note(60, 480) + kEndOfTrack}));
    try {
        OpenDecoder(path, {files.path("missing.sf2")});
        FAIL() << "opened without a soundfont";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("no soundfont installed"), std::string::npos)
            << e.what();
    }
}

struct BadCase {
    const char* name;
    const char* fileName;                             // written into a temporary folder
    std::function<std::vector<std::uint8_t>()> bytes; // empty function: a fixture copied
    const char* fixture;
    const char* message; // expected beginning of the message after the quoted path
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::uint8_t> Garbage() {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(20000);
    for (auto& b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}
std::vector<std::uint8_t> Text() {
    const std::string s = "This is not music at all, just some words.\n";
    return {s.begin(), s.end()};
}
std::vector<std::uint8_t> None() {
    return {};
}

class DecoderRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(DecoderRejects, WithTheFileAndTheReason) {
    const BadCase& c = GetParam();
    TempFiles files;
    const auto path = files.path(c.fileName);
    if (c.bytes) {
        files.write(c.fileName, c.bytes());
    } else {
        std::filesystem::copy_file(Fixture(c.fixture), path);
    }
    try {
        auto decoder = OpenDecoder(path);
        FAIL() << "opened, length " << decoder->lengthFrames();
    } catch (const Error& e) {
        const std::string expected = "\"" + path + "\" " + c.message;
        EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderRejects,
    ::testing::Values(
        BadCase{"EmptyWav", "a.wav", None, nullptr, "is not a valid WAV file"},
        BadCase{"GarbageWav", "a.wav", Garbage, nullptr, "is not a valid WAV file"},
        BadCase{"EmptyOgg", "a.ogg", None, nullptr, "is not a valid Ogg file"},
        BadCase{"GarbageOgg", "a.ogg", Garbage, nullptr, "is not a valid Ogg file"},
        BadCase{"EmptyMp3", "a.mp3", None, nullptr, "is not a valid MP3 file"},
        BadCase{"TextMp3", "a.mp3", Text, nullptr, "is not a valid MP3 file"},
        BadCase{"EmptyMidi", "a.mid", None, nullptr, "is not a valid MIDI file"},
        BadCase{"GarbageMidi", "a.midi", Garbage, nullptr, "is not a valid MIDI file"},
        BadCase{"GarbageFlac", "a.flac", Garbage, nullptr, "is not a valid FLAC file"},
        BadCase{"TextOpus", "a.opus", Text, nullptr, "is not a valid Ogg file"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct PathCase {
    const char* name;
    std::function<std::string(TempFiles&)> path;
    const char* message;
    friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
};

class DecoderRefusesPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(DecoderRefusesPath, WithAClearMessage) {
    TempFiles files;
    try {
        OpenDecoder(GetParam().path(files));
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecoderRefusesPath,
    ::testing::Values(PathCase{"NoName", [](TempFiles&) { return std::string(); },
                               "No music file name given"},
                      PathCase{"Missing", [](TempFiles& f) { return f.path("missing.wav"); },
                               "Cannot find the music file"},
                      PathCase{"Folder",
                               [](TempFiles& f) {
                                   std::filesystem::create_directory(f.path("dir.wav"));
                                   return f.path("dir.wav");
                               },
                               "is not a music file but a folder"},
                      PathCase{"UnknownType",
                               [](TempFiles& f) {
                                   return f.write("song.aiff", {1, 2, 3});
                               },
                               "the type of the file is not known"},
                      PathCase{"NoExtension",
                               [](TempFiles& f) {
                                   return f.write("song", {1, 2, 3});
                               },
                               "the type of the file is not known"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Damaged files are rejected with the reason or play safely to their end.
void ExpectRejectedOrPlayable(const std::string& path, const std::string& reason) {
    try {
        auto decoder = OpenDecoder(path);
        EXPECT_LE(ReadAll(*decoder).first, decoder->lengthFrames()) << path;
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
    }
}

TEST(Decoder, TruncatedFilesAreRejectedOrPlaySafely) {
    ExpectRejectedOrPlayable(Fixture("truncated.wav"), "is not a valid WAV file");
    ExpectRejectedOrPlayable(Fixture("truncated.ogg"), "is not a valid Ogg file");
    ExpectRejectedOrPlayable(Fixture("truncated.mp3"), "is not a valid MP3 file");
    TempFiles files;
    // Every prefix of a MIDI file is rejected: its chunks say how long they are.
    const Bytes song =
        MidiFileBytes(1, 2, 480, {Tempo(0, 400000) + kEndOfTrack, Note(60, 480) + kEndOfTrack});
    for (std::size_t size = 0; size < song.size(); ++size) {
        const auto path = files.write(
            "cut.mid", Bytes(song.begin(), song.begin() + static_cast<std::ptrdiff_t>(size)));
        EXPECT_THROW(OpenDecoder(path), Error) << size << " bytes";
    }
}

// Inputs the fuzz targets stopped on, kept in tests/media/fuzz-regressions (see the README there).
TEST(Decoder, InputsFoundByFuzzingAreRejectedOrPlaySafely) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ZUVALO_FUZZ_REGRESSIONS)) {
        if (entry.path().extension() == ".md") {
            continue;
        }
        SCOPED_TRACE(entry.path().filename().string());
        ExpectRejectedOrPlayable(entry.path().string(), "is not a valid");
        ++count;
    }
    EXPECT_GT(count, 0u) << "no inputs in " << ZUVALO_FUZZ_REGRESSIONS;
}

TEST(Decoder, GarbageMp3IsRejectedOrPlaysSafely) {
    TempFiles files;
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::uint8_t> bytes(30000);
        for (auto& b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        ExpectRejectedOrPlayable(files.write("noise" + std::to_string(seed) + ".mp3", bytes),
                                 "is not a valid MP3 file");
    }
}

} // namespace
} // namespace zuvalo
