#pragma once

#include "editor/Chart.h"
#include "tempo/TempoMap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zuvalo::editor {

// Time opened or closed at the cursor on the beat grid: notes and tempo segments from there on
// move together, so the notes stay on the lines they were on. Pure functions; any thread.

// The length of one line of the grid at `divisor` lines a beat at `ms`, in ms (fractional); 0 for
// an empty map.
double GridLineLengthMs(const tempo::TempoMap& map, double ms, int divisor);

// The span of time a command opens or closes: from the grid line at `divisor` nearest to the
// cursor, one line of that divisor long (fractional ms). A note belongs where its time rounds
// to, as a note on a line is stored at the line's time rounded to the nearest ms.
struct TimeSpan {
    double fromMs = 0.0;
    double lengthMs = 0.0;
};
TimeSpan LineAtCursor(const tempo::TempoMap& map, std::int32_t cursorMs, int divisor);

// What a change of time does: the notes that move or go, as they were (in chart order), where
// those that move land (one for one, ids kept; notes that go are left out), and the new map.
struct TimeChange {
    std::vector<Note> from;
    std::vector<Note> to;
    tempo::TempoMap map;
};

// Opens `span`: every note at or after its start and every segment starting there or later move
// its length later. Needs a map (an empty one changes nothing).
TimeChange InsertTime(const std::vector<Note>& notes, const tempo::TempoMap& map, TimeSpan span);

// Closes `span`: the notes inside it go, later notes and segments move its length earlier. A
// segment starting inside it starts at the span's start instead (of several, the last one, in
// force at the span's end): its tempo goes on where the span was. Needs a map (an empty one
// changes nothing).
TimeChange RemoveTime(const std::vector<Note>& notes, const tempo::TempoMap& map, TimeSpan span);

// How many beats a duplicate of notes from `firstMs` to `lastMs` moves: from the bar line at or
// before the first note to the first bar line after the last one (a note counts as on a line
// when the line rounds to its time). Nothing for an empty map.
std::optional<double> WholeBarsBeats(const tempo::TempoMap& map, std::int32_t firstMs,
                                     std::int32_t lastMs);

} // namespace zuvalo::editor
