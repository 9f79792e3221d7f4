/*
 * Runs an AudioPlayer on a fake output and a fake clock, and checks its position, its state and
 * the samples it hands over. Pumping the device moves time on and renders periods, so no sound
 * card is needed. The decoder gives a ramp whose sample value is the frame number, so a rendered
 * block tells which part of the music it came from. Before each render the fixture waits for the
 * decoding, except in the test where the decoder is made to stall.
 */
#include "media/AudioPlayer.h"

#include "base/Error.h"
#include "fakes/FakeOutput.h"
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
        auto output = std::make_unique<FakeOutput>(m_clock);
        // The raw pointer is taken before ownership moves to the player, and is valid only as long
        // as the player keeps its output.
        m_device = output.get();
        m_player = std::make_unique<AudioPlayer>(
            std::move(output), m_clock, [this](const std::string& name) {
                ++m_decodersOpened;
                if (name == "bad.wav") {
                    throw Error("\"bad.wav\" is not a valid WAV file");
                }
                // Both m_makeDecoder and m_lengthFrames are read when a file is opened, so a test
                // can set them after construction but must do so before openSong.
                if (m_makeDecoder) {
                    return m_makeDecoder();
                }
                return std::unique_ptr<Decoder>(
                    std::make_unique<fakes::RampDecoder>(kRate, m_lengthFrames));
            });
        m_device->beforeRender = [this] {
            // Without this wait the decoding could lose the race against the pumped device and
            // leave silence in the block. A failed ASSERT leaves only this lambda, not the test.
            ASSERT_TRUE(m_player->waitForDecoding());
        };
    }

    void openSong(const std::string& name = "song.wav") {
        m_player->setFileName(name);
        m_player->open();
    }

    // The first frame value in the period rendered last.
    float lastFrame() const { return m_device->lastBlock.at(0); }

    // Declared ahead of the player, so it is destroyed after the player and the output that were
    // given it.
    FakeClock m_clock;
    FakeOutput* m_device = nullptr;
    std::unique_ptr<AudioPlayer> m_player;
    std::int64_t m_lengthFrames = 2 * kRate; // 2000 ms
    int m_decodersOpened = 0;
    std::function<std::unique_ptr<Decoder>()> m_makeDecoder; // a ramp when not set
};

void ExpectNoDeviceOpen(const std::function<void()>& call) {
    try {
        call();
        // FAIL records the failure and returns from this helper, so the test itself goes on. An
        // exception of another type is not caught here and fails the test.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "No MCI device open");
    }
}

TEST_F(AudioPlayerTest, WithNoFileOpenOnlyPositionAndCloseSucceed) {
    EXPECT_FALSE(m_player->isOpen());
    EXPECT_EQ(m_player->position(), 0);
    ExpectNoDeviceOpen([&] { m_player->play(); });
    ExpectNoDeviceOpen([&] { m_player->stop(); });
    ExpectNoDeviceOpen([&] { (void)m_player->length(); });
    m_player->close();
    EXPECT_FALSE(m_player->isOpen());
}

TEST_F(AudioPlayerTest, OpenReturnsPositionedAtTheStartWithTheLength) {
    openSong();
    EXPECT_TRUE(m_player->isOpen());
    EXPECT_EQ(m_player->fileName(), "song.wav");
    EXPECT_EQ(m_player->position(), 0);
    EXPECT_EQ(m_player->length(), 2000);
    EXPECT_FALSE(m_device->running);
}

TEST_F(AudioPlayerTest, PlayMovesWithTheDeviceAndStopKeepsThePosition) {
    openSong();
    m_player->play();
    EXPECT_TRUE(m_device->running);
    const double elapsed = m_device->pump(1.0);
    // What was queued last has not been heard yet.
    const double queuedMs = 1000.0 * kPeriod / kRate;
    // The expected position uses the time pump returns, less the one period that was handed over
    // but not yet heard.
    EXPECT_NEAR(m_player->position(), elapsed * 1000 - queuedMs, 1);

    m_player->stop();
    EXPECT_FALSE(m_device->running);
    const std::int32_t stoppedAt = m_player->position();
    m_device->pump(0.5);
    EXPECT_EQ(m_player->position(), stoppedAt);

    // Playing again continues from where it stopped, frame for frame.
    m_player->play();
    m_device->pump(0.001);
    // The position is in whole milliseconds, so the frame is known only to within one
    // millisecond's worth of frames, which is the tolerance.
    EXPECT_NEAR(lastFrame(), stoppedAt * kRate / 1000.0, kRate / 1000.0);
    EXPECT_EQ(m_device->lastBlock[0], m_device->lastBlock[1]) << "mono goes to both channels";
}

TEST_F(AudioPlayerTest, AtTheEndThePositionEqualsTheLengthAndPlayRewinds) {
    m_lengthFrames = kRate / 2; // 500 ms
    openSong();
    m_player->play();
    m_device->pump(1.0);
    // At the end the position is exactly the length, with no queued period taken off, and it stays
    // there however long the device runs on.
    EXPECT_EQ(m_player->position(), 500);
    EXPECT_EQ(m_player->position(), m_player->length());
    EXPECT_EQ(m_device->lastBlock, std::vector<float>(2 * kPeriod, 0.0F))
        << "silence after the end";
    m_device->pump(0.5);
    EXPECT_EQ(m_player->position(), 500);

    m_player->play();
    EXPECT_EQ(m_player->position(), 0);
    m_device->pump(0.001);
    EXPECT_EQ(lastFrame(), 0.0F);
    m_device->pump(0.3);
    // Frame 0 of the ramp has the same value as silence, so it is the moving position that shows
    // the music plays again. The bound of 250 after 300 ms leaves room for what is still queued.
    EXPECT_GT(m_player->position(), 250);
}

