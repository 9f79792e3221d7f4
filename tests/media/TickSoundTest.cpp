// Assist ticks as the sound server plays them: the monitor of its sink is recorded while the real
// player plays a track whose samples name their own frame, and each tick is found where it broke
// that signal.
#include "media/AudioPlayer.h"
#include "media/MonotonicClock.h"
#include "media/TickMixer.h"

#include "base/Error.h"
#include "fakes/TempFiles.h"
#include "sink/FrameIndexSignal.h"
#include "sink/MonitorCapture.h"
#include "sink/TickOffsets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace zuvalo {
namespace {

using namespace std::chrono_literals;

TEST(TickSound, EachTickIsHeardWithinAMillisecondOfItsNote) {
    const bool ci = std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true";
    const fakes::TempFiles files;
    std::vector<std::int32_t> times;
    for (std::int32_t i = 0; i < 12; ++i) {
        times.push_back(200 + 173 * i + i * i % 7);
    }
    // A run the machine held up (the capture lost frames, a tick fell in a gap) is tried again;
    // a tick found off its note fails at once.
    for (int attempt = 1;; ++attempt) {
        bench::MonitorCapture capture;
        if (!capture.connect()) {
            if (ci) {
                FAIL() << "no sound server in CI";
            }
            GTEST_SKIP() << "no sound server reachable (run under scripts/test-env.sh)";
        }
        const std::string track = files.path("index-" + std::to_string(capture.rate()) + ".wav");
        ASSERT_TRUE(bench::WriteFrameIndexWav(track, capture.rate(), capture.rate() * 3));
        const SteadyMonotonicClock clock;
        AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                           [](const std::string& f) { return OpenDecoder(f); });
        player.setFileName(track);
        player.open();
        player.setTickTimes(times);
        ASSERT_TRUE(capture.start());
        std::this_thread::sleep_for(200ms);
        player.play();
        std::this_thread::sleep_for(std::chrono::milliseconds(times.back() + 300));
        player.stop();
        std::this_thread::sleep_for(200ms);
        capture.stop();

        std::vector<std::int64_t> frames;
        for (const std::int32_t ms : times) {
            frames.push_back(FrameForMs(ms, player.sampleRate()));
        }
        const std::int64_t oneMs = player.sampleRate() / 1000;
        const auto offsets = bench::TickOffsets(capture.reader().segments(), frames, 10 * oneMs);
        int unheard = 0;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            if (!offsets[i]) {
                ++unheard;
                continue;
            }
            EXPECT_LE(std::llabs(*offsets[i]), oneMs)
                << "the tick at " << times[i] << " ms was heard " << *offsets[i] << " frames off";
        }
        if (unheard == 0 || HasFailure()) {
            return;
        }
        ASSERT_LT(attempt, 3) << unheard << " ticks not found in the recording, three times";
    }
}

} // namespace
} // namespace zuvalo
