/*
 * Plays single notes through one fluidsynth instance and keeps each trimmed result in a map keyed
 * by the whole Sound, so a repeated request costs only a lookup. The synth is shared by all
 * renders, which is why each new one resets it before choosing a program and playing the note.
 */
#include "SoundBank.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zuvalo::temposet {
namespace {

constexpr int kBlock = 64;
// 0.6 s is kept after the note-off; whatever still rings then is cut.
constexpr int kReleaseSamples = kSampleRate * 6 / 10;
constexpr float kAudible = 1e-4f; // -80 dB: quieter leading samples are cut

} // namespace

// Reverb and chorus are off, so a sound ends with its own release and copies do not smear.
SoundBank::SoundBank(const std::string& soundfont)
    : m_settings(new_fluid_settings()) {
    fluid_settings_setnum(m_settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setint(m_settings, "synth.reverb.active", 0);
    fluid_settings_setint(m_settings, "synth.chorus.active", 0);
    fluid_settings_setint(m_settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(m_settings, "synth.gain", 0.5);
    m_synth = new_fluid_synth(m_settings);
    if (m_synth == nullptr || fluid_synth_sfload(m_synth, soundfont.c_str(), 1) == FLUID_FAILED) {
        // The destructor does not run when the constructor throws, so both handles are freed here.
        if (m_synth != nullptr) {
            delete_fluid_synth(m_synth);
        }
        delete_fluid_settings(m_settings);
        throw std::runtime_error("cannot load the soundfont " + soundfont);
    }
}

SoundBank::~SoundBank() {
    // The synth was built from the settings, so it goes first.
    delete_fluid_synth(m_synth);
    delete_fluid_settings(m_settings);
}

const std::vector<float>& SoundBank::render(const Sound& sound) {
    const auto kept = m_sounds.find(sound);
    if (kept != m_sounds.end()) {
        return kept->second;
    }
    // Stops what the previous note left sounding and resets the channels' programs, so the program
    // change must come after it.
    fluid_synth_system_reset(m_synth);
    if (sound.channel != kDrumChannel) {
        fluid_synth_program_change(m_synth, sound.channel, sound.program);
    }
    std::vector<float> mono;
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    const auto write = [&](int frames) {
        for (int done = 0; done < frames; done += kBlock) {
            fluid_synth_write_float(m_synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
            const int count = std::min(kBlock, frames - done);
            for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
                mono.push_back(0.5f * (left[i] + right[i]));
            }
        }
    };
    fluid_synth_noteon(m_synth, sound.channel, sound.key, sound.velocity);
    write(sound.lengthSamples);
    fluid_synth_noteoff(m_synth, sound.channel, sound.key);
    write(kReleaseSamples);

    const auto audible = [](float x) {
        return std::abs(x) >= kAudible;
    };
    const auto first = std::find_if(mono.begin(), mono.end(), audible);
    // base() points one past the last audible sample. With none audible, `first` is the end and
    // `last` the beginning; the max below then gives an empty sound instead of a reversed range.
    const auto last = std::find_if(mono.rbegin(), mono.rend(), audible).base();
    std::vector<float> trimmed(first, std::max(first, last));
    // Map entries do not move on insertion, so references returned earlier stay valid.
    return m_sounds.emplace(sound, std::move(trimmed)).first->second;
}

} // namespace zuvalo::temposet
