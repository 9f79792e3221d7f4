#include "sink/FrameIndexSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace zuvalo::bench;

namespace {

// Interleaved samples of `count` track frames from `first` on.
std::vector<std::int16_t> Track(std::int64_t first, std::int64_t count) {
    std::vector<std::int16_t> samples;
    for (std::int64_t frame = first; frame < first + count; ++frame) {
        const StereoSample s = EncodeFrameIndex(frame);
        samples.push_back(s.left);
        samples.push_back(s.right);
    }
    return samples;
}

std::vector<std::int16_t> Silence(std::size_t frames) {
    return std::vector<std::int16_t>(2 * frames, 0);
}

std::vector<std::int16_t> operator+(std::vector<std::int16_t> a,
                                    const std::vector<std::int16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Feeds the capture in blocks of `block` frames, as the sound server hands it over.
FrameRunReader Read(const std::vector<std::int16_t>& capture, std::size_t block) {
    FrameRunReader reader;
    const std::size_t frames = capture.size() / 2;
    for (std::size_t at = 0; at < frames; at += block) {
        reader.feed(capture.data() + 2 * at, std::min(block, frames - at));
    }
    reader.finish();
    return reader;
}

void ExpectSegments(const FrameRunReader& reader, const std::vector<Segment>& expected) {
    ASSERT_EQ(reader.segments().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reader.segments()[i].captureFrame, expected[i].captureFrame) << "segment " << i;
        EXPECT_EQ(reader.segments()[i].trackFrame, expected[i].trackFrame) << "segment " << i;
        EXPECT_EQ(reader.segments()[i].length, expected[i].length) << "segment " << i;
    }
}

} // namespace

TEST(FrameIndexSignal, EveryIndexComesBackFromItsSamples) {
    for (const std::int64_t frame :
         {0LL, 1LL, 0x7FFFLL, 0x8000LL, 0x8001LL, 1440000LL, (1LL << 30) - 1}) {
        const StereoSample s = EncodeFrameIndex(frame);
        EXPECT_GE(s.left, 0) << frame;
        EXPECT_GE(s.right, 0) << frame;
        EXPECT_EQ(DecodeFrameIndex(s.left, s.right), frame);
    }
    EXPECT_EQ(DecodeFrameIndex(-1, 3), -1);
    EXPECT_EQ(DecodeFrameIndex(3, -1), -1);
}

TEST(FrameIndexSignal, WavFileHoldsTheSignalAfterItsHeader) {
    const auto path = std::filesystem::temp_directory_path() / "zuvalo-frame-index-test.wav";
    ASSERT_TRUE(WriteFrameIndexWav(path.string(), 48000, 40000));
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 44u + 40000u * 4u);
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                          bytes[at + 3] << 24);
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), 36u + 160000u);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
    EXPECT_EQ(u32(40), 160000u);
    for (const std::size_t frame : {0u, 1u, 32767u, 32768u, 39999u}) {
        const std::size_t at = 44 + 4 * frame;
        const auto left = static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
        const auto right = static_cast<std::int16_t>(bytes[at + 2] | bytes[at + 3] << 8);
        EXPECT_EQ(DecodeFrameIndex(left, right), static_cast<std::int64_t>(frame));
    }
}

TEST(FrameRunReader, FindsTheTrackBetweenSilencesWhateverTheBlocks) {
    const auto capture = Silence(500) + Track(100, 70000) + Silence(300);
    for (const std::size_t block : {1u, 7u, 240u, 100000u}) {
        const FrameRunReader reader = Read(capture, block);
        ExpectSegments(reader, {{500, 100, 70000}});
        EXPECT_EQ(reader.strayFrames(), 0) << "block " << block;
        EXPECT_EQ(reader.capturedFrames(), 70800) << "block " << block;
    }
}

TEST(FrameRunReader, ShowsWhatTheChainChanged) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> capture;
        std::vector<Segment> segments;
        std::int64_t stray;
    };
    auto flipped = Track(0, 1000);
    flipped[2 * 400] ^= 4; // one bit of one sample
    auto quieter = Track(0, 1000);
    for (auto& sample : quieter) {
        sample = static_cast<std::int16_t>(sample * 9 / 10);
    }
    const std::vector<Case> cases = {
        {"a flipped bit", flipped, {{0, 0, 400}, {401, 401, 599}}, 1},
        {"a gain below one", quieter, {}, 998}, // all but the two frames that became silence
        {"a skip forward", Track(0, 100) + Track(5000, 100), {{0, 0, 100}, {100, 5000, 100}}, 0},
        {"an underrun",
         Track(0, 100) + Silence(50) + Track(100, 100),
         {{0, 0, 100}, {150, 100, 100}},
         0},
        {"a run too short to be the track", Silence(10) + Track(7, 20) + Silence(10), {}, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameRunReader reader = Read(c.capture, 64);
        ExpectSegments(reader, c.segments);
        EXPECT_EQ(reader.strayFrames(), c.stray);
    }
}

TEST(FrameRunReader, AHoleInTheCaptureBreaksTheRunAndCountsItsFrames) {
    FrameRunReader reader;
    const auto before = Track(0, 100);
    const auto after = Track(130, 100);
    reader.feed(before.data(), 100);
    reader.skip(30);
    reader.feed(after.data(), 100);
    reader.finish();
    ExpectSegments(reader, {{0, 0, 100}, {130, 130, 100}});
    EXPECT_EQ(reader.capturedFrames(), 230);
}

