/*
 * Works out the timetable of a play with functions that share no state: where it begins, which
 * notes it has, when it ends and where a note is drawn. PlayEndMs relies on the time order
 * NotesFrom gives.
 */
#include "play/Schedule.h"

#include <algorithm>

namespace zuvalo::play {

LeadIn LeadInFor(std::int32_t cursorMs, double rate) {
    LeadIn lead;
    lead.startMs = cursorMs - kRiseMs;
    lead.musicFromMs = std::max(lead.startMs, 0);
    // A start of -600 at rate 0.5 takes 1200 real ms of silence.
    lead.silenceMs = lead.startMs < 0 ? -lead.startMs / rate : 0.0;
    return lead;
}

std::vector<PlayNote> NotesFrom(const std::vector<PlayNote>& notes, std::int32_t cursorMs) {
    std::vector<PlayNote> played;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(played),
                 [cursorMs](const PlayNote& note) { return note.timeMs >= cursorMs; });
    std::stable_sort(played.begin(), played.end(),
                     [](const PlayNote& a, const PlayNote& b) { return a.timeMs < b.timeMs; });
    return played;
}

std::int32_t PlayEndMs(const std::vector<PlayNote>& notes, std::int32_t cursorMs,
                       std::int32_t musicEndMs) {
    const std::int32_t last = notes.empty() ? cursorMs : notes.back().timeMs;
    const std::int32_t end = last + kTailMs;
    // Music that ends before the cursor counts as ending at it, so the end is never earlier than
    // the cursor.
    return musicEndMs >= 0 ? std::min(end, std::max(musicEndMs, cursorMs)) : end;
}

double NoteRow(std::int32_t noteMs, double songMs, double startRow) {
    return startRow * (noteMs - songMs) / kRiseMs;
}

} // namespace zuvalo::play
