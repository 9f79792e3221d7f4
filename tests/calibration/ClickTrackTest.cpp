/*
 * Checks the click track both as samples in memory and as a wave file on disk. The rendered
 * samples are scanned from click to click for exact onsets, loudness and silence in between. The
 * file is read back through libsndfile to compare its format, channels, first onset and length
 * with the rendered track. Both paths share one scan for the first sample that is not zero, so
 * they depend on the gaps being exactly silent.
 */
#include "calibration/ClickTrack.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace zuvalo::calibration {
namespace {

// Gives 48 whole frames per millisecond, so click onsets can be compared exactly: 1500 ms is frame
// 72000.
constexpr int kRate = 48000;

// The first frame after `from` that is not silent, or -1.
long FirstSound(const std::vector<float>& samples, std::size_t from) {
    for (std::size_t i = from; i < samples.size(); ++i) {
        if (samples[i] != 0.0F) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

// Largest magnitude in the range, so negative swings count too. The caller must keep the range
// inside the samples, as nothing is checked here.
float Peak(const std::vector<float>& samples, long from, long frames) {
    float peak = 0;
    for (long i = from; i < from + frames; ++i) {
        peak = std::max(peak, std::abs(samples[static_cast<std::size_t>(i)]));
    }
    return peak;
}

TEST(ClickTrack, EachClickStartsAtItsOwnFrameAndEveryFourthIsLouder) {
    const std::vector<float> track = RenderClickTrack(kRate);
    ASSERT_EQ(track.size(), static_cast<std::size_t>(kClickTrackMs) * kRate / 1000);
    std::size_t from = 0;
    const long oneMs = kRate / 1000;
    for (int i = 0; i < kClicks; ++i) {
        const long onset = FirstSound(track, from);
        // An assertion that stops the test, because an onset of -1 would make the peak below read
        // before the first sample.
        ASSERT_EQ(onset, static_cast<long>(ClickTimeMs(i)) * oneMs) << "click " << i;
        const float peak = Peak(track, onset, 10 * oneMs);
        // The two ranges do not overlap: an accented click peaks between 0.8 and 1.0, a plain one
        // between 0.4 and 0.6.
        EXPECT_GT(peak, IsAccented(i) ? 0.8F : 0.4F) << "click " << i;
        EXPECT_LT(peak, IsAccented(i) ? 1.0F : 0.6F) << "click " << i;
        // Silent again well before the next click.
        EXPECT_EQ(FirstSound(track, static_cast<std::size_t>(onset + 10 * oneMs)),
                  i + 1 < kClicks ? static_cast<long>(ClickTimeMs(i + 1)) * oneMs : -1);
        // Resume after the 10 ms allowed for this click, or the scan would find the same click
        // again.
        from = static_cast<std::size_t>(onset + 10 * oneMs);
    }
    EXPECT_EQ(ClickTimeMs(0), 1000);
    EXPECT_EQ(ClickTimeMs(kClicks - 1), 20500);
}

TEST(ClickTrack, IsWrittenAsAWaveFileThatReadsBackTheSame) {
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zuvalo-clicks-" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    WriteClickTrack(path);
    // libsndfile needs the format field to be zero when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(info.samplerate, kClickTrackRate);
    EXPECT_EQ(info.channels, 2);
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    // sf_readf_float counts frames, not samples, so the buffer holds two floats for each.
    EXPECT_EQ(sf_readf_float(file, frames.data(), info.frames), info.frames);
    sf_close(file);
    std::remove(path.c_str());
    std::vector<float> left(frames.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = frames[2 * i];
        EXPECT_EQ(frames[2 * i], frames[2 * i + 1]);
    }
    EXPECT_EQ(FirstSound(left, 0), static_cast<long>(kFirstClickMs) * kClickTrackRate / 1000);
    EXPECT_EQ(left.size(), RenderClickTrack(kClickTrackRate).size());
}

TEST(ClickTrack, AnUnwritablePlaceIsAnError) {
    EXPECT_THROW(WriteClickTrack("/nonexistent-folder/clicks.wav"), Error);
}

} // namespace
} // namespace zuvalo::calibration
