// Our player while both cores are kept busy (stress-ng): a minute of each format, counting the
// times the decoding fell behind the sound output, and how smoothly the position moved.
#include "BenchSupport.h"
#include "BusyCores.h"
#include "MidiWriter.h"
#include "media/AudioPlayer.h"

#include <fstream>
#include <iostream>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

constexpr double kSeconds = 60;

} // namespace

int main() {
    Figures figures("bench_media_loaded");
    const std::string dir = FixtureDir();
    MidiWriter::save(dir + "/song600.mid", SteadySong(600));
    const SteadyMonotonicClock clock;
    try {
        BusyCores busy;
        if (!busy.running()) {
            std::cerr << "bench_media_loaded: stress-ng cannot be started; no figures\n";
            figures.write();
            return 1;
        }
        for (const std::string format : {"wav", "ogg", "mp3", "mid"}) {
            std::cout << "== playing a minute of song600." << format << " with every core busy\n";
            AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                               [](const std::string& f) { return OpenDecoder(f); });
            player.setFileName(dir + "/song600." + format);
            player.open();
            const auto start = Clock::now();
            player.play();
            std::this_thread::sleep_until(start + std::chrono::milliseconds(500));
            // A reading is timed by the clock on both sides of it; one that the scheduler
            // interrupted (the two apart by more than 50 us) says nothing of the position's
            // evenness, only of the busy machine, and is left out (and counted).
            std::vector<Reading> ms;
            std::vector<Reading> clockUs;
            double interrupted = 0;
            Poll(
                [&] {
                    const double before = SecondsSince(start);
                    const double frames = player.positionFrames();
                    const double after = SecondsSince(start);
                    if (after - before > 50e-6) {
                        ++interrupted;
                        return 0.0;
                    }
                    const double t = (before + after) / 2;
                    ms.push_back({t, std::floor(frames * 1000 / player.sampleRate())});
                    clockUs.push_back({t, frames / player.sampleRate() * 1e6});
                    return 0.0;
                },
                kSeconds, start);
            if (const char* dump = std::getenv("ZUVALO_BENCH_DUMP"); dump != nullptr) {
                std::ofstream out(std::string(dump) + "/loaded." + format + ".txt");
                for (const auto& r : clockUs) {
                    out << r.t << " " << r.value << "\n";
                }
            }
            player.stop();
            const auto underruns = static_cast<double>(player.underruns());
            // Judged over 3 s stretches, as the unloaded figure is; the line through the whole
            // minute also takes in how the sound server's pace wanders under the load.
            const double residualUs = ResidualP99InWindows(clockUs, 3.0);
            const double wholeMinuteUs = ResidualP99(clockUs);
            figures.set("media.underruns.loaded_60s." + format, underruns);
            figures.set("media.loaded_readings_interrupted_pct." + format,
                        100 * interrupted / (interrupted + static_cast<double>(ms.size())));
            figures.set("media.clock.residual_p99_us.loaded." + format, residualUs);
            figures.set("media.clock.residual_p99_us.loaded_one_line." + format, wholeMinuteUs);
            figures.set("media.position.max_stall_ms.loaded." + format, MaxStallMs(ms));
            figures.worst("media.underruns.loaded_60s", underruns);
            figures.worst("media.clock.residual_p99_us.loaded", residualUs);
            figures.worst("media.clock.residual_p99_us.loaded_one_line", wholeMinuteUs);
            figures.worst("media.position.max_stall_ms.loaded", MaxStallMs(ms));
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_media_loaded: " << e.what() << "\n";
        figures.write();
        return 1;
    }
    figures.write();
    return 0;
}
