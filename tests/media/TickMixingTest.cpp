// Assist ticks mixed by the player: at exactly the frames asked for, without a sound card.
#include "media/AudioPlayer.h"
#include "media/TickMixer.h"

#include "base/Error.h"
#include "fakes/FakeOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zuvalo {
namespace {

using fakes::FakeClock;
using fakes::FakeOutput;
using fakes::kRate;

// What a listener should hear of the ticks at output frame `output` of a play mapped by `map`,
// worked out apart from the mixer: the latest distinct tick starting at or before the frame
// sounds, if its song frame is not before the play's start and its click has not ended. A tick
// starts at the first output frame whose song frame reaches the tick's.
float ExpectedTick(std::int64_t output, const std::vector<std::int32_t>& timesMs,
                   const SongFrameMap& map, const std::vector<float>& click, int rate) {
    std::int64_t latest = 0;
    bool any = false;
    for (const std::int32_t ms : timesMs) {
        const auto song = static_cast<std::int64_t>(std::ceil(ms * (rate / 1000.0)));
        const auto start = static_cast<std::int64_t>(std::ceil(
            static_cast<double>((song - map.start) * map.den) / static_cast<double>(map.num)));
        if (start <= output && (!any || start > latest)) {
            latest = start;
            any = true;
        }
    }
    if (!any || latest < 0 || output - latest >= static_cast<std::int64_t>(click.size())) {
        return 0.0F;
    }
    return click[static_cast<std::size_t>(output - latest)];
}

TEST(TickFrameTest, IsTheFirstFrameWhosePositionReadsTheTime) {
    struct Case {
        std::int32_t ms;
        int rate;
        std::int64_t frame;
    };
    for (const Case& c :
         {Case{0, 44100, 0}, Case{1, 44100, 45}, Case{10, 44100, 441}, Case{12345, 44100, 544415},
          Case{12346, 44100, 544459}, Case{1, 48000, 48}, Case{3, 22050, 67}, Case{-5, 44100, -220},
          Case{2'000'000'000, 48000, 96'000'000'000}}) {
        EXPECT_EQ(FrameForMs(c.ms, c.rate), c.frame) << c.ms << " ms at " << c.rate;
    }
    // The position rounds down: the tick's frame reads its time, the frame before it does not.
    for (const int rate : {8000, 11025, 22050, 44100, 48000, 96000}) {
        for (std::int32_t ms = 1; ms < 3000; ++ms) {
            const std::int64_t frame = FrameForMs(ms, rate);
            ASSERT_EQ(frame * 1000 / rate, ms) << ms << " ms at " << rate;
            ASSERT_EQ((frame - 1) * 1000 / rate, ms - 1) << ms << " ms at " << rate;
        }
    }
}

// The mixer alone, fed blocks of uneven sizes: every frame gets exactly the expected sound, at
// the music's own speed and slowed (ticks after the stretch, at the output's pace).
TEST(TickMixerTest, EveryFrameGetsItsTickWhateverTheBlocks) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> timesMs;
        std::int64_t playStart;
        std::int64_t num = 1;
        std::int64_t den = 1;
    };
    const std::vector<Case> cases = {
        {"spaced", {0, 100, 250, 251, 999}, 0},
        {"closer than the click", {10, 11, 12, 14, 20, 21}, 0},
        {"equal times tick once", {50, 50, 50, 60, 60}, 0},
        {"unsorted", {300, 20, 150, 21}, 0},
        {"before the start of play", {-3, 10, 49, 50, 51, 400}, FrameForMs(50, kRate)},
        {"play starts inside a click", {100, 300}, FrameForMs(100, kRate) + 20},
        {"none", {}, 0},
        {"half speed", {0, 7, 100, 101, 102, 333}, 0, 1, 2},
        {"three quarters from a cursor",
         {99, 100, 250, 251, 600},
         FrameForMs(100, kRate) + 3,
         3,
         4},
        {"quarter speed", {5, 6, 7, 200}, 17, 1, 4},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        TickMixer mixer;
        mixer.setRate(kRate);
        ASSERT_GT(mixer.tickFrames(), static_cast<std::size_t>(kRate / 1000)) << "a few ms";
        mixer.setTimes(c.timesMs);
        const SongFrameMap map{c.playStart, c.num, c.den};
        const std::int64_t length = FrameForMs(1100, kRate);
        std::vector<float> out(static_cast<std::size_t>(2 * length), 0.0F);
        std::int64_t at = 0;
        while (at < length) {
            const auto block = std::min<std::int64_t>(
                length - at, std::uniform_int_distribution<>(1, 700)(random));
            mixer.mix(out.data() + 2 * at, static_cast<std::size_t>(block), at, map);
            at += block;
        }
        int wrong = 0;
        for (std::int64_t frame = 0; frame < length; ++frame) {
            const float expected = ExpectedTick(frame, c.timesMs, map, mixer.click(), kRate);
            const auto slot = static_cast<std::size_t>(2 * frame);
            if (out[slot] != expected || out[slot + 1] != expected) {
                ADD_FAILURE() << c.name << ": output frame " << frame << " has " << out[slot]
                              << ", expected " << expected;
                if (++wrong > 5) {
                    break;
                }
            }
        }
    }
}

