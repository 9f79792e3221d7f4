// Playing slower: how much of one core the stretching takes while playing, and how long play()
// takes until the position moves, pitch kept (Rubber Band) beside tape speed and the music's own
// speed in the same run.
#include "BenchSupport.h"
#include "media/AudioPlayer.h"
#include "media/Decoder.h"
#include "media/StretchStage.h"
#include "media/Stretcher.h"

#include <ctime>
#include <iostream>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Percent of one core the stage takes while its output plays: the CPU time to make all of the
// 30 s song's output, over how long that output lasts.
double CpuPercent(Stretcher& stretcher, std::int64_t num, std::int64_t den) {
    const auto decoder = OpenDecoder(FixtureDir() + "/song30.wav");
    StretchStage stage(*decoder, stretcher);
    std::vector<float> block(2 * 1024);
    const double start = ThreadCpuSeconds();
    stage.start(0, num, den);
    std::int64_t made = 0;
    for (std::size_t got = 0; (got = stage.produce(block.data(), 1024)) > 0;) {
        made += static_cast<std::int64_t>(got);
    }
    const double cpu = ThreadCpuSeconds() - start;
    return cpu / (static_cast<double>(made) / decoder->sampleRate()) * 100;
}

// From play() until the position has moved past where it started, in ms, at the `plays`th play
// of a freshly opened file (the first slowed play with the pitch kept also makes its engine).
double PlayToMovingMs(std::int64_t num, std::int64_t den, bool keepPitch, int plays) {
    const SteadyMonotonicClock clock;
    AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                       [](const std::string& f) { return OpenDecoder(f); });
    player.setFileName(FixtureDir() + "/song30.wav");
    player.open();
    player.setPlaybackSpeed(num, den, keepPitch);
    double ms = 0;
    for (int play = 0; play < plays; ++play) {
        player.seek(5000);
        const auto start = Clock::now();
        player.play();
        while (player.position() <= 5000 && SecondsSince(start) < 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ms = SecondsSince(start) * 1000;
        player.stop();
    }
    return ms;
}

} // namespace

int main() {
    Figures figures("bench_rate");
    try {
        std::cout << "== stretching 30 s of stereo 44.1 kHz music\n";
        const auto keep = CreatePitchKeepingStretcher(44100);
        const auto tape = CreateTapeStretcher();
        figures.set("rate.cpu_pct_one_core.keep_pitch", CpuPercent(*keep, 1, 2));
        figures.set("rate.cpu_pct_one_core.keep_pitch.0_75x", CpuPercent(*keep, 3, 4));
        figures.set("rate.cpu_pct_one_core.tape", CpuPercent(*tape, 1, 2));
        std::cout << "== play() until the position moves, from 5 s into the song\n";
        figures.set("rate.play_to_moving_ms.keep_pitch.first", PlayToMovingMs(1, 2, true, 1));
        figures.set("rate.play_to_moving_ms.keep_pitch", PlayToMovingMs(1, 2, true, 2));
        figures.set("rate.play_to_moving_ms.tape", PlayToMovingMs(1, 2, false, 2));
        figures.set("rate.play_to_moving_ms.1x", PlayToMovingMs(1, 1, true, 2));
    } catch (const std::exception& e) {
        std::cerr << "bench_rate: " << e.what() << "\n";
        figures.write();
        return 1;
    }
    figures.write();
    return 0;
}
