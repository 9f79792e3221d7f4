#include "media/Waveform.h"

#include "TempFiles.h"
#include "base/Error.h"
#include "media/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zuvalo {
namespace {

using test::fixture;

// The outline worked out apart: every frame decoded, mixed down, and put in the bucket its
// position in whole ms (rounded down) falls in.
Waveform Reference(const std::string& path, std::int32_t msPerBucket) {
    const auto decoder = openDecoder(path);
    const auto channels = static_cast<std::size_t>(decoder->channels());
    Waveform waveform;
    waveform.msPerBucket = msPerBucket;
    std::vector<float> frame(channels);
    for (std::int64_t f = 0; decoder->read(frame.data(), 1) == 1; ++f) {
        float sum = 0;
        for (const float sample : frame) {
            sum += sample;
        }
        const float mixed = sum / static_cast<float>(channels);
        const auto bucket =
            static_cast<std::size_t>(f * 1000 / decoder->sampleRate() / msPerBucket);
        if (bucket >= waveform.low.size()) {
            waveform.low.resize(bucket + 1, mixed);
            waveform.high.resize(bucket + 1, mixed);
        }
        waveform.low[bucket] = std::min(waveform.low[bucket], mixed);
        waveform.high[bucket] = std::max(waveform.high[bucket], mixed);
    }
    return waveform;
}

// Each format, at bucket sizes that do not divide the frames per ms: the same buckets as the
// reference, bucket for bucket, and the tone's peaks (half scale) in every bucket.
TEST(WaveformTest, BucketsHoldTheLowestAndHighestOfTheirMilliseconds) {
    struct Case {
        const char* file;
        std::int32_t msPerBucket;
    };
    for (const Case& c : {Case{"tone.wav", 1}, Case{"tone.wav", 7}, Case{"mono22k.wav", 3},
                          Case{"tone48k.wav", 10}, Case{"tone.ogg", 5}, Case{"tone.flac", 2},
                          Case{"tagged.mp3", 10}, Case{"tone.opus", 4}}) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.msPerBucket) + " ms");
        const std::atomic<bool> cancel{false};
        const Waveform waveform = ComputeWaveform(fixture(c.file), c.msPerBucket, cancel);
        const Waveform expected = Reference(fixture(c.file), c.msPerBucket);
        EXPECT_EQ(waveform.msPerBucket, c.msPerBucket);
        ASSERT_EQ(waveform.low.size(), expected.low.size());
        ASSERT_EQ(waveform.high.size(), expected.high.size());
        EXPECT_EQ(waveform.low, expected.low);
        EXPECT_EQ(waveform.high, expected.high);
        if (c.msPerBucket >= 3) { // a 440 Hz tone's peak falls in every 3 ms
            const auto middle = waveform.high.size() / 2;
            EXPECT_NEAR(waveform.high[middle], 0.5, 0.05);
            EXPECT_NEAR(waveform.low[middle], -0.5, 0.05);
        }
    }
}

TEST(WaveformTest, ACancelledRunReturnsWhatItHas) {
    const std::atomic<bool> cancel{true};
    const Waveform waveform = ComputeWaveform(fixture("ten-seconds.wav"), 10, cancel);
    EXPECT_TRUE(waveform.low.empty());
    EXPECT_TRUE(waveform.high.empty());
}

TEST(WaveformTest, ErrorsAreClear) {
    const std::atomic<bool> cancel{false};
    struct Case {
        std::string path;
        std::int32_t msPerBucket;
        const char* message;
    };
    const test::TempFiles files;
    const std::string missing = fixture("no-such-song.wav");
    const std::string notMusic = files.write("notes.ogg", {'L', ' ', '1', '5', '2', '0'});
    for (const Case& c :
         {Case{missing, 10, "Cannot find the music file"}, Case{notMusic, 10, "notes.ogg"},
          Case{fixture("tone.wav"), 0, "at least 1 ms per bucket"}}) {
        try {
            (void)ComputeWaveform(c.path, c.msPerBucket, cancel);
            ADD_FAILURE() << c.path << ": no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// A file that gives out early (cut short mid-stream): the outline ends where the music does.
TEST(WaveformTest, ADamagedFileGivesTheOutlineOfWhatDecodes) {
    const std::atomic<bool> cancel{false};
    const Waveform waveform = ComputeWaveform(fixture("cut-short.ogg"), 10, cancel);
    EXPECT_EQ(waveform.low, Reference(fixture("cut-short.ogg"), 10).low);
    EXPECT_GT(waveform.low.size(), 100U);
}

} // namespace
} // namespace zuvalo