// A stereo decoder whose left channel holds the frame's index and whose right is silent: in
// what the player renders, the right channel is the ticks alone and left minus right names the
// track frame each sound went out with. A silent one gives silence on both sides.
class IndexDecoder final : public Decoder {
public:
    IndexDecoder(std::int64_t length, bool silent)
        : m_length(length)
        , m_silent(silent) {}
    int sampleRate() const noexcept override { return kRate; }
    int channels() const noexcept override { return 2; }
    std::int64_t lengthFrames() const noexcept override { return m_length; }
    std::size_t read(float* out, std::size_t frames) noexcept override {
        std::size_t i = 0;
        for (; i < frames && m_next < m_length; ++i) {
            out[2 * i] = m_silent ? 0.0F : static_cast<float>(m_next);
            ++m_next;
            out[2 * i + 1] = 0.0F;
        }
        return i;
    }
    void seek(std::int64_t frame) override { m_next = frame; }

private:
    std::int64_t m_length;
    bool m_silent;
    std::int64_t m_next = 0;
};

class PlayerTicksTest : public ::testing::Test {
protected:
    PlayerTicksTest() {
        auto output = std::make_unique<FakeOutput>(m_clock);
        m_device = output.get();
        m_device->keepAll = true;
        m_player =
            std::make_unique<AudioPlayer>(std::move(output), m_clock, [this](const std::string&) {
                return std::make_unique<IndexDecoder>(3 * kRate, m_silent);
            });
        m_device->beforeRender = [this] {
            ASSERT_TRUE(m_player->waitForDecoding());
        };
        m_player->setFileName("song.wav");
        m_player->open();
        m_clickOf.setRate(kRate);
    }

    // One stretch of output frames that carried consecutive track frames.
    struct Run {
        std::int64_t firstTrackFrame;
        std::size_t firstOutputFrame;
        std::size_t frames;
    };

    // The played output cut into runs of consecutive track frames.
    std::vector<Run> runs() const {
        std::vector<Run> result;
        const std::vector<float>& played = m_device->played;
        for (std::size_t i = 0; i < played.size() / 2; ++i) {
            const auto track = std::lround(played[2 * i] - played[2 * i + 1]);
            if (!result.empty() &&
                result.back().firstTrackFrame + static_cast<std::int64_t>(result.back().frames) ==
                    track) {
                ++result.back().frames;
            } else {
                result.push_back(Run{track, i, 1});
            }
        }
        return result;
    }

