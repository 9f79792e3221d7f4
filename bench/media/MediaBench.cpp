// Figures of our media player on the real sound output: position smoothness and stalls, how
// closely the position follows the device, how fast play starts and open returns, MIDI length,
// and memory while streaming long files.
#include "BenchSupport.h"
#include "MidiWriter.h"
#include "fakes/RecordingOutput.h"
#include "media/AudioPlayer.h"

#include <fstream>
#include <iostream>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

const SteadyMonotonicClock kClock;

bool g_sdlOnly = false;
std::string g_prefix = "media."; // where the playback figures go

// A player on the sound output; with `recorder`, that output keeps the device's reports there.
std::unique_ptr<AudioPlayer> MakePlayer(fakes::RecordingOutput** recorder = nullptr) {
    std::unique_ptr<AudioOutput> output =
        g_sdlOnly ? CreateSdlAudioOutput(kClock) : CreateSystemAudioOutput(kClock);
    if (recorder != nullptr) {
        auto recording = std::make_unique<fakes::RecordingOutput>(std::move(output), 20000);
        *recorder = recording.get();
        output = std::move(recording);
    }
    return std::make_unique<AudioPlayer>(std::move(output), kClock,
                                         [](const std::string& f) { return OpenDecoder(f); });
}

// How long the play() and stop() calls themselves keep the UI thread, in ms.
std::vector<double> g_playCalls;
std::vector<double> g_stopCalls;

void TimedStop(AudioPlayer& player) {
    const auto start = Clock::now();
    player.stop();
    g_stopCalls.push_back(SecondsSince(start) * 1000);
}

// Time from play() until the position first moves, in ms.
double PlayToMoving(AudioPlayer& player) {
    const std::int32_t before = player.position();
    const auto start = Clock::now();
    player.play();
    g_playCalls.push_back(SecondsSince(start) * 1000);
    while (player.position() == before && SecondsSince(start) < 2.0) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return SecondsSince(start) * 1000;
}

void MeasurePlayback(const std::string& format, const std::string& file, Figures& figures,
                     std::vector<double>& startTimes) {
    fakes::RecordingOutput* recorder = nullptr;
    auto player = MakePlayer(&recorder);
    player->setFileName(file);
    player->open();
    const auto start = Clock::now();
    startTimes.push_back(PlayToMoving(*player));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(200));

    std::vector<Reading> clockUs;
    const auto ms = Poll(
        [&] {
            const double value = player->position();
            clockUs.push_back(
                {SecondsSince(start), player->positionFrames() / player->sampleRate() * 1e6});
            return value;
        },
        3.0, start);
    TimedStop(*player);
    if (const char* dump = std::getenv("ZUVALO_BENCH_DUMP"); dump != nullptr) {
        std::ofstream out(std::string(dump) + "/" + g_prefix + format + ".txt");
        for (const auto& r : clockUs) {
            out << r.t << " " << r.value << "\n";
        }
        std::ofstream reports(std::string(dump) + "/" + g_prefix + format + ".reports.txt");
        for (const auto& report : recorder->reports()) {
            reports << std::chrono::duration<double>(std::chrono::nanoseconds(report.ns) -
                                                     start.time_since_epoch())
                           .count()
                    << " " << report.playedFrames << "\n";
        }
    }

    // The device's consumption over the same window, from the reports of its callbacks.
    std::vector<Reading> device;
    for (const auto& report : recorder->reports()) {
        const double t = std::chrono::duration<double>(std::chrono::nanoseconds(report.ns) -
                                                       start.time_since_epoch())
                             .count();
        if (t >= ms.front().t && t <= ms.back().t) {
            device.push_back({t, report.playedFrames / player->sampleRate() * 1000});
        }
    }
    const double slopeError = std::abs(FitLine(ms).slope / FitLine(device).slope - 1) * 100;

    const std::string prefix = g_prefix + "position.";
    figures.set(prefix + "residual_p99_ms." + format, ResidualP99(ms));
    figures.set(g_prefix + "clock.residual_p99_us." + format, ResidualP99(clockUs));
    figures.set(prefix + "max_stall_ms." + format, MaxStallMs(ms));
    figures.set(prefix + "slope_error_pct." + format, slopeError);
    figures.worst(prefix + "residual_p99_ms", ResidualP99(ms));
    figures.worst(g_prefix + "clock.residual_p99_us", ResidualP99(clockUs));
    figures.worst(prefix + "max_stall_ms", MaxStallMs(ms));
    figures.worst(prefix + "slope_error_pct", slopeError);
}

double MedianOf(std::vector<double> values) {
    return Percentile(std::move(values), 0.5);
}

} // namespace