TEST(DeviceTimeline, TellsWhereTheDeviceStoodAtEachCaptureFrame) {
    // The track from frame 40 at capture frame 1000, an underrun of 200 frames, then a skip,
    // a dropout of 100 frames, and a stretch that goes back in the track after 100 more.
    const DeviceTimeline timeline(
        {{1000, 40, 500}, {1700, 540, 300}, {2000, 900, 100}, {2200, 1100, 100}, {2400, 600, 100}});
    const struct {
        double captureFrame;
        double trackFrame;
    } cases[] = {
        {0, 0},       {999.5, 0},   {1000, 40},  {1250.5, 290.5}, {1500, 540},  {1600, 540},
        {1700, 540},  {1850, 690},  {2000, 900}, {2099, 999},     {2100, 1000}, {2150, 1050},
        {2200, 1100}, {2350, 1200}, {2400, 600}, {5000, 700},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(timeline.trackFrameAt(c.captureFrame), c.trackFrame)
            << "at capture frame " << c.captureFrame;
    }
    EXPECT_TRUE(std::isnan(DeviceTimeline({}).trackFrameAt(10)));
}

TEST(SinkFrames, FollowTheClockThroughScatterAndDrift) {
    // The sink's clock read every 5 ms: 1000 frames ahead, drifting 1 frame a second, with every
    // seventh reading thrown 300 frames off (a late timing update).
    const double rate = 48000;
    std::vector<ClockPoint> clock;
    for (int i = 0; i <= 2000; ++i) {
        const double t = i * 0.005;
        const double off = i % 7 == 3 ? 300 : 0;
        clock.push_back({t, rate * t + 1000 + t + off});
    }
    const std::vector<double> times = {0, 0.0025, 2.5, 9.99, 10.2, 30};
    const auto frames = SinkFramesAt(clock, times, rate, 0.25);
    ASSERT_EQ(frames.size(), times.size());
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(frames[i], rate * times[i] + 1000 + times[i], 0.3) << "at " << times[i];
    }
    EXPECT_NEAR(frames[4], rate * 10.2 + 1009.975, 0.1); // from the last readings only
    EXPECT_TRUE(std::isnan(frames[5]));
}

TEST(ArrivalFrames, TheBlocksThatCameWithoutDelayLessTheRenderAhead) {
    // 240-frame blocks rendered every 5 ms, 2000 frames ahead of the clock; each arrives 0.2 ms
    // after it was rendered, every third one 3 ms late. The sink renders 240 frames ahead.
    const double rate = 48000;
    const auto arrival = [](int block) {
        const double late = block % 3 == 0 ? 0.003 : 0.0002;
        return ClockPoint{block * 0.005 + late, 2000.0 + 240.0 * block};
    };
    std::vector<ClockPoint> arrivals(400);
    std::generate(arrivals.begin(), arrivals.end(),
                  [&, block = 0]() mutable { return arrival(++block); });
    std::sort(arrivals.begin(), arrivals.end(),
              [](const ClockPoint& a, const ClockPoint& b) { return a.t < b.t; });
    const std::vector<double> times = {0.5, 1.0, 1.9, 2.5};
    const auto frames = ArrivalFramesAt(arrivals, times, rate, 0.1, 240);
    ASSERT_EQ(frames.size(), times.size());
    // The prompt blocks set it, 0.2 ms (9.6 frames) behind; the late ones do not pull it back.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(frames[i], rate * times[i] + 2000 - 240 - 9.6, 0.5) << "at " << times[i];
    }
    EXPECT_TRUE(std::isnan(frames[3])); // no arrival within 0.1 s
}

TEST(HeldBackFrames, AddedWhereTheyStoodAndLeftOutWhereTheyChanged) {
    // Reports every 20 ms: 60 frames held back until 1 s, then nothing but a flutter of 4.
    std::vector<ClockPoint> held;
    for (int i = 0; i <= 100; ++i) {
        const double t = i * 0.02;
        held.push_back({t, t < 1.0 ? 60.0 : (i % 2 == 0 ? 0.0 : 4.0)});
    }
    const std::vector<ClockPoint> readings = {
        {-0.5, 100}, // before any report: the first one's
        {0.5, 200},  // 60 held back
        {0.99, 300}, // between the last 60 and the first 0: unknown
        {1.5, 400},  // within the flutter
        {3.0, 500},  // after the last report
    };
    const auto corrected = WithHeldBack(readings, held, 10);
    ASSERT_EQ(corrected.size(), 4U);
    EXPECT_DOUBLE_EQ(corrected[0].frame, 160);
    EXPECT_DOUBLE_EQ(corrected[1].frame, 260);
    EXPECT_DOUBLE_EQ(corrected[2].t, 1.5);
    EXPECT_NEAR(corrected[2].frame, 400, 4);
    EXPECT_DOUBLE_EQ(corrected[3].frame, 500);

    const auto unreported = WithHeldBack(readings, {}, 10);
    ASSERT_EQ(unreported.size(), readings.size());
    EXPECT_DOUBLE_EQ(unreported[2].frame, 300);
}