TEST_F(AudioPlayerTest, PlayAfterStopAtTheEndRewinds) {
    m_lengthFrames = kRate / 10;
    openSong();
    m_player->play();
    m_device->pump(0.5);
    m_player->stop();
    // Stopping after the end keeps the position at the length, 100 ms here, and the next play
    // still rewinds from there.
    EXPECT_EQ(m_player->position(), 100);
    m_player->play();
    EXPECT_EQ(m_player->position(), 0);
}

TEST_F(AudioPlayerTest, PlayWhilePlayingGoesOn) {
    openSong();
    m_player->play();
    m_device->pump(0.5);
    const std::int32_t before = m_player->position();
    m_player->play();
    // A play that rewound would put the position back at 0 and fail here.
    EXPECT_GE(m_player->position(), before);
    EXPECT_TRUE(m_device->running);
}

TEST_F(AudioPlayerTest, CloseStopsAndReleases) {
    openSong();
    m_player->play();
    m_device->pump(0.2);
    m_player->close();
    EXPECT_FALSE(m_player->isOpen());
    EXPECT_FALSE(m_device->isOpen);
    EXPECT_EQ(m_player->position(), 0);
    ExpectNoDeviceOpen([&] { m_player->play(); });
}

TEST_F(AudioPlayerTest, OpenClosesTheOpenFileFirst) {
    openSong();
    m_player->play();
    m_device->pump(0.3);
    openSong("other.wav");
    EXPECT_EQ(m_device->opens, 2);
    EXPECT_FALSE(m_device->running);
    EXPECT_EQ(m_player->position(), 0);
}

TEST_F(AudioPlayerTest, AFailedOpenLeavesNothingOpen) {
    openSong();
    m_player->setFileName("bad.wav");
    // The decoder factory throws for this name. The song opened before is gone as well, because
    // open closes the old file before it tries the new one.
    EXPECT_THROW(m_player->open(), Error);
    EXPECT_FALSE(m_player->isOpen());
    EXPECT_FALSE(m_device->isOpen);
    ExpectNoDeviceOpen([&] { m_player->play(); });
}

TEST_F(AudioPlayerTest, NoSoundOutputIsAClearError) {
    // Only the output refuses; the decoder for this name opens normally, so the error comes from
    // the device side and must still name the file.
    m_device->failOpen = true;
    m_player->setFileName("song.wav");
    try {
        m_player->open();
        FAIL() << "opened";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(),
                     "Cannot play \"song.wav\": no audio output can be opened (no sound card)");
    }
    EXPECT_FALSE(m_player->isOpen());
    ExpectNoDeviceOpen([&] { m_player->stop(); });
}

// The decoding falls behind the device (a read held up): the output plays silence instead of
// waiting, the position stays where the music stopped, and the music goes on from the frame
// it stopped at once the decoder catches up.
TEST_F(AudioPlayerTest, WhenTheDecodingFallsBehindThePositionWaitsForTheMusic) {
    constexpr std::int64_t kStall = kRate / 4;
    fakes::StallingRampDecoder* decoder = nullptr;
    m_makeDecoder = [&] {
        auto stalling = std::make_unique<fakes::StallingRampDecoder>(kRate, m_lengthFrames, kStall);
        // The pointer is kept so the test can steer the decoder while the player owns it. It must
        // not be used once the player has let the decoder go.
        decoder = stalling.get();
        return stalling;
    };
    openSong();
    m_player->play();
    // Waiting for the stall before pumping fixes how much music is decoded, on which the numbers
    // below depend.
    decoder->waitUntilStalled();
    m_device->beforeRender = nullptr; // the device runs on without the decoding
    m_device->pump(0.6);

    // The ring stops at the first piece the decoder gave out on: kStall rounded up to 1024.
    const std::int64_t decoded = (kStall + 1023) / 1024 * 1024;
    // At 48000 frames a second, for example, kStall is 12000, decoded is 12288 and this is 256 ms.
    const double decodedMs = 1000.0 * static_cast<double>(decoded) / kRate;
    EXPECT_EQ(m_device->lastBlock, std::vector<float>(2 * kPeriod, 0.0F)) << "silence meanwhile";
    EXPECT_GT(m_player->underruns(), 0U);
    const std::int32_t held = m_player->position();
    EXPECT_GE(held, decodedMs - 10);
    EXPECT_LE(held, decodedMs + 100) << "no further than the clock's lag behind a stall";
    m_device->pump(0.3);
    // Equality is exact: another 300 ms of device time must not add even one millisecond.
    EXPECT_EQ(m_player->position(), held) << "the position waits while nothing is heard";

    decoder->release();
    ASSERT_TRUE(m_player->waitForDecoding());
    m_device->pump(0.001);
    // Frames 0 to decoded - 1 were played before the gap, so the first one after it must carry the
    // value decoded.
    EXPECT_EQ(lastFrame(), static_cast<float>(decoded)) << "not a frame lost or repeated";
    const std::uint64_t underruns = m_player->underruns();
    // With the wait back in place each render finds its data, so the underrun count must stay as
    // it was just read.
    m_device->beforeRender = [this] {
        ASSERT_TRUE(m_player->waitForDecoding());
    };
    m_device->pump(1.0);
    EXPECT_EQ(m_player->underruns(), underruns);
    const double queuedMs = 1000.0 * kPeriod / kRate;
    // Only music counts: the part decoded before the stall and the second just pumped, less the
    // queued period. The silent time in between is not in the sum.
    EXPECT_NEAR(m_player->position(), decodedMs + 1000 - queuedMs, 15);
}

} // namespace
} // namespace zuvalo
