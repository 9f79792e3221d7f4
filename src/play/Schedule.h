#pragma once

#include "play/Judge.h"
#include "stepdata/LeadTime.h"

#include <cstdint>
#include <vector>

namespace zuvalo::play {

// How long a note takes to rise from the bottom of the stage to its receptor, in song ms: the
// game's (and the previewer's) lead time.
inline constexpr std::int32_t kRiseMs = kNoteLeadTimeMs;
// How long play goes on after the last note, in song ms.
inline constexpr std::int32_t kTailMs = 2000;

// Where a test play from the cursor begins: kRiseMs of song time before the cursor, so the first
// note rises the whole way. Before the music's start that time passes in silence.
struct LeadIn {
    std::int32_t startMs = 0;     // the song time play begins at (negative: before the music)
    std::int32_t musicFromMs = 0; // where the music starts playing (never before 0)
    double silenceMs = 0;         // real ms of silence before the music starts, at the rate
};
// `rate` > 0: the playback rate (0.5: half speed, so the silence lasts twice as long).
LeadIn LeadInFor(std::int32_t cursorMs, double rate);

// The notes a play from `cursorMs` plays: those at or after it, in time order (of notes at one
// time, in the order given). `notes` may be in any order.
std::vector<PlayNote> NotesFrom(const std::vector<PlayNote>& notes, std::int32_t cursorMs);

// The song time a play of `notes` (in time order) ends at: kTailMs after the last note (after
// the cursor when there is none), or the music's end when that comes first (`musicEndMs`,
// negative: no music).
std::int32_t PlayEndMs(const std::vector<PlayNote>& notes, std::int32_t cursorMs,
                       std::int32_t musicEndMs);

// The top row of a note at `noteMs` when the song is at `songMs`: it leaves `startRow` (the
// bottom of the stage) kRiseMs before its time and reaches row 0, its receptor's, at its time,
// rising in proportion to song time (so it stays true at every rate).
double NoteRow(std::int32_t noteMs, double songMs, double startRow);

} // namespace zuvalo::play
