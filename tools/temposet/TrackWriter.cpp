/*
 * Produces the audio and the truth files of a track by two routes. Written notes are summed sample
 * by sample from the bank's sounds, while a MIDI file is played whole by a fluidsynth player of
 * its own and its truth computed separately from the parsed tempo map. Master brings a mix to a
 * fixed peak and adds noise; it belongs before WriteTrack, which stores the samples as they are
 * given.
 */
#include "TrackWriter.h"

#include "media/MidiFile.h"

#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <stdexcept>

namespace zuvalo::temposet {
namespace {

// Half of full scale leaves room for the noise: at a `noiseDb` of 0 or less the noise adds at most
// another 0.5, so the sum stays within 1.0.
constexpr float kPeak = 0.5f;

// Only a failure to open throws; an empty file comes back as an empty vector, which the caller's
// size check rejects.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tempo map from the time of each quarter note: a new segment wherever a quarter's length
// differs from the one before.
Truth MidiTruth(const MidiFile& midi, int ticksPerQuarter, const MidiExcerpt& excerpt) {
    Truth truth;
    // Added to the default tolerance, not put in its place.
    truth.toleranceMs += kMidiSlackMs;
    const double endMs = excerpt.seconds * 1000.0;
    for (std::int64_t quarter = 0;; ++quarter) {
        const double ms = midi.secondsAtTick(quarter * ticksPerQuarter) * 1000.0;
        if (ms >= endMs) {
            break;
        }
        truth.beatsMs.push_back(ms);
        // The next quarter is looked up even when it lies past the excerpt's end, so the last beat
        // has a length too. A quarter of 500 ms gives 60000 / 500 = 120 BPM. One with a tempo
        // change inside it gets its mean tempo: 450 ms gives 133.33 BPM, as a segment of its own.
        const double next = midi.secondsAtTick((quarter + 1) * ticksPerQuarter) * 1000.0;
        const double bpm = 60000.0 / (next - ms);
        if (truth.segments.empty() || std::abs(truth.segments.back().bpm - bpm) > 1e-6) {
            truth.segments.push_back({ms, bpm, excerpt.beatsPerBar});
        }
    }
    return truth;
}

} // namespace

std::vector<float> MixNotes(const std::vector<Note>& notes, SoundBank& bank,
                            std::int64_t lengthSamples) {
    std::vector<float> mix(static_cast<std::size_t>(lengthSamples));
    for (const Note& note : notes) {
        const std::vector<float>& sound = bank.render(note.sound);
        const auto at = static_cast<std::size_t>(note.sample);
        // The inner min keeps the unsigned subtraction from wrapping when a note starts past the
        // end: at 1000 in a mix of 900 the count is 900 - 900 = 0. A sound running over the end is
        // cut there.
        const std::size_t count = std::min(sound.size(), mix.size() - std::min(at, mix.size()));
        for (std::size_t i = 0; i < count; ++i) {
            mix[at + i] += note.gain * sound[i];
        }
    }
    return mix;
}

void Master(std::vector<float>& mono, double noiseDb, unsigned seed) {
    float peak = 0;
    for (const float x : mono) {
        peak = std::max(peak, std::abs(x));
    }
    // A silent mix has no peak to divide by and keeps its level.
    const float scale = peak > 0 ? kPeak / peak : 1.0f;
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    // The level compares peak with peak: -12 dB gives 0.5 * 0.251, about 0.126. At -1000 dB the
    // factor is 1e-50, too small for a float, so the noise becomes exactly 0.
    const auto noise = kPeak * static_cast<float>(std::pow(10.0, noiseDb / 20.0));
    for (float& x : mono) {
        x = x * scale + noise * uniform(random);
    }
}

void WriteTrack(const std::string& dir, const std::string& name, const std::vector<float>& mono,
                const Truth& truth) {
    const std::string base = dir + "/" + name;
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open((base + ".wav").c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // With no handle to ask, libsndfile reports the error of the failed open through a null
        // one.
        throw std::runtime_error("cannot write " + base + ".wav: " + sf_strerror(nullptr));
    }
    const auto frames = static_cast<sf_count_t>(mono.size());
    // The result is checked only at the end, together with both text files, so the WAV file is
    // closed whatever happened.
    const bool written = sf_writef_float(file, mono.data(), frames) == frames;
    sf_close(file);
    std::ofstream tempo(base + ".tempo");
    tempo << "# first beat ms, BPM, beats per bar\n";
    for (const tempo::TempoSegment& segment : truth.segments) {
        char line[96];
        std::snprintf(line, sizeof line, "%.4f %.6f %d\n", segment.beatMs, segment.bpm,
                      segment.beatsPerBar);
        tempo << line;
    }
    std::ofstream beats(base + ".beats");
    beats << "# every beat, ms from the start; tolerance " << truth.toleranceMs << " ms\n";
    for (const double ms : truth.beatsMs) {
        char line[32];
        std::snprintf(line, sizeof line, "%.4f\n", ms);
        beats << line;
    }
    if (!written || !tempo || !beats) {
        throw std::runtime_error("cannot write all of " + base);
    }
}

// The number is the beats per bar; the length stays at the default 30 s for each entry.
std::vector<MidiExcerpt> MidiExcerpts() {
    return {
        {"5432gone_redfarn.mid", 5},
        {"boogi_marabi_redfarn.mid", 3},
        {"busy_schedule.mid", 4},
        {"careless_perc_redfarn.mid", 4},
        {"chemistry_lab.mid", 4},
        {"coconut_run2.mid", 4},
        {"flying_scotsman.mid", 4},
        {"harp_harmony.mid", 4},
        {"keep_on_rolling.mid", 4},
        {"say_what_redfarn.mid", 4},
        {"train_filled_with_cash.mid", 4},
        {"ttsong_iv_imuh3.mid", 4},
        {"tttheme2.mid", 4},
        {"run_for_your_life.mid", 4},
    };
}

RenderedExcerpt RenderMidiExcerpt(const std::string& path, const MidiExcerpt& excerpt,
                                  const std::string& soundfont) {
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // The header chunk of a Standard MIDI File takes 14 bytes, the last two being the time
    // division. Its top bit marks SMPTE frames, which have no fixed number of ticks per quarter.
    if (bytes.size() < 14 || (bytes[12] & 0x80U) != 0) {
        throw std::runtime_error(path + " does not count its time in quarter notes");
    }
    // The high byte comes first: 0x01 0xE0 is 256 + 224 = 480 ticks.
    const int ticksPerQuarter = (bytes[12] << 8) | bytes[13];
    RenderedExcerpt out;
    out.truth = MidiTruth(MidiFile::parse(bytes), ticksPerQuarter, excerpt);

    // Declared in the order settings, synth, player, so they are destroyed in reverse and none
    // outlives what it was built on.
    const std::unique_ptr<fluid_settings_t, void (*)(fluid_settings_t*)> settings(
        new_fluid_settings(), delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kSampleRate);
    fluid_settings_setint(settings.get(), "synth.cpu-cores", 1);
    fluid_settings_setnum(settings.get(), "synth.gain", 0.5);
    // The player's clock then follows the samples rendered, not the system timer; rendering here
    // runs at its own pace and would otherwise lose the tempo.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    const std::unique_ptr<fluid_synth_t, void (*)(fluid_synth_t*)> synth(
        new_fluid_synth(settings.get()), delete_fluid_synth);
    if (!synth || fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        throw std::runtime_error("cannot load the soundfont " + soundfont);
    }
    const std::unique_ptr<fluid_player_t, void (*)(fluid_player_t*)> player(
        new_fluid_player(synth.get()), delete_fluid_player);
    if (!player || fluid_player_add_mem(player.get(), bytes.data(), bytes.size()) != FLUID_OK ||
        fluid_player_play(player.get()) != FLUID_OK) {
        throw std::runtime_error("fluidsynth cannot play " + path);
    }
    const auto frames = static_cast<std::size_t>(std::lround(excerpt.seconds * kSampleRate));
    std::vector<float> left(frames);
    std::vector<float> right(frames);
    // One call renders the whole excerpt. When the piece ends sooner, the buffers still get their
    // full length.
    fluid_synth_write_float(synth.get(), static_cast<int>(frames), left.data(), 0, 1, right.data(),
                            0, 1);
    fluid_player_stop(player.get());
    out.mono.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        out.mono[i] = 0.5f * (left[i] + right[i]);
    }
    return out;
}

} // namespace zuvalo::temposet
