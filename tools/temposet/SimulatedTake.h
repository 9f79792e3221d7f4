#pragma once

// A take as an author's hands would record it along a track of the set, for finding the grid
// from a chart's own notes.
#include "WrittenTracks.h"

#include <cstdint>
#include <vector>

namespace zuvalo::temposet {

struct SimulatedTake {
    double latenessMs = 0;             // every intended press this much late (0 to 40 ms)
    std::vector<std::int32_t> timesMs; // the presses, whole ms, in time order
    std::size_t strays = 0;            // how many of them lie on no beat
};

// Presses on the beats of `truth` (seven in ten beats), on half beats (one in four) and quarter
// beats (one in twenty each), each late by the take's constant lateness plus a Gaussian spread
// of σ 15 ms; then stray presses anywhere in the track, a tenth of all. The same take for the
// same `seed`.
SimulatedTake SimulateTake(const Truth& truth, unsigned seed);

} // namespace zuvalo::temposet
