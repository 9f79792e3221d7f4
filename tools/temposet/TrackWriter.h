#pragma once

// Puts a track of the tempo evaluation set together and writes it with its truth beside it.
#include "SoundBank.h"
#include "WrittenTracks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo::temposet {

// Mono samples at kSampleRate, `lengthSamples` long, with every note's sound added at its sample.
std::vector<float> MixNotes(const std::vector<Note>& notes, SoundBank& bank,
                            std::int64_t lengthSamples);

// Scales the mix to a common peak and adds white noise `noiseDb` below it (none at -1000),
// the same noise for the same `seed`.
void Master(std::vector<float>& mono, double noiseDb, unsigned seed);

// Writes DIR/NAME.wav (16-bit mono), DIR/NAME.tempo (one segment a line: first beat ms, BPM,
// beats per bar) and DIR/NAME.beats (one beat a line, ms). Throws std::runtime_error on failure.
void WriteTrack(const std::string& dir, const std::string& name, const std::vector<float>& mono,
                const Truth& truth);

// A real composition from a Standard MIDI File: its first `seconds`, beats counted in quarters.
struct MidiExcerpt {
    std::string file; // in the folder of MIDI files
    int beatsPerBar = 4;
    double seconds = 30.0;
};

// The compositions of the set, from Debian's openttd-openmsx.
std::vector<MidiExcerpt> MidiExcerpts();

// fluidsynth's own player is 1 to 3 ms late on a note, varying note to note: the excerpts keep
// that slack in their tolerance.
constexpr double kMidiSlackMs = 3.0;

struct RenderedExcerpt {
    std::vector<float> mono;
    Truth truth;
};

// Plays the excerpt through fluidsynth's MIDI player; the truth is the file's own tempo map.
// Throws std::runtime_error when the file cannot be read or played.
RenderedExcerpt RenderMidiExcerpt(const std::string& path, const MidiExcerpt& excerpt,
                                  const std::string& soundfont);

} // namespace zuvalo::temposet
