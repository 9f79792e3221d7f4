#include "media/DecodeAhead.h"
#include "media/FrameRing.h"

#include "fakes/RampDecoders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <numeric>
#include <vector>

namespace zuvalo {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 8000;

// Frames go round the ring's end and come out whole and in order, whatever the piece sizes.
TEST(FrameRingTest, KeepsFramesInOrderAcrossItsEnd) {
    FrameRing ring(10);
    std::vector<float> all(2 * 100);
    std::iota(all.begin(), all.end(), 0.0F);
    std::size_t written = 0;
    std::vector<float> out;
    for (const std::size_t piece : {3U, 7U, 4U, 9U, 1U, 10U, 6U, 8U, 5U, 2U, 10U}) {
        const std::size_t n = std::min(piece, ring.writable());
        ring.write(all.data() + 2 * written, n);
        written += n;
        std::vector<float> taken(2 * 6, -1.0F);
        const std::size_t got = ring.read(taken.data(), 6);
        out.insert(out.end(), taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(2 * got));
        EXPECT_LE(ring.readable(), ring.capacity());
    }
    std::vector<float> rest(2 * ring.capacity());
    const std::size_t got = ring.read(rest.data(), ring.capacity());
    out.insert(out.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(2 * got));
    ASSERT_EQ(out.size(), 2 * written);
    EXPECT_TRUE(std::equal(out.begin(), out.end(), all.begin()));
    EXPECT_EQ(ring.readable(), 0U);
}

// Takes every frame there is until the track's end.
std::vector<float> TakeAll(DecodeAhead& ahead) {
    std::vector<float> left;
    std::vector<float> block(2 * 500);
    for (;;) {
        EXPECT_TRUE(ahead.waitFull(5s));
        const std::size_t got = ahead.take(block.data(), 500);
        if (got == 0) {
            return left;
        }
        for (std::size_t i = 0; i < got; ++i) {
            EXPECT_EQ(block[2 * i], block[2 * i + 1]) << "mono goes to both channels";
            left.push_back(block[2 * i]);
        }
    }
}

TEST(DecodeAheadTest, YieldsTheTrackFromTheRestartFrameToItsEnd) {
    fakes::RampDecoder decoder(kRate, 5000);
    DecodeAhead ahead(decoder, 5000, 1500);
    ASSERT_TRUE(ahead.waitFull(5s));
    std::vector<float> block(2 * 10);
    ASSERT_EQ(ahead.take(block.data(), 10), 10U) << "decoding from the start begins at once";
    EXPECT_EQ(block[0], 0.0F);
    EXPECT_EQ(block[18], 9.0F);

    ASSERT_TRUE(ahead.restart(1234, 100, 5s));
    const std::vector<float> frames = TakeAll(ahead);
    ASSERT_EQ(frames.size(), 5000U - 1234U);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i], static_cast<float>(1234 + i)) << "frame " << i;
    }
}

// A restart whose seek is slow: play starts anyway once the wait is over, and until the seek
// is done the reader gets nothing rather than the frames of the earlier start.
TEST(DecodeAheadTest, UntilASlowRestartIsDoneNothingOfTheEarlierStartIsTaken) {
    fakes::StallingRampDecoder decoder(kRate, 20000, -1);
    DecodeAhead ahead(decoder, 20000, 4000);
    ASSERT_TRUE(ahead.restart(0, 1000, 5s));
    ASSERT_TRUE(ahead.waitFull(5s));

    decoder.holdSeeks();
    EXPECT_FALSE(ahead.restart(9000, 1000, 50ms));
    std::vector<float> block(2 * 100);
    EXPECT_EQ(ahead.take(block.data(), 100), 0U);

    decoder.release();
    ASSERT_TRUE(ahead.waitFull(5s));
    ASSERT_EQ(ahead.take(block.data(), 100), 100U);
    EXPECT_EQ(block[0], 9000.0F);
}

// A seek that fails, or a decoder that gives out early (a damaged file): silence up to the
// track's length, so the track plays out its time.
TEST(DecodeAheadTest, WhatTheDecoderCannotGiveIsSilenceUpToTheLength) {
    fakes::StallingRampDecoder failing(kRate, 3000, -1);
    failing.failSeeks();
    DecodeAhead afterFailedSeek(failing, 3000, 1000);
    ASSERT_TRUE(afterFailedSeek.restart(1000, 100, 5s));
    EXPECT_EQ(TakeAll(afterFailedSeek), std::vector<float>(2000, 0.0F));

    fakes::RampDecoder shortOne(kRate, 1500); // says it is 3000 frames long
    DecodeAhead damaged(shortOne, 3000, 1000);
    ASSERT_TRUE(damaged.restart(0, 100, 5s));
    const std::vector<float> frames = TakeAll(damaged);
    ASSERT_EQ(frames.size(), 3000U);
    EXPECT_EQ(frames[1499], 1499.0F);
    EXPECT_EQ(std::vector<float>(frames.begin() + 1500, frames.end()),
              std::vector<float>(1500, 0.0F));
}

} // namespace
} // namespace zuvalo
