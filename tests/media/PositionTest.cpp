// The position the player reports, against the frames of the track actually played: whole
// milliseconds, never ahead of the music, and not thrown off by an underrun's silence.
#include "media/AudioPlayer.h"

#include "fakes/HandPlayedOutput.h"
#include "fakes/RampDecoders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zuvalo {
namespace {

using fakes::HandClock;
using fakes::HandPlayedOutput;

constexpr int kRate = 44100;

struct Rig {
    Rig(int periodFrames, std::function<std::unique_ptr<Decoder>()> makeDecoder,
        int queuedFrames = 0) {
        auto owned = std::make_unique<HandPlayedOutput>(clock, periodFrames, queuedFrames);
        output = owned.get();
        player = std::make_unique<AudioPlayer>(
            std::move(owned), clock,
            [make = std::move(makeDecoder)](const std::string&) { return make(); });
        player->setFileName("song.wav");
        player->open();
    }
    // Plays `periods` periods, each once the decoding has caught up.
    void play(int periods) {
        for (int i = 0; i < periods; ++i) {
            ASSERT_TRUE(player->waitForDecoding());
            output->playPeriod();
        }
    }

    HandClock clock;
    HandPlayedOutput* output = nullptr;
    std::unique_ptr<AudioPlayer> player;
};

// A track of 500.68 ms is 500 ms long and ends at 500: the position is floored, never rounded
// up to a millisecond not yet heard.
TEST(Position, IsFlooredToWholeMilliseconds) {
    constexpr std::int64_t kLength = kRate / 2 + 30;
    Rig rig(256, [] { return std::make_unique<fakes::RampDecoder>(kRate, std::int64_t{kLength}); });
    EXPECT_EQ(rig.player->length(), 500);
    rig.player->play();
    rig.play(kLength / 256 + 4);
    EXPECT_EQ(rig.player->position(), 500);
}

// The decoding falls behind in the middle of a period, at the start of play: the silence the
// output plays starts after the music that period took. While the music waits, the position
// stays within the clock's reach (its 100 ms of extrapolation) past the music heard; counting
// the period's music as silence misleads the clock beyond that.
TEST(Position, WhileTheMusicWaitsStaysWithinReachOfWhatWasHeard) {
    constexpr int kPeriod = 3000;
    constexpr int kQueued = 2000; // the device reports mid-period
    fakes::StallingRampDecoder* decoder = nullptr;
    Rig rig(
        kPeriod,
        [&] {
            auto stalling = std::make_unique<fakes::StallingRampDecoder>(kRate, 4 * kRate, 1);
            decoder = stalling.get();
            return stalling;
        },
        kQueued);
    rig.player->play();
    decoder->waitUntilStalled();
    constexpr double kDecoded = 1024; // the first piece the decoding gave
    for (int i = 0; i < 20; ++i) {
        rig.output->playPeriod();
    }
    EXPECT_GT(rig.player->underruns(), 0U);
    const double held = rig.player->positionFrames();
    EXPECT_GE(held, kDecoded);
    EXPECT_LE(held, kDecoded + 0.1 * kRate);

    decoder->release();
    rig.play(2 * kRate / kPeriod);
    EXPECT_GT(rig.player->positionFrames(), held) << "the music goes on";
}

} // namespace
} // namespace zuvalo