int main() {
    Figures figures("bench_media");
    const std::string dir = FixtureDir();
    MidiWriter::save(dir + "/song30.mid", SteadySong(30));
    MidiWriter::save(dir + "/song600.mid", SteadySong(600));
    MidiWriter::save(dir + "/six-seconds.mid", SixSecondSong());
    const std::vector<std::string> formats = {"wav", "ogg", "mp3", "mid"};

    // As the program does at start-up when it makes its players (CreateMediaPlayer()).
    LoadSoundFontAhead();
    try {
        // Warm up the sound server and the libraries once, so the figures are steady ones.
        {
            auto player = MakePlayer();
            player->setFileName(dir + "/song30.wav");
            player->open();
            player->play();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            player->close();
        }

        std::vector<double> startTimes;
        for (const auto& format : formats) {
            if (format == "mid") {
                // The first MIDI file of the process, opened as at the end of a countdown:
                // seconds after start-up (here after the other formats' runs), with no MIDI
                // file opened before.
                auto player = MakePlayer();
                player->setFileName(dir + "/song600.mid");
                const auto start = Clock::now();
                player->open();
                figures.set("media.open_ms.mid_first_in_process", SecondsSince(start) * 1000);
            }
            std::cout << "== playing song30." << format << "\n";
            MeasurePlayback(format, dir + "/song30." + format, figures, startTimes);
        }
        for (int trial = 0; trial < 3; ++trial) {
            for (const auto& format : formats) {
                auto player = MakePlayer();
                player->setFileName(dir + "/song30." + format);
                player->open();
                startTimes.push_back(PlayToMoving(*player));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                TimedStop(*player);
            }
        }
        figures.set("media.play_to_moving_ms", MedianOf(startTimes));
        figures.set("media.play_call_ms", MedianOf(g_playCalls));
        figures.set("media.play_call_ms.max", Percentile(g_playCalls, 1.0));
        figures.set("media.stop_call_ms", MedianOf(g_stopCalls));
        figures.set("media.stop_call_ms.max", Percentile(g_stopCalls, 1.0));
        // The same through the SDL2 output alone, whose clock comes from its callbacks' pace.
        g_sdlOnly = true;
        g_prefix = "media.sdl_output.";
        std::vector<double> sdlStartTimes;
        for (const auto& format : formats) {
            std::cout << "== playing song30." << format << " through SDL2\n";
            MeasurePlayback(format, dir + "/song30." + format, figures, sdlStartTimes);
        }
        figures.set("media.sdl_output.play_to_moving_ms", MedianOf(sdlStartTimes));
        g_sdlOnly = false;
        figures.set("media.play_to_moving_ms.max", Percentile(startTimes, 1.0));

        {
            // The cost of one position() call on the UI thread while the music plays.
            auto player = MakePlayer();
            player->setFileName(dir + "/song30.mid");
            player->open();
            player->play();
            constexpr int kCalls = 200000;
            std::int64_t sum = 0;
            const auto start = Clock::now();
            for (int i = 0; i < kCalls; ++i) {
                sum += player->position();
            }
            figures.set("media.position_call_ns", SecondsSince(start) * 1e9 / kCalls);
            player->close();
            if (sum < 0) {
                std::cout << sum;
            }
        }

        // The median of three opens of the same file, in ms.
        const auto openMs = [](const std::string& file) {
            auto player = MakePlayer();
            player->setFileName(file);
            std::vector<double> times;
            for (int trial = 0; trial < 3; ++trial) {
                const auto start = Clock::now();
                player->open();
                times.push_back(SecondsSince(start) * 1000);
            }
            return MedianOf(times);
        };
        for (const auto& format : formats) {
            figures.set("media.open_ms." + format + "_600s", openMs(dir + "/song600." + format));
        }
        figures.set("media.open_ms.mp3_noxing_1800s", openMs(dir + "/song1800-noxing.mp3"));
        {
            // The play() call of a MIDI file, as the UI thread sees it.
            auto player = MakePlayer();
            player->setFileName(dir + "/song600.mid");
            std::vector<double> times;
            for (int trial = 0; trial < 3; ++trial) {
                player->open();
                const auto start = Clock::now();
                player->play();
                times.push_back(SecondsSince(start) * 1000);
            }
            figures.set("media.play_ms.mid", MedianOf(times));
        }

        {
            auto player = MakePlayer();
            player->setFileName(dir + "/six-seconds.mid");
            player->open();
            figures.set("media.midi_length_error_ms", std::abs(player->length() - 6000));
        }

        // Memory: play each long file a moment, then stream the whole file through its decoder.
        const double baseline = ResidentMb();
        double peak = baseline;
        for (const auto& format : formats) {
            auto player = MakePlayer();
            player->setFileName(dir + "/song600." + format);
            player->open();
            player->play();
            for (int i = 0; i < 10; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                peak = std::max(peak, ResidentMb());
            }
            player->close();
            if (format == "mid") {
                continue; // rendering ten minutes of MIDI takes a minute; its file is small
            }
            auto decoder = OpenDecoder(dir + "/song600." + format);
            std::vector<float> block(4096 * static_cast<std::size_t>(decoder->channels()));
            for (int i = 0; decoder->read(block.data(), 4096) == 4096; ++i) {
                if (i % 256 == 0) {
                    peak = std::max(peak, ResidentMb());
                }
            }
            peak = std::max(peak, ResidentMb());
        }
        figures.set("media.rss_growth_mb_600s", peak - baseline);
    } catch (const std::exception& e) {
        std::cerr << "bench_media: " << e.what() << "\n";
        figures.write();
        return 1;
    }

    for (const auto& [name, value] : figures.values()) {
        if (name.find('.', std::string("media.position.").size()) == std::string::npos &&
            name.rfind("media.position.", 0) == 0) {
            std::printf("  %-48s %12.4f\n", name.c_str(), value);
        }
    }
    figures.write();
    return 0;
}