    // Each output frame's tick is the one expected for the track frame it carried, in a play
    // that started at `playStart`; returns how many frames did not hold it.
    int mismatches(const Run& run, const std::vector<std::int32_t>& timesMs,
                   std::int64_t playStart) const {
        int wrong = 0;
        for (std::size_t k = 0; k < run.frames; ++k) {
            const std::int64_t track = run.firstTrackFrame + static_cast<std::int64_t>(k);
            const float heard = m_device->played[2 * (run.firstOutputFrame + k) + 1];
            const float expected = ExpectedTick(track - playStart, timesMs, SongFrameMap{playStart},
                                                m_clickOf.click(), kRate);
            if (heard != expected && ++wrong <= 3) {
                ADD_FAILURE() << "track frame " << track << ": tick " << heard << ", expected "
                              << expected;
            }
        }
        return wrong;
    }

    bool m_silent = false; // for the next open()
    FakeClock m_clock;
    FakeOutput* m_device = nullptr;
    std::unique_ptr<AudioPlayer> m_player;
    TickMixer m_clickOf; // the same click, for the expected sound
};

// Ticks around the period (256 frames), the decoding piece (1024) and the ring's end (1 s) land on
// their own frames, including ones closer together than the click.
TEST_F(PlayerTicksTest, TicksLandOnTheirFramesAcrossBlockAndRingBoundaries) {
    EXPECT_TRUE(m_player->ticksEnabled()) << "on by default";
    const std::vector<std::int32_t> times = {0,    5,    6,    23,   24,   999,  1000,
                                             1001, 1002, 1003, 1486, 1487, 2000, 2300};
    m_player->setTickTimes(times);
    m_player->play();
    m_device->pump(2.5);
    const std::vector<Run> played = runs();
    ASSERT_EQ(played.size(), 1U);
    EXPECT_EQ(played[0].firstTrackFrame, 0);
    EXPECT_GT(played[0].frames, static_cast<std::size_t>(2.4 * kRate));
    EXPECT_EQ(mismatches(played[0], times, 0), 0);
}

// A seek back while playing: every tick after the new start is heard once, at its frame; none
// from before it is cut short into the start.
TEST_F(PlayerTicksTest, ASeekBackwardsNeitherLosesNorDoublesATick) {
    const std::vector<std::int32_t> times = {100, 400, 499, 520, 700, 900, 1100, 1300};
    m_player->setTickTimes(times);
    m_player->play();
    m_device->pump(1.2);
    m_player->seek(500);
    m_device->pump(1.0);
    m_player->seek(95); // to just before a tick, by a seek while playing
    m_device->pump(0.1);

    const std::vector<Run> played = runs();
    ASSERT_EQ(played.size(), 3U);
    EXPECT_EQ(played[0].firstTrackFrame, 0);
    EXPECT_EQ(played[1].firstTrackFrame, FrameForMs(500, kRate));
    EXPECT_EQ(played[2].firstTrackFrame, FrameForMs(95, kRate));
    for (const Run& run : played) {
        EXPECT_EQ(mismatches(run, times, run.firstTrackFrame), 0)
            << "the play from " << run.firstTrackFrame;
    }
    // The onsets heard after the first seek: 520 ms onwards, once each.
    int onsets = 0;
    for (std::size_t k = 0; k < played[1].frames; ++k) {
        onsets +=
            m_device->played[2 * (played[1].firstOutputFrame + k) + 1] == m_clickOf.click()[0];
    }
    EXPECT_EQ(onsets, 5);
}

// Off silences the ticks from the next block and keeps the schedule; a new schedule set while
// playing takes effect from the next block.
TEST_F(PlayerTicksTest, TogglingAndReschedulingWhilePlaying) {
    const std::vector<std::int32_t> first = {50, 150, 250, 350};
    m_player->setTickTimes(first);
    m_player->setTicksEnabled(false);
    EXPECT_FALSE(m_player->ticksEnabled());
    m_player->play();
    m_device->pump(0.3);
    const std::size_t offFrames = m_device->played.size() / 2;
    for (std::size_t i = 0; i < offFrames; ++i) {
        ASSERT_EQ(m_device->played[2 * i + 1], 0.0F) << "a tick while off at output frame " << i;
    }
    m_player->setTicksEnabled(true);
    m_device->pump(0.2);
    const std::vector<std::int32_t> second = {600, 601, 800};
    m_player->setTickTimes(second);
    const std::size_t secondFrom = m_device->played.size() / 2;
    m_device->pump(0.4);

    const std::vector<Run> played = runs();
    ASSERT_EQ(played.size(), 1U);
    Run on{static_cast<std::int64_t>(offFrames), offFrames, secondFrom - offFrames};
    EXPECT_EQ(mismatches(on, first, 0), 0);
    Run later{static_cast<std::int64_t>(secondFrom), secondFrom,
              m_device->played.size() / 2 - secondFrom};
    EXPECT_EQ(mismatches(later, second, 0), 0);
}

