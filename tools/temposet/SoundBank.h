#pragma once

#include "WrittenTracks.h"

#include <fluidsynth.h>

#include <map>
#include <string>
#include <vector>

namespace zuvalo::temposet {

// Renders General MIDI sounds with fluidsynth, each once: a note's copies are then placed at
// exact samples, free of the synthesiser's own scheduling. Not thread-safe.
class SoundBank {
public:
    // Loads `soundfont`; throws std::runtime_error when it cannot.
    explicit SoundBank(const std::string& soundfont);
    ~SoundBank();
    SoundBank(const SoundBank&) = delete;
    SoundBank& operator=(const SoundBank&) = delete;

    // The sound, mono at kSampleRate, its first audible sample first, through its release.
    const std::vector<float>& render(const Sound& sound);

private:
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    std::map<Sound, std::vector<float>> m_sounds;
};

} // namespace zuvalo::temposet
