// The same playback figures for SDL_mixer (a baseline): its music position is
// Mix_GetMusicPosition, its device pace the post-mix callbacks.
#include "BenchSupport.h"
#include "MidiWriter.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <iostream>

using namespace zuvalo::bench;

namespace {

constexpr int kRate = 44100;
constexpr int kChunk = 2048; // SDL_mixer's customary buffer

struct Report {
    Clock::time_point t;
    double frames;
};
// Sized up front so that the audio callback need not allocate. At 2048 frames a callback, about 46
// ms, 20000 entries last some 15 minutes, and Measure starts again from the first entry for each
// file.
std::vector<Report> g_reports(20000);
std::atomic<std::size_t> g_reportCount{0};
double g_framesMixed = 0;

// Runs on SDL's audio thread. Each report pairs the time with the frames mixed before this block:
// 0, then 2048, then 4096. The entry is filled before the count is raised, so a reader going by
// the count finds it complete. Once the table is full, reports stop but frames are still counted.
void PostMix(void*, Uint8*, int length) {
    const std::size_t index = g_reportCount.load();
    if (index < g_reports.size()) {
        g_reports[index] = {Clock::now(), g_framesMixed};
        g_reportCount.store(index + 1);
    }
    // length is in bytes and a 16-bit stereo frame takes 4, so 8192 bytes are 2048 frames.
    g_framesMixed += length / 4.0;
}

const std::string kPrefix = "peer.sdl_mixer.";

void Measure(const std::string& format, const std::string& file, Figures& figures,
             std::vector<double>& startTimes) {
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (music == nullptr) {
        std::cout << "  " << format << ": cannot load (" << Mix_GetError() << ")\n";
        return;
    }
    g_reportCount = 0;
    g_framesMixed = 0;
    const auto start = Clock::now();
    Mix_PlayMusic(music, 0);
    // A negative answer means this kind of music can't tell its position; leaving here saves
    // waiting out the 2 s below.
    if (Mix_GetMusicPosition(music) < 0) {
        std::cout << "  " << format << ": no position reported\n";
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        return;
    }
    while (Mix_GetMusicPosition(music) <= 0 && SecondsSince(start) < 2) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    startTimes.push_back(SecondsSince(start) * 1000);
    // Measured from start, not from now: polling begins at the 200 ms mark, or at once if the
    // position took longer to move.
    std::this_thread::sleep_until(start + std::chrono::milliseconds(200));
    const auto ms = Poll([&] { return Mix_GetMusicPosition(music) * 1000; }, 3.0, start);
    Mix_HaltMusic();
    Mix_FreeMusic(music);

    std::vector<Reading> device;
    for (std::size_t i = 0; i < g_reportCount; ++i) {
        const double t = std::chrono::duration<double>(g_reports[i].t - start).count();
        // The callback also runs while no music plays, so only reports within the polled span
        // count, and both fitted lines cover the same stretch of time.
        if (t >= ms.front().t && t <= ms.back().t) {
            device.push_back({t, g_reports[i].frames / kRate * 1000});
        }
    }
    // Both slopes are in ms per second, near 1000 when exact: 1001 against 1000 gives 0.1 percent.
    // The sign is dropped, so fast and slow look alike.
    const double slopeError = std::abs(FitLine(ms).slope / FitLine(device).slope - 1) * 100;
    figures.set(kPrefix + "position.residual_p99_ms." + format, ResidualP99(ms));
    figures.set(kPrefix + "position.max_stall_ms." + format, MaxStallMs(ms));
    figures.set(kPrefix + "position.slope_error_pct." + format, slopeError);
    figures.worst(kPrefix + "position.residual_p99_ms", ResidualP99(ms));
    figures.worst(kPrefix + "position.max_stall_ms", MaxStallMs(ms));
    figures.worst(kPrefix + "position.slope_error_pct", slopeError);
}

} // namespace

int main() {
    Figures figures("bench_media_sdl_mixer");
    const std::string dir = FixtureDir();
    MidiWriter::save(dir + "/song30.mid", SteadySong(30));
    MidiWriter::save(dir + "/six-seconds.mid", SixSecondSong());
    // The device is opened only if SDL_Init succeeded; when either fails, the figures are still
    // written before the exit.
    if (SDL_Init(SDL_INIT_AUDIO) != 0 || Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kChunk) != 0) {
        std::cerr << "bench_media_sdl_mixer: no sound output: " << SDL_GetError() << "\n";
        figures.write();
        return 1;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_MID);
    Mix_SetSoundFonts("/usr/share/sounds/sf2/TimGM6mb.sf2");
    Mix_SetPostMix(PostMix, nullptr);

    std::vector<double> startTimes;
    for (const std::string format : {"wav", "ogg", "mp3", "mid"}) {
        std::cout << "== SDL_mixer playing song30." << format << "\n";
        Measure(format, dir + "/song30." + format, figures, startTimes);
    }
    if (!startTimes.empty()) {
        figures.set(kPrefix + "play_to_moving_ms", Percentile(startTimes, 0.5));
    }
    for (const std::string format : {"wav", "ogg", "mp3"}) {
        const auto start = Clock::now();
        Mix_Music* music = Mix_LoadMUS((dir + "/song600." + format).c_str());
        figures.set(kPrefix + "open_ms." + format + "_600s", SecondsSince(start) * 1000);
        Mix_FreeMusic(music);
    }
    if (Mix_Music* midi = Mix_LoadMUS((dir + "/six-seconds.mid").c_str()); midi != nullptr) {
        const double duration = Mix_MusicDuration(midi);
        // SDL_mixer gives a negative duration when it can't tell the length, and then no figure is
        // set.
        if (duration > 0) {
            figures.set(kPrefix + "midi_length_error_ms", std::abs(duration * 1000 - 6000));
        }
        Mix_FreeMusic(midi);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_Quit();
    figures.write();
    return 0;
}
