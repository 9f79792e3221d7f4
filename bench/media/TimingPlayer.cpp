// How far our player's position is from the sound device's over 30 s of play (see
// TimingBench.h): the position is the unrounded one, positionFrames().
#include "TimingBench.h"
#include "media/AudioPlayer.h"

using namespace zuvalo;
using namespace zuvalo::bench;

int main() {
    Figures figures("bench_timing_player");
    MonitorCapture capture;
    if (!capture.connect()) {
        return 1;
    }
    const SteadyMonotonicClock clock;
    AudioPlayer player(createSystemAudioOutput(clock), clock,
                       [](const std::string& f) { return openDecoder(f); });
    int status = 1;
    try {
        player.setFileName(timingTrack(capture.rate()));
        player.open();
        std::cout << "== this player, 30 s of the frame-index track\n";
        status = runTiming(capture,
                           {"player", [&] { player.play(); },
                            [&] { return player.positionFrames() / player.sampleRate() * 1000; },
                            [&] {
                                player.stop();
                            }},
                           figures);
    } catch (const std::exception& e) {
        std::cerr << "bench_timing_player: " << e.what() << "\n";
    }
    figures.write();
    return status;
}
