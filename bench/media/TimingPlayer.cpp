// How far our player's position is from the sound device's over 30 s of play (see
// TimingBench.h): the position is the unrounded one, positionFrames(). Built twice:
// bench_timing_player, and bench_timing_player_loaded with stress-ng keeping every core busy
// (key `player.loaded`). scripts/run-bench.sh runs the first once more against PipeWire's
// server with ZUVALO_TIMING_KEY=player.pipewire.
#include "BusyCores.h"
#include "TimingBench.h"
#include "media/AudioPlayer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace zuvalo;
using namespace zuvalo::bench;

int main() {
#ifdef ZUVALO_BENCH_LOADED
    const std::string key = "player.loaded";
    BusyCores busy;
    if (!busy.running()) {
        std::cerr << "bench_timing_player_loaded: stress-ng cannot be started; no figures\n";
        return 1;
    }
#else
    const char* named = std::getenv("ZUVALO_TIMING_KEY");
    const std::string key = named != nullptr && *named != 0 ? named : "player";
#endif
    Figures figures(key == "player" ? "bench_timing_player" : "bench_timing_" + key);
    MonitorCapture capture;
    if (!capture.connect()) {
        return 1;
    }
    const SteadyMonotonicClock clock;
    AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                       [](const std::string& f) { return OpenDecoder(f); });
    // Five runs from the start of the song: the figures are the worst run's, the series the
    // last one's.
    const char* runsNamed = std::getenv("ZUVALO_TIMING_RUNS");
    const int runs = runsNamed != nullptr ? std::max(1, std::atoi(runsNamed)) : 5;
    int status = 1;
    try {
        player.setFileName(TimingTrack(capture.rate()));
        player.open();
        for (int run = 1; run <= runs; ++run) {
            std::cout << "== this player (" << key << "), 30 s of the frame-index track, run "
                      << run << " of " << runs << "\n";
            MonitorCapture fresh;
            MonitorCapture& listening = run == 1 ? capture : fresh;
            if (run > 1 && !fresh.connect()) {
                status = 1;
                break;
            }
            player.open(); // from the start, with a fresh clock
            status =
                RunTiming(listening,
                          {key, [&] { player.play(); },
                           [&] { return player.positionFrames() / player.sampleRate() * 1000; },
                           [&] {
                               player.stop();
                           }},
                          figures);
            if (status != 0) {
                break;
            }
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_timing_player: " << e.what() << "\n";
    }
    figures.write();
    return status;
}
