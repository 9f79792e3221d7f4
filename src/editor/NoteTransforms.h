#pragma once

#include "editor/Chart.h"
#include "tempo/TempoMap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zuvalo::editor {

// Edits as pure functions: each takes notes (any subset of a chart, e.g. its selection, in chart
// order) and returns them changed, one for one in the same order, ids and selection kept. Times
// are held to kEarliestMs..kLatestMs (a note read below kEarliestMs is not moved further down).
// Whether two notes now share a millisecond and a lane is the caller's to settle. Any thread.

// Where each lane goes: lane i becomes lanes[i].
using LanePermutation = std::array<std::uint8_t, kLaneCount>;

// Lanes mirrored left to right: L<->R, A<->B, X<->Y.
std::vector<Note> MirrorLanes(std::vector<Note> notes);

// Every lane one step right (`direction` > 0) or left (< 0), the outermost wrapping round.
std::vector<Note> RotateLanes(std::vector<Note> notes, int direction);

// Every note's lane through `permutation`: notes at one instant stay in different lanes.
std::vector<Note> PermuteLanes(std::vector<Note> notes, const LanePermutation& permutation);

// A permutation of the six lanes drawn from `seed`, never the one that leaves every lane where it
// is. The same seed gives the same permutation on every machine and build.
LanePermutation ShufflePermutation(std::uint64_t seed);

// The notes in reverse within their own span: each time t becomes first + last - t.
std::vector<Note> ReverseTimes(std::vector<Note> notes);

// The distances from the earliest note scaled by `factor` (2: expand 2:1, 0.5: compress 1:2).
// With a map, in beats: a note on a grid line lands on a line (at twice the divisor when
// compressed), and one off the grid keeps its whole-ms distance from its line. Without, in ms,
// rounded to the nearest.
std::vector<Note> ScaleTimes(std::vector<Note> notes, double factor, const tempo::TempoMap& map);

// The notes moved so the earliest lands on `atMs`, the distances between them kept (a paste).
std::vector<Note> MoveEarliestTo(std::vector<Note> notes, std::int32_t atMs);

// The notes moved `beats` later on `map`'s grid (negative: earlier), each keeping its whole-ms
// distance from its line. Needs a map.
std::vector<Note> ShiftByBeats(std::vector<Note> notes, double beats, const tempo::TempoMap& map);

// Lines that every divisor of the grid's ladder falls on (sixteenths and triplets alike): a note's
// place on the grid is read at this many lines a beat when the grid moves under it.
inline constexpr int kCommonDivisor = 48;

// A note time carried along when its grid line moves: its line (the nearest at kCommonDivisor,
// fractional ms) goes to `newLineMs`, and the note keeps its whole-ms distance from the line's
// rounded time, so a note on a line lands on the new line rounded to the nearest ms. Held to
// kEarliestMs..kLatestMs as above.
std::int32_t CarriedWithLine(std::int32_t timeMs, double lineMs, double newLineMs);

// A time worked out in wider arithmetic, held to kEarliestMs..kLatestMs; a note that was already
// below kEarliestMs (`fromMs`) may stay as low as it was.
std::int32_t HeldTime(double timeMs, std::int32_t fromMs);

} // namespace zuvalo::editor
