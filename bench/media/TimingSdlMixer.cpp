// How far SDL_mixer's music position (Mix_GetMusicPosition) is from the sound device's over
// 30 s of play (see TimingBench.h).
#include "TimingBench.h"

#include <SDL.h>
#include <SDL_mixer.h>

using namespace zuvalo::bench;

int main() {
    Figures figures("bench_timing_sdl_mixer");
    MonitorCapture capture;
    if (!capture.connect()) {
        return 1;
    }
    // At the sink's own rate, with SDL_mixer's customary buffer, so nothing resamples.
    if (SDL_Init(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(capture.rate(), AUDIO_S16SYS, 2, 2048) != 0) {
        std::cerr << "bench_timing_sdl_mixer: no sound output: " << SDL_GetError() << "\n";
        return 1;
    }
    Mix_Music* music = Mix_LoadMUS(TimingTrack(capture.rate()).c_str());
    int status = 1;
    if (music == nullptr) {
        std::cerr << "bench_timing_sdl_mixer: cannot load: " << Mix_GetError() << "\n";
    } else {
        std::cout << "== SDL_mixer, 30 s of the frame-index track\n";
        status = RunTiming(capture,
                           {"sdl_mixer", [&] { Mix_PlayMusic(music, 0); },
                            [&] { return Mix_GetMusicPosition(music) * 1000; },
                            [] {
                                Mix_HaltMusic();
                            }},
                           figures);
        Mix_FreeMusic(music);
    }
    Mix_CloseAudio();
    SDL_Quit();
    figures.write();
    return status;
}
