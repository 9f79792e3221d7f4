#pragma once

#include "analysis/MusicSamples.h"

#include <atomic>
#include <optional>
#include <vector>

namespace zuvalo::analysis {

// Where a sound starts in the music: ms from the start of the song (fractional, to the sample),
// how loud its attack is (the rise in level over its first 20 ms, in full scale 0..1) and how
// much of that rise lies below 150 Hz (a kick, a bass note, a drum's body; same scale).
struct Onset {
    double ms = 0;
    float strength = 0;
    float low = 0;
};

// How onsets are found; the defaults are the measured ones (see Onsets.cpp).
struct OnsetSettings {
    const char* method = "hfc"; // aubio's onset detection function
    float threshold = 0.3F;     // aubio's peak-picking threshold
    float silenceDb = -60.0F;   // an onset whose level rises less than this (dB full scale) is none
    double minGapMs = 25.0;     // onsets closer than this are one
    unsigned threads = 0;       // a song of a minute or more is searched in this many parts side
                                // by side (0: one per core, at most 4)
};

// The onsets of `music` in time order: aubio's onset detection finds each within a few ms, then
// each is placed on the sample where its attack rises out of what came before, from the
// high-passed signal around it. A song in which "hfc" hears almost nothing (loud noise) is
// searched again with spectral flux, and one where fewer than two onsets a second are heard
// (noise, or sparse music) also in its low band, for the kicks and bass notes heard nowhere else.
// Runs on any thread (meant for a worker); long songs are searched in parts side by side. Returns
// what it has found so far when `cancel` becomes true.
std::vector<Onset> FindOnsets(const MusicSamples& music, const OnsetSettings& settings = {},
                              const std::atomic<bool>* cancel = nullptr);

// The onset of `onsets` (in time order) nearest to `ms` and at most `withinMs` away, or nothing;
// of two equally near, the earlier.
std::optional<Onset> NearestOnset(const std::vector<Onset>& onsets, double ms, double withinMs);

// The sample index where the attack of the sound found near `approxFrame` begins: the first
// sample, going back from the first point of the attack at half its loudest, whose high-passed
// energy (over a 1 ms window centred on it) is above 1 % of the way from the level before to
// that loudest point. `earliest` bounds the search (the previous onset).
double RefineOnsetFrame(const std::vector<float>& mono, int sampleRate, double approxFrame,
                        double earliest = 0);

} // namespace zuvalo::analysis
