#include "media/AudioPlayer.h"

#include "base/Error.h"
#include "fakes/HandDrivenOutput.h"
#include "fakes/RampDecoders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

namespace zuvalo {
namespace {

using fakes::FakeClock;
using fakes::FakeOutput;
using fakes::kPeriod;
using fakes::kRate;

class AudioPlayerTest : public ::testing::Test {
protected:
    AudioPlayerTest() {
        auto output = std::make_unique<FakeOutput>(clock);
        device = output.get();
        player = std::make_unique<AudioPlayer>(
            std::move(output), clock, [this](const std::string& name) {
                ++decodersOpened;
                if (name == "bad.wav") {
                    throw Error("\"bad.wav\" is not a valid WAV file");
                }
                if (makeDecoder) {
                    return makeDecoder();
                }
                return std::unique_ptr<Decoder>(
                    std::make_unique<fakes::RampDecoder>(kRate, lengthFrames));
            });
        device->beforeRender = [this] {
            ASSERT_TRUE(player->waitForDecoding());
        };
    }

    void openSong(const std::string& name = "song.wav") {
        player->setFileName(name);
        player->open();
    }

    // The first frame value in the period rendered last.
    float lastFrame() const { return device->lastBlock.at(0); }

    FakeClock clock;
    FakeOutput* device = nullptr;
    std::unique_ptr<AudioPlayer> player;
    std::int64_t lengthFrames = 2 * kRate; // 2000 ms
    int decodersOpened = 0;
    std::function<std::unique_ptr<Decoder>()> makeDecoder; // a ramp when not set
};

void expectNoDeviceOpen(const std::function<void()>& call) {
    try {
        call();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No MCI device open");
    }
}

TEST_F(AudioPlayerTest, WithNoFileOpenOnlyPositionAndCloseSucceed) {
    EXPECT_FALSE(player->isOpen());
    EXPECT_EQ(player->position(), 0);
    expectNoDeviceOpen([&] { player->play(); });
    expectNoDeviceOpen([&] { player->stop(); });
    expectNoDeviceOpen([&] { (void)player->length(); });
    player->close();
    EXPECT_FALSE(player->isOpen());
}

TEST_F(AudioPlayerTest, OpenReturnsPositionedAtTheStartWithTheLength) {
    openSong();
    EXPECT_TRUE(player->isOpen());
    EXPECT_EQ(player->fileName(), "song.wav");
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(player->length(), 2000);
    EXPECT_FALSE(device->running);
}

TEST_F(AudioPlayerTest, PlayMovesWithTheDeviceAndStopKeepsThePosition) {
    openSong();
    player->play();
    EXPECT_TRUE(device->running);
    const double elapsed = device->pump(1.0);
    // What was queued last has not been heard yet.
    const double queuedMs = 1000.0 * kPeriod / kRate;
    EXPECT_NEAR(player->position(), elapsed * 1000 - queuedMs, 1);

    player->stop();
    EXPECT_FALSE(device->running);
    const std::int32_t stoppedAt = player->position();
    device->pump(0.5);
    EXPECT_EQ(player->position(), stoppedAt);

    // Playing again continues from where it stopped, frame for frame.
    player->play();
    device->pump(0.001);
    EXPECT_NEAR(lastFrame(), stoppedAt * kRate / 1000.0, kRate / 1000.0);
    EXPECT_EQ(device->lastBlock[0], device->lastBlock[1]) << "mono goes to both channels";
}

TEST_F(AudioPlayerTest, AtTheEndThePositionEqualsTheLengthAndPlayRewinds) {
    lengthFrames = kRate / 2; // 500 ms
    openSong();
    player->play();
    device->pump(1.0);
    EXPECT_EQ(player->position(), 500);
    EXPECT_EQ(player->position(), player->length());
    EXPECT_EQ(device->lastBlock, std::vector<float>(2 * kPeriod, 0.0F)) << "silence after the end";
    device->pump(0.5);
    EXPECT_EQ(player->position(), 500);

    player->play();
    EXPECT_EQ(player->position(), 0);
    device->pump(0.001);
    EXPECT_EQ(lastFrame(), 0.0F);
    device->pump(0.3);
    EXPECT_GT(player->position(), 250);
}

TEST_F(AudioPlayerTest, PlayAfterStopAtTheEndRewinds) {
    lengthFrames = kRate / 10;
    openSong();
    player->play();
    device->pump(0.5);
    player->stop();
    EXPECT_EQ(player->position(), 100);
    player->play();
    EXPECT_EQ(player->position(), 0);
}

TEST_F(AudioPlayerTest, PlayWhilePlayingGoesOn) {
    openSong();
    player->play();
    device->pump(0.5);
    const std::int32_t before = player->position();
    player->play();
    EXPECT_GE(player->position(), before);
    EXPECT_TRUE(device->running);
}

TEST_F(AudioPlayerTest, CloseStopsAndReleases) {
    openSong();
    player->play();
    device->pump(0.2);
    player->close();
    EXPECT_FALSE(player->isOpen());
    EXPECT_FALSE(device->isOpen);
    EXPECT_EQ(player->position(), 0);
    expectNoDeviceOpen([&] { player->play(); });
}

TEST_F(AudioPlayerTest, OpenClosesTheOpenFileFirst) {
    openSong();
    player->play();
    device->pump(0.3);
    openSong("other.wav");
    EXPECT_EQ(device->opens, 2);
    EXPECT_FALSE(device->running);
    EXPECT_EQ(player->position(), 0);
}

TEST_F(AudioPlayerTest, AFailedOpenLeavesNothingOpen) {
    openSong();
    player->setFileName("bad.wav");
    EXPECT_THROW(player->open(), Error);
    EXPECT_FALSE(player->isOpen());
    EXPECT_FALSE(device->isOpen);
    expectNoDeviceOpen([&] { player->play(); });
}

TEST_F(AudioPlayerTest, NoSoundOutputIsAClearError) {
    device->failOpen = true;
    player->setFileName("song.wav");
    try {
        player->open();
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot play \"song.wav\": no audio output can be opened (no sound card)");
    }
    EXPECT_FALSE(player->isOpen());
    expectNoDeviceOpen([&] { player->stop(); });
}

// The decoding falls behind the device (a read held up): the output plays silence instead of
// waiting, the position stays where the music stopped, and the music goes on from the frame
// it stopped at once the decoder catches up.
TEST_F(AudioPlayerTest, WhenTheDecodingFallsBehindThePositionWaitsForTheMusic) {
    constexpr std::int64_t kStall = kRate / 4;
    fakes::StallingRampDecoder* decoder = nullptr;
    makeDecoder = [&] {
        auto stalling = std::make_unique<fakes::StallingRampDecoder>(kRate, lengthFrames, kStall);
        decoder = stalling.get();
        return stalling;
    };
    openSong();
    player->play();
    decoder->waitUntilStalled();
    device->beforeRender = nullptr; // the device runs on without the decoding
    device->pump(0.6);

    // The ring stops at the first piece the decoder gave out on: kStall rounded up to 1024.
    const std::int64_t decoded = (kStall + 1023) / 1024 * 1024;
    const double decodedMs = 1000.0 * static_cast<double>(decoded) / kRate;
    EXPECT_EQ(device->lastBlock, std::vector<float>(2 * kPeriod, 0.0F)) << "silence meanwhile";
    EXPECT_GT(player->underruns(), 0U);
    const std::int32_t held = player->position();
    EXPECT_GE(held, decodedMs - 10);
    EXPECT_LE(held, decodedMs + 100) << "no further than the clock's lag behind a stall";
    device->pump(0.3);
    EXPECT_EQ(player->position(), held) << "the position waits while nothing is heard";

    decoder->release();
    ASSERT_TRUE(player->waitForDecoding());
    device->pump(0.001);
    EXPECT_EQ(lastFrame(), static_cast<float>(decoded)) << "not a frame lost or repeated";
    const std::uint64_t underruns = player->underruns();
    device->beforeRender = [this] {
        ASSERT_TRUE(player->waitForDecoding());
    };
    device->pump(1.0);
    EXPECT_EQ(player->underruns(), underruns);
    const double queuedMs = 1000.0 * kPeriod / kRate;
    EXPECT_NEAR(player->position(), decodedMs + 1000 - queuedMs, 15);
}

} // namespace
} // namespace zuvalo