// The cursor: a seek while stopped puts the position on the time asked for, clamped to the track.
TEST_F(PlayerTicksTest, SeekWhileStoppedSetsThePosition) {
    for (const std::int32_t ms : {0, 1, 333, 1234, 2999, 3000}) {
        m_player->seek(ms);
        EXPECT_EQ(m_player->position(), ms);
    }
    m_player->seek(-10);
    EXPECT_EQ(m_player->position(), 0);
    m_player->seek(5000);
    EXPECT_EQ(m_player->position(), 3000);
    m_player->seek(1000);
    m_player->play();
    m_device->pump(0.001);
    EXPECT_EQ(m_device->played.at(0), static_cast<float>(kRate)) << "plays from the seek";
}

// Slower, through the real stretchers: each tick is mixed after the stretch at the first output
// frame carrying its note, and the position is the song frame being heard.
TEST_F(PlayerTicksTest, SlowedTicksLandOnTheirNotesAndThePositionIsTheSongFrameHeard) {
    struct Case {
        const char* name;
        std::int64_t num;
        std::int64_t den;
        bool keepPitch;
    };
    const std::vector<std::int32_t> times = {310, 311, 330, 400, 401, 402, 520, 545};
    for (const Case& c : {Case{"tape 1/2", 1, 2, false}, Case{"tape 1/4", 1, 4, false},
                          Case{"pitch kept 3/4", 3, 4, true}, Case{"pitch kept 1/2", 1, 2, true}}) {
        SCOPED_TRACE(c.name);
        m_silent = true;
        m_player->open();
        m_player->setTickTimes(times);
        m_player->setPlaybackSpeed(c.num, c.den, c.keepPitch);
        m_player->seek(300);
        m_device->played.clear();
        m_player->play();
        const double elapsed = m_device->pump(1.0);
        const double queuedMs = 1000.0 * fakes::kPeriod / kRate;
        EXPECT_NEAR(m_player->position(),
                    300 + (elapsed * 1000 - queuedMs) * static_cast<double>(c.num) /
                              static_cast<double>(c.den),
                    2);
        // A key's own instant 200 ms back reads the song position heard then: 200 ms times
        // the rate earlier, not 200 ms.
        EXPECT_NEAR(m_player->positionAt(m_clock.now() - std::chrono::milliseconds(200)),
                    m_player->position() -
                        200.0 * static_cast<double>(c.num) / static_cast<double>(c.den),
                    2);
        // Unrounded, it is the same song time: its floor is the whole millisecond.
        const auto back = m_clock.now() - std::chrono::milliseconds(137);
        EXPECT_EQ(std::floor(m_player->exactPositionAt(back)), m_player->positionAt(back));
        m_player->stop();

        const SongFrameMap map{FrameForMs(300, kRate), c.num, c.den};
        int wrong = 0;
        for (std::size_t o = 0; o < m_device->played.size() / 2; ++o) {
            const float expected =
                ExpectedTick(static_cast<std::int64_t>(o), times, map, m_clickOf.click(), kRate);
            const float heard = m_device->played[2 * o + 1];
            if (std::abs(heard - expected) > 1e-4F && ++wrong <= 3) {
                ADD_FAILURE() << "output frame " << o << ": " << heard << ", expected " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_THROW(m_player->setPlaybackSpeed(2, 3, true), Error);
}

} // namespace
} // namespace zuvalo
