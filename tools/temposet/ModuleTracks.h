#pragma once

// Tracker modules rendered for the tempo evaluation set, every row's start known to the sample
// from the player itself, and the attacks of the notes on the rows.
#include "WrittenTracks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo::temposet {

// The longest cycle of row lengths a stretch of steady rows may have: a shuffle or a groove
// set by changing the speed every row or every few rows (long, long, short, short ...).
constexpr std::size_t kLongestCycle = 16;

// A stretch of steady rows: rows [firstRow, endRow] of a rendering (the last one's start is
// the stretch's end), whose lengths repeat every `cycle` rows (1, 2, 4 ... kLongestCycle);
// `rowSamples` is their mean length.
struct RowRun {
    std::size_t firstRow = 0;
    std::size_t endRow = 0;
    std::size_t cycle = 1;
    double rowSamples = 0;
};

// The stretches of steady rows in `rowStarts` (samples, rising): where every kLongestCycle
// consecutive rows last as long (within 2 samples) as those one row earlier. A change of speed
// or tempo starts another stretch; the stretches on either side of it overlap by
// kLongestCycle rows. Fewer rows than kLongestCycle + 1 give none.
std::vector<RowRun> SteadyRows(const std::vector<std::int64_t>& rowStarts);

struct RenderedModule {
    std::vector<float> mono;             // at kSampleRate
    std::vector<std::int64_t> rowStarts; // every row played, its first sample
    // The first audible sample of each note on a row (from the note's channel played alone:
    // where it rises above kAudible after silence, else the row's start, as the note cuts the
    // one before it), rising, one a sample.
    std::vector<std::int64_t> attacks;
};

// The level a note's first audible sample reaches (about -60 dBFS).
constexpr float kAudible = 0.001f;

// Plays the module at `path` once through (at most `maxSeconds`) with libopenmpt, reading the
// row being played after every sample. Throws std::runtime_error when it cannot be read. Only
// in make_tempo_set built with libopenmpt (ZUVALO_TEMPOSET_MODULES).
RenderedModule RenderModule(const std::string& path, double maxSeconds);

// The set's truth for a rendering: each stretch of steady rows as a segment (its first row's
// ms, its cycles of rows a minute, the rows in a cycle), its rows as the beats. The scoring
// decides which stretches are long enough to count.
Truth ModuleTruth(const RenderedModule& module);

} // namespace zuvalo::temposet
