#pragma once

#include "tempo/TempoMap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zuvalo::tempo {

// The fewest notes a tempo is found from, and how far a note may lie from the fitted grid and
// still count in the fit (ms).
inline constexpr std::size_t kMinFitNotes = 16;
inline constexpr double kFitOutlierMs = 25.0;
// The tempi looked for, in BPM.
inline constexpr double kFitMinBpm = 60.0;
inline constexpr double kFitMaxBpm = 240.0;
// The shortest stretch of song the notes must cover, in ms: kMinFitNotes notes a beat apart at
// kFitMaxBpm (15 beats, 3750 ms).
inline constexpr double kMinFitSpanMs = (kMinFitNotes - 1) * 60000.0 / kFitMaxBpm;

// The tempo map a chart's own notes show (a take is taps), and how well they fit it.
struct NoteFit {
    // One segment, or two where the notes show a steady tempo and then another. The first beat
    // is the beat line nearest to the first note that fits (the notes' own lateness included).
    std::vector<TempoSegment> segments;
    double onGridShare = 0.0; // notes within kFitOutlierMs of the grid the fit was made on
    double spreadMs = 0.0;    // the root mean square distance of those notes from it
};

// Finds the tempo from note times (ms, any order): the beat length from the notes folded over
// every beat length of kFitMinBpm..kFitMaxBpm, the level of the beat (beat, half or third of a
// beat) from how the notes fall on it, then a least squares fit of time against beat number,
// notes beyond kFitOutlierMs dropped and the fit made again. A tempo change shows as the first
// and the last third of the notes disagreeing; the boundary is where the two grids take over.
// Nothing for fewer than kMinFitNotes notes, notes within less than kMinFitSpanMs, or notes with
// no steady beat. Any thread; a few tens of ms for a 3-minute take.
std::optional<NoteFit> FitTempoToNotes(const std::vector<std::int32_t>& timesMs);

// The share of `timesMs` within kFitOutlierMs of the map's grid at `divisor` lines a beat, after
// taking off the notes' common lateness (their median distance from the grid). 0 for no notes
// or an empty map.
double NotesOnGridShare(const TempoMap& map, const std::vector<std::int32_t>& timesMs, int divisor);

} // namespace zuvalo::tempo
