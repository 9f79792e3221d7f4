#pragma once

#include "stepdata/StepText.h"

#include <cstddef>
#include <cstdint>

namespace zuvalo::calibration {

// A chart with the author's offset taken off.
struct OffsetTakenOff {
    StepList lines;
    std::size_t moved = 0;   // notes moved by the whole offset
    std::size_t clamped = 0; // notes that met the edge of the time range and stopped there
};

// Takes `offsetMs` (the author's lateness, whole ms; positive: late) off every note of a step
// file: a note at 1000 with +23 goes to 977. Notes stop at 0 ms (one already below 0 stays where
// it is) and at the largest time a step file holds; the file's order and every line that is not
// a note stay as they were. Pure; any thread.
OffsetTakenOff TakeOffOffset(const StepList& lines, std::int32_t offsetMs);

} // namespace zuvalo::calibration
