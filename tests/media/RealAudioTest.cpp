// Plays through the real sound output: the null sink of the test environment in CI.
#include "media/AudioOutput.h"
#include "media/AudioPlayer.h"
#include "media/CreateMediaPlayer.h"
#include "media/MonotonicClock.h"

#include "base/Error.h"
#include "fakes/MidiBytes.h"
#include "fakes/RecordingOutput.h"
#include "fakes/TempFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace zuvalo {
namespace {

using namespace zuvalo::fakes;
using namespace std::chrono_literals;

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

// Each case runs on the output the player uses (PulseAudio here) and on the SDL2 output.
struct OutputCase {
    const char* name;
    std::unique_ptr<AudioOutput> (*create)(const MonotonicClock&);
    friend void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }
};

class RealAudio : public ::testing::TestWithParam<OutputCase> {
protected:
    void SetUp() override {
        auto output = std::make_unique<fakes::RecordingOutput>(GetParam().create(m_clock), 4000);
        m_recorder = output.get();
        m_player = std::make_unique<AudioPlayer>(
            std::move(output), m_clock, [](const std::string& f) { return OpenDecoder(f); });
        m_player->setFileName(Fixture("tone.wav"));
        try {
            m_player->open();
        } catch (const Error& e) {
            if (InCi()) {
                FAIL() << "no sound output in CI: " << e.what();
            }
            GTEST_SKIP() << "no sound output reachable (run under scripts/test-env.sh): "
                         << e.what();
        }
    }

    // Polls until `done` or `limit` passes; returns whether `done` held.
    template <typename Done> static bool waitFor(Done done, std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(1ms);
        }
        return done();
    }

    SteadyMonotonicClock m_clock;
    fakes::RecordingOutput* m_recorder = nullptr; // the player's output
    std::unique_ptr<AudioPlayer> m_player;
};

// The 2 ms tracking promise is made for the output the player uses. The SDL2 fallback has no
// playback clock of its own (its callbacks wander by milliseconds, more so under the
// sanitizers), so it is held only to the behaviour tests below.
class RealAudioTracking : public RealAudio {};

TEST_P(RealAudioTracking, PositionTracksTheFramesTheDeviceConsumedWithinTwoMs) {
    m_player->setFileName(Fixture("three-seconds.wav"));
    m_player->open();
    m_player->play();
    struct Sample {
        std::int64_t ns;
        double frames;
    };
    std::vector<Sample> samples;
    const auto until = m_clock.now() + 2000ms;
    while (m_clock.now() < until) {
        samples.push_back({m_clock.now().count(), m_player->positionFrames()});
        std::this_thread::sleep_for(1ms);
    }
    m_player->stop();
    const auto reports = m_recorder->reports();
    ASSERT_GT(reports.size(), 40U);
    const double rate = m_player->sampleRate();

    // The device's consumed frames: each report gives them at one instant, give or take the
    // audio thread's scheduling jitter (a millisecond or two on the sound server); the straight
    // line through the reports after the first 200 ms removes that jitter.
    const std::int64_t settle = reports.front().ns + 200'000'000;
    std::vector<std::pair<double, double>> kept; // seconds since settle, frames
    for (const auto& report : reports) {
        if (report.ns >= settle) {
            kept.emplace_back(static_cast<double>(report.ns - settle) / 1e9, report.playedFrames);
        }
    }
    ASSERT_GT(kept.size(), 30U);
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : kept) {
        n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;

    // The position read every millisecond stays within 2 ms of the device's consumed frames
    // (allowing 1 % of readings beyond, for hiccups of the sound server under load), and the raw
    // reports scatter around it with no offset.
    int compared = 0;
    int beyond = 0;
    double worst = 0;
    for (const auto& sample : samples) {
        if (sample.ns < settle || sample.ns > reports.back().ns) {
            continue;
        }
        const double x = static_cast<double>(sample.ns - settle) / 1e9;
        const double offset = std::abs(sample.frames - (intercept + slope * x)) / rate * 1000;
        worst = std::max(worst, offset);
        beyond += offset > 2.0 ? 1 : 0;
        ++compared;
    }
    EXPECT_GT(compared, 1000);
    EXPECT_LE(beyond, compared / 100) << "worst " << worst << " ms";
    std::vector<double> offsets;
    for (const auto& [x, y] : kept) {
        const auto ns = settle + static_cast<std::int64_t>(x * 1e9);
        const auto after = std::find_if(samples.begin(), samples.end(),
                                        [&](const Sample& s) { return s.ns >= ns; });
        if (after != samples.begin() && after != samples.end()) {
            const auto before = std::prev(after);
            const double share =
                static_cast<double>(ns - before->ns) /
                static_cast<double>(std::max<std::int64_t>(1, after->ns - before->ns));
            const double clockFrames = before->frames + share * (after->frames - before->frames);
            offsets.push_back((clockFrames - y) / rate * 1000);
        }
    }
    ASSERT_FALSE(offsets.empty());
    std::nth_element(offsets.begin(),
                     offsets.begin() + static_cast<std::ptrdiff_t>(offsets.size() / 2),
                     offsets.end());
    EXPECT_NEAR(offsets[offsets.size() / 2], 0.0, 1.0) << "median offset to the reports, ms";
}

TEST_P(RealAudio, PlaysToTheEndStaysThereAndRewinds) {
    m_player->setFileName(Fixture("short.wav"));
    m_player->open();
    ASSERT_EQ(m_player->length(), 300);
    m_player->play();
    EXPECT_TRUE(waitFor([&] { return m_player->position() > 0; }, 100ms)) << "did not start";
    ASSERT_TRUE(waitFor([&] { return m_player->position() == 300; }, 2000ms));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_player->position(), 300);

    m_player->play();
    EXPECT_LT(m_player->position(), 100);
    EXPECT_TRUE(waitFor([&] { return m_player->position() >= 100; }, 1000ms));
    m_player->stop();
    const std::int32_t stoppedAt = m_player->position();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_player->position(), stoppedAt);
    m_player->close();
    EXPECT_EQ(m_player->position(), 0);
}

TEST_P(RealAudio, PlaysMidiLive) {
    TempFiles files;
    m_player->setFileName(
        files.write("song.mid", MidiFileBytes(0, 1, 480, {Note(60, 960) + kEndOfTrack})));
    m_player->open();
    EXPECT_EQ(m_player->length(), 1000);
    m_player->play();
    EXPECT_TRUE(waitFor([&] { return m_player->position() >= 200; }, 1000ms));
    m_player->stop();
}

TEST_P(RealAudio, FactoryPlayerPlays) {
    m_player.reset();
    auto factoryPlayer = CreateMediaPlayer();
    factoryPlayer->setFileName(Fixture("tone.ogg"));
    factoryPlayer->open();
    EXPECT_EQ(factoryPlayer->length(), 1500);
    factoryPlayer->play();
    EXPECT_TRUE(waitFor([&] { return factoryPlayer->position() >= 100; }, 1000ms));
    factoryPlayer->close();
}

INSTANTIATE_TEST_SUITE_P(Outputs, RealAudioTracking,
                         ::testing::Values(OutputCase{"System", CreateSystemAudioOutput}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });
INSTANTIATE_TEST_SUITE_P(Outputs, RealAudio,
                         ::testing::Values(OutputCase{"System", CreateSystemAudioOutput},
                                           OutputCase{"Sdl", CreateSdlAudioOutput}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace zuvalo
