/*
 * Checks MPEG header parsing, sample counting and stream detection against hand-made headers and
 * audio fixtures. The header cases call the parser alone; the count and stream cases also use it
 * to find where a fixture's frames end. Damaged streams are built in memory and go through a
 * temporary file where a path is needed.
 */
#include "media/MpegFrames.h"

#include "fakes/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zuvalo {
namespace {

using namespace zuvalo::fakes;

struct HeaderCase {
    const char* name;
    unsigned char bytes[4];
    // Whole bytes, rounded down: 144 * 128000 / 44100 = 417.96 gives 417, and padding adds one.
    // Layer 1 rounds in 4-byte slots: 12 * 384000 / 44100 = 104.49, so 104 * 4 = 416. 0 means the
    // header is refused.
    std::size_t length;
    int samples;
};

class MpegHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MpegHeader, GivesTheFrameLength) {
    const HeaderCase& c = GetParam();
    unsigned format = 0;
    const std::string_view bytes(reinterpret_cast<const char*>(c.bytes), 4);
    EXPECT_EQ(MpegFrameLength(bytes, format), c.length);
    // A refused header has no sample count to compare, so the 0 in those rows goes unchecked.
    if (c.length != 0) {
        EXPECT_EQ(MpegSamplesPerFrame(format), c.samples);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MpegHeader,
    ::testing::Values(HeaderCase{"V1Layer3At128k44k", {0xFF, 0xFB, 0x90, 0x00}, 417, 1152},
                      HeaderCase{"V1Layer3Padded", {0xFF, 0xFB, 0x92, 0x00}, 418, 1152},
                      HeaderCase{"V2Layer3At64k22k", {0xFF, 0xF3, 0x80, 0x00}, 208, 576},
                      HeaderCase{"V1Layer2At192k48k", {0xFF, 0xFD, 0xA4, 0x00}, 576, 1152},
                      HeaderCase{"V1Layer1At384k44k", {0xFF, 0xFF, 0xC0, 0x00}, 416, 384},
                      HeaderCase{"NoSync", {0xFF, 0x7B, 0x90, 0x00}, 0, 0},
                      HeaderCase{"ReservedVersion", {0xFF, 0xEB, 0x90, 0x00}, 0, 0},
                      HeaderCase{"ReservedLayer", {0xFF, 0xF9, 0x90, 0x00}, 0, 0},
                      HeaderCase{"FreeFormat", {0xFF, 0xFB, 0x00, 0x00}, 0, 0},
                      HeaderCase{"BadBitrate", {0xFF, 0xFB, 0xF0, 0x00}, 0, 0},
                      HeaderCase{"ReservedRate", {0xFF, 0xFB, 0x9C, 0x00}, 0, 0}),
    [](const ::testing::TestParamInfo<HeaderCase>& row) { return std::string(row.param.name); });

// A file that cannot be opened gives an empty string, not an error.
std::string BytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Tags at either end and junk between frames change nothing of the count.
TEST(MpegCount, PassesOverTagsAndJunk) {
    const std::string clean = BytesOf(Fixture("untagged.mp3"));
    const long long expected = CountMpegSamples(Fixture("untagged.mp3"));
    ASSERT_GE(expected, 88200);
    ASSERT_LE(expected, 88200 + 2304);

    // The ID3v2 size leaves out this 10-byte header and holds 7 bits a byte, so 100 fits in the
    // last one.
    std::string id3(10, '\0');
    id3.replace(0, 3, "ID3");
    id3[3] = 3;
    id3[9] = 100; // a 100-byte tag body
    id3 += std::string(100, 'x');
    // Holds no 0xFF byte, so no frame sync can turn up inside the junk.
    std::string junk(700, '\x55');
    std::string tail = "TAG" + std::string(125, ' ');
    // Junk between two frames in the middle of the stream.
    std::size_t middle = 0;
    // Steps over ten whole frames so that the junk lands on a frame boundary; a cut inside a frame
    // would spoil that frame and lower the count.
    for (int frame = 0; frame < 10; ++frame) {
        unsigned format = 0;
        const std::size_t length = MpegFrameLength(clean.substr(middle), format);
        ASSERT_GT(length, 0U);
        middle += length;
    }
    const std::string damaged = id3 + clean.substr(0, middle) + junk + clean.substr(middle) + tail;

    TempFiles files;
    const auto path = files.write("tagged-and-junk.mp3",
                                  std::vector<std::uint8_t>(damaged.begin(), damaged.end()));
    EXPECT_EQ(CountMpegSamples(path), expected);
    EXPECT_EQ(CountMpegSamples(files.write("none.mp3", {1, 2, 3})), 0);
    EXPECT_EQ(CountMpegSamples(files.path("missing.mp3")), 0);
}

TEST(MpegCount, ARunOfFramesIsAStreamAndOneHeaderIsNot) {
    const std::string clean = BytesOf(Fixture("untagged.mp3"));
    EXPECT_TRUE(StartsWithMpegFrames(clean));
    unsigned format = 0;
    const std::size_t first = MpegFrameLength(clean, format);
    // One valid header followed by other data: a chance match.
    EXPECT_FALSE(StartsWithMpegFrames(clean.substr(0, first) + std::string(4000, '\0')));
    EXPECT_FALSE(StartsWithMpegFrames(BytesOf(Fixture("tone.wav"))));
}

} // namespace
} // namespace zuvalo
