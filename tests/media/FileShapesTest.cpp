// Music files as they are found in the wild: cut short, chained, behind large tags. Each one's
// length must be what a decode of it yields, and a play of it must end, music and position
// alike, at that length.
#include "media/AudioPlayer.h"
#include "media/Decoder.h"

#include "base/Error.h"
#include "fakes/HandPlayedOutput.h"
#include "fakes/TempFiles.h"

#include <gtest/gtest.h>

namespace zuvalo {
namespace {

using fakes::Fixture;
using fakes::HandClock;
using fakes::HandPlayedOutput;

constexpr int kPeriod = 1024;

struct ShapeCase {
    const char* name;
    const char* file;
    double minSeconds; // the length the file has: what its audio data holds
    double maxSeconds;
    const char* refusal; // when set, opening fails with this after the quoted path
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

// Frames the decoder yields from where it stands to where it gives out.
std::int64_t DecodeToTheEnd(Decoder& decoder) {
    std::vector<float> block(static_cast<std::size_t>(decoder.channels()) * 4096);
    std::int64_t total = 0;
    for (std::size_t got = 1; got > 0;) {
        got = decoder.read(block.data(), 4096);
        total += static_cast<std::int64_t>(got);
    }
    return total;
}

class FileShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(FileShapes, LastAsLongAsTheirAudioAndEndThere) {
    const ShapeCase& c = GetParam();
    const std::string path = Fixture(c.file);
    if (c.refusal != nullptr) {
        try {
            auto decoder = OpenDecoder(path);
            FAIL() << "opened, length " << decoder->lengthFrames();
        } catch (const Error& e) {
            const std::string expected = "\"" + path + "\" " + c.refusal;
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
        return;
    }

    auto decoder = OpenDecoder(path);
    const std::int64_t length = decoder->lengthFrames();
    const int rate = decoder->sampleRate();
    EXPECT_GE(static_cast<double>(length) / rate, c.minSeconds);
    EXPECT_LE(static_cast<double>(length) / rate, c.maxSeconds);
    EXPECT_EQ(DecodeToTheEnd(*decoder), length) << "the length is not what decodes";

    // Played through the player: the music sounds until the length, and the position stops
    // there when the play is over.
    HandClock clock;
    auto output = std::make_unique<HandPlayedOutput>(clock, kPeriod);
    HandPlayedOutput& device = *output;
    AudioPlayer player(std::move(output), clock,
                       [](const std::string& name) { return OpenDecoder(name); });
    player.setFileName(path);
    player.open();
    player.play();
    std::int32_t lastSounding = -1;
    const std::int64_t periods = length / kPeriod + 8;
    for (std::int64_t i = 0; i < periods; ++i) {
        ASSERT_TRUE(player.waitForDecoding());
        if (device.playPeriod()) {
            lastSounding = player.position();
        }
    }
    EXPECT_EQ(player.position(), player.length());
    EXPECT_EQ(player.length(), static_cast<std::int32_t>(length * 1000 / rate));
    // A tone sounds to its end: nothing but silence for more than a period before the end
    // means the length runs on past the music.
    const std::int32_t periodMs = kPeriod * 1000 / rate + 1;
    EXPECT_GE(lastSounding, player.length() - periodMs) << "silence after the music";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, FileShapes,
    ::testing::Values(
        // A tagged MP3 of ten seconds, cut: its tag still claims ten.
        ShapeCase{"Mp3CutAtAQuarter", "cut-quarter.mp3", 1.5, 3.5, nullptr},
        ShapeCase{"Mp3CutMidFrame", "cut-mid-frame.mp3", 5, 7, nullptr},
        ShapeCase{"Mp3CutInsideTheTagFrame", "cut-in-tag-frame.mp3", 0, 0,
                  "is not a valid MP3 file"},
        // A FLAC of ten seconds cut mid-frame: its stream info still claims ten.
        ShapeCase{"FlacCut", "cut-short.flac", 4, 6, nullptr},
        // Two and three seconds joined: every link plays, whatever its serial number.
        ShapeCase{"VorbisChainOfOneSerial", "chain-same-serial.ogg", 5, 5, nullptr},
        ShapeCase{"VorbisChainOfTwoSerials", "chain-distinct-serials.ogg", 5, 5, nullptr},
        ShapeCase{"OpusChainOfOneSerial", "chain-same-serial.opus", 5, 5, nullptr},
        ShapeCase{"OpusChainOfTwoSerials", "chain-distinct-serials.opus", 5, 5, nullptr},
        ShapeCase{"VorbisChainOfOneSerialAndTwoRates", "chain-same-serial-rates.ogg", 0, 0,
                  "is not a valid Ogg file (its parts have different sample rates)"},
        // Two seconds behind a large ID3v2 tag (cover art), with and without encoder's tag;
        // without it, the encoder's delay and padding (under two frames) count too.
        ShapeCase{"Id3v2Of512kTagged", "id3v2-512k-tagged.mp3", 2, 2, nullptr},
        ShapeCase{"Id3v2Of1536kTagged", "id3v2-1536k-tagged.mp3", 2, 2, nullptr},
        ShapeCase{"Id3v2Of3072kTagged", "id3v2-3072k-tagged.mp3", 2, 2, nullptr},
        ShapeCase{"Id3v2Of512kUntagged", "id3v2-512k-untagged.mp3", 2, 2.06, nullptr},
        ShapeCase{"Id3v2Of1536kUntagged", "id3v2-1536k-untagged.mp3", 2, 2.06, nullptr},
        ShapeCase{"Id3v2Of3072kUntagged", "id3v2-3072k-untagged.mp3", 2, 2.06, nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace zuvalo
