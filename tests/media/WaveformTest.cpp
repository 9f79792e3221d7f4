#include "media/Waveform.h"

#include "base/Error.h"
#include "fakes/TempFiles.h"
#include "media/Decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zuvalo {
namespace {

using fakes::Fixture;

// The outline worked out apart: every frame decoded, mixed down, and put in the bucket its
// position in whole ms (rounded down) falls in.
Waveform Reference(const std::string& path, std::int32_t msPerBucket) {
    const auto decoder = OpenDecoder(path);
    const auto channels = static_cast<std::size_t>(decoder->channels());
    Waveform waveform;
    waveform.msPerBucket = msPerBucket;
    std::vector<float> block(1024 * channels);
    std::vector<float> all;
    for (std::size_t got = 0; (got = decoder->read(block.data(), 1024)) > 0;) {
        all.insert(all.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(got * channels));
    }
    for (std::int64_t f = 0; static_cast<std::size_t>(f) < all.size() / channels; ++f) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c) {
            sum += all[static_cast<std::size_t>(f) * channels + c];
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
        const Waveform waveform = ComputeWaveform(Fixture(c.file), c.msPerBucket, cancel);
        const Waveform expected = Reference(Fixture(c.file), c.msPerBucket);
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

// A 16-bit mono WAV file of `samples` at `rate`.
std::vector<std::uint8_t> MonoWav(int rate, const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i) & 0xFF));
        }
    };
    const auto dataBytes = static_cast<std::uint32_t>(2 * samples.size());
    for (const char c : std::string("RIFF")) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    put(36 + dataBytes, 4);
    for (const char c : std::string("WAVEfmt ")) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    put(16, 4);
    put(1, 2); // PCM
    put(1, 2); // mono
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * 2, 4);
    put(2, 2);
    put(16, 2);
    for (const char c : std::string("data")) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    put(dataBytes, 4);
    for (const std::int16_t sample : samples) {
        put(static_cast<std::uint16_t>(sample), 2);
    }
    return bytes;
}

// A long track is outlined in parts side by side: the parts join without a bucket lost, doubled
// or moved, here at a rate whose ms boundaries fall between frames.
TEST(WaveformTest, ALongTrackOutlinedInPartsJoinsSeamlessly) {
    constexpr int kRate = 11025;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(31 * kRate));
    std::uint32_t state = 12345;
    for (auto& sample : samples) {
        state = state * 1664525U + 1013904223U;
        sample = static_cast<std::int16_t>(state >> 16);
    }
    const fakes::TempFiles files;
    const std::string path = files.write("long.wav", MonoWav(kRate, samples));
    const std::atomic<bool> cancel{false};
    for (const std::int32_t msPerBucket : {1, 3, 10}) {
        const Waveform waveform = ComputeWaveform(path, msPerBucket, cancel);
        const Waveform expected = Reference(path, msPerBucket);
        EXPECT_EQ(waveform.low, expected.low) << msPerBucket << " ms";
        EXPECT_EQ(waveform.high, expected.high) << msPerBucket << " ms";
    }
}

TEST(WaveformTest, ACancelledRunReturnsWhatItHas) {
    const std::atomic<bool> cancel{true};
    const Waveform waveform = ComputeWaveform(Fixture("ten-seconds.wav"), 10, cancel);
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
    const fakes::TempFiles files;
    const std::string missing = Fixture("no-such-song.wav");
    const std::string notMusic = files.write("notes.ogg", {'L', ' ', '1', '5', '2', '0'});
    for (const Case& c :
         {Case{missing, 10, "Cannot find the music file"}, Case{notMusic, 10, "notes.ogg"},
          Case{Fixture("tone.wav"), 0, "at least 1 ms per bucket"}}) {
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
    const Waveform waveform = ComputeWaveform(Fixture("cut-short.ogg"), 10, cancel);
    EXPECT_EQ(waveform.low, Reference(Fixture("cut-short.ogg"), 10).low);
    EXPECT_GT(waveform.low.size(), 100U);
}

} // namespace
} // namespace zuvalo
