#pragma once

// The written half of the tempo evaluation set: drum, bass and chord patterns at known tempi,
// each note placed at an exact sample, with the beats they were written on.
#include "tempo/TempoMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo::temposet {

constexpr int kSampleRate = 44100;
constexpr int kDrumChannel = 9; // General MIDI channel 10, counted from 0

// One sound of the General MIDI set, rendered once and copied wherever it is played.
struct Sound {
    int channel = kDrumChannel;
    int program = 0;
    int key = 36;
    int velocity = 100;
    int lengthSamples = kSampleRate / 2; // held this long, then released

    auto operator<=>(const Sound&) const = default;
};

// A sound placed at a sample of the track (its first audible sample lands there).
struct Note {
    std::int64_t sample = 0;
    Sound sound;
    float gain = 1.0f;
};

enum class Style {
    Rock,       // kick 1 and 3, snare 2 and 4, eighth hats, eighth bass
    Dance,      // kick on every beat, open hats and bass off the beat, clap 2 and 4
    Swing,      // ride with swung eighths, hats on 2 and 4, walking bass
    Syncopated, // kick and bass pushed off the beat, stabs on the "and"s
    Funk,       // sixteenth hats, kick on 1, the "a" of 1 and the "and" of 3
    Breakbeat,  // kick 1 and the "and" of 2, snare 2 and 4 with ghosts
    HalfTime,   // kick 1, snare 3 only, eighth hats
    Pads,       // a slow pad chord a bar, a soft rim on the bar, a held bass
    Sparse,     // a kick and a piano chord on 1 and 3, nothing else
    Waltz,      // 3/4: bass and kick on 1, chords on 2 and 3
};

// A written track: its tempo (one change at most, at a bar line), its pattern and its mix.
struct TrackSpec {
    std::string name;
    double bpm = 120.0;
    int beatsPerBar = 4;
    double firstBeatMs = 0.0; // the first beat, ms from the start of the track
    double seconds = 30.0;
    Style style = Style::Rock;
    int introBars = 0;      // bars of quiet pad only before the groove
    double noiseDb = -1000; // white noise against the mix's peak, dB (off far below)
    int changeBeat = 0;     // beat counted from the first at which the tempo becomes `bpm2`
    double bpm2 = 0.0;
};

// What a track's beats are: the tempo map and every beat in the track, ms from its start.
struct Truth {
    std::vector<tempo::TempoSegment> segments;
    std::vector<double> beatsMs;
    double toleranceMs = 2.0; // how far from a beat a found grid line may be and still count
};

// The written tracks of the set.
std::vector<TrackSpec> WrittenTracks();

// The beats of `spec` up to its end, and its tempo map.
Truth WrittenTruth(const TrackSpec& spec);

// Every note of `spec`, each at the sample of its written time (rounded to the nearest sample).
std::vector<Note> WrittenNotes(const TrackSpec& spec);

} // namespace zuvalo::temposet
