/*
 * Works out changes of musical time as values: the caller's notes and map stay as they are, and a
 * TimeChange carries the notes before and after with the new map. LineAtCursor picks the span,
 * which InsertTime or RemoveTime then applies to everything from there on. Notes are moved by way
 * of their grid lines, since their stored times are rounded and the lines are not. WholeBarsBeats
 * stands apart and measures, in beats, how far a duplicate has to move.
 */
#include "editor/TimeAtCursor.h"

#include "editor/NoteTransforms.h"

#include <algorithm>
#include <cmath>

namespace zuvalo::editor {
namespace {

constexpr double kMsPerMinute = 60000.0;
// The longest bar a map can hold: kMaxBeatsPerBar beats at kMinBpm.
constexpr double kLongestBarMs = tempo::kMaxBeatsPerBar * kMsPerMinute / tempo::kMinBpm;

// The first note a span starting at `fromMs` holds: the one at the line's rounded time or later.
std::size_t FirstAtOrAfter(const std::vector<Note>& notes, double fromMs) {
    // A note on a line at 1000.4 ms is stored at 1000, so a search from 1000.4 would miss it,
    // while one from the rounded 1000 finds it. The binary search needs the notes in time order.
    const double rounded = std::floor(fromMs + 0.5);
    return static_cast<std::size_t>(
        std::lower_bound(notes.begin(), notes.end(), rounded,
                         [](const Note& note, double t) { return note.timeMs < t; }) -
        notes.begin());
}

// `note` carried with its line `deltaMs` later (negative: earlier).
Note Carried(const tempo::TempoMap& map, Note note, double deltaMs) {
    // `map` has to be the one from before the change, as the note still sits on its old line.
    const double lineMs = map.nearestLineMs(note.timeMs, kCommonDivisor);
    note.timeMs = CarriedWithLine(note.timeMs, lineMs, lineMs + deltaMs);
    return note;
}

} // namespace

double GridLineLengthMs(const tempo::TempoMap& map, double ms, int divisor) {
    // At 120 beats a minute and divisor 4 a line lasts 60000 / 120 / 4 = 125 ms. The 0 for an
    // empty map or a divisor below 1 makes InsertTime and RemoveTime change nothing.
    return map.empty() || divisor < 1 ? 0.0 : kMsPerMinute / map.bpmAt(ms) / divisor;
}

TimeSpan LineAtCursor(const tempo::TempoMap& map, std::int32_t cursorMs, int divisor) {
    const double fromMs = map.nearestLineMs(cursorMs, divisor);
    // The tempo is read at the line found, not at the cursor, which may lie on the other side of a
    // tempo change.
    return TimeSpan{fromMs, GridLineLengthMs(map, fromMs, divisor)};
}

TimeChange InsertTime(const std::vector<Note>& notes, const tempo::TempoMap& map, TimeSpan span) {
    TimeChange change;
    change.map = map;
    // Written as a negated comparison so that a length that is not a number also changes nothing.
    if (map.empty() || !(span.lengthMs > 0.0)) {
        return change;
    }
    const std::size_t first = FirstAtOrAfter(notes, span.fromMs);
    change.from.assign(notes.begin() + static_cast<std::ptrdiff_t>(first), notes.end());
    change.to.reserve(change.from.size());
    for (const Note& note : change.from) {
        change.to.push_back(Carried(map, note, span.lengthMs));
    }
    std::vector<tempo::TempoSegment> segments = map.segments();
    for (tempo::TempoSegment& segment : segments) {
        // The tolerance takes a segment that starts a rounding error before the span as starting
        // with it. Without it the segment would stay behind while the notes on its first line
        // move.
        if (segment.beatMs >= span.fromMs - tempo::kSameLineMs) {
            segment.beatMs += span.lengthMs;
        }
    }
    change.map = tempo::TempoMap(std::move(segments));
    return change;
}

TimeChange RemoveTime(const std::vector<Note>& notes, const tempo::TempoMap& map, TimeSpan span) {
    TimeChange change;
    change.map = map;
    if (map.empty() || !(span.lengthMs > 0.0)) {
        return change;
    }
    const double endMs = span.fromMs + span.lengthMs;
    const std::size_t first = FirstAtOrAfter(notes, span.fromMs);
    const std::size_t after = FirstAtOrAfter(notes, endMs);
    // `from` holds the notes that go, followed by those that move, so `to` pairs with the end of
    // `from`. For a span from 1000 to 1500 and notes at 900, 1000, 1250 and 1500, `from` gets the
    // last three and `to` only the one from 1500.
    change.from.assign(notes.begin() + static_cast<std::ptrdiff_t>(first), notes.end());
    change.to.reserve(notes.size() - after);
    for (std::size_t i = after; i < notes.size(); ++i) {
        change.to.push_back(Carried(map, notes[i], -span.lengthMs));
    }
    std::vector<tempo::TempoSegment> kept;
    std::optional<tempo::TempoSegment> inside; // the last one starting inside the span
    for (const tempo::TempoSegment& segment : map.segments()) {
        if (segment.beatMs < span.fromMs - tempo::kSameLineMs) {
            kept.push_back(segment);
        } else if (segment.beatMs < endMs - tempo::kSameLineMs) {
            inside = segment;
        } else {
            tempo::TempoSegment moved = segment;
            moved.beatMs -= span.lengthMs;
            kept.push_back(moved);
        }
    }
    if (inside) {
        inside->beatMs = span.fromMs;
        kept.push_back(*inside);
    }
    change.map = tempo::TempoMap(std::move(kept));
    return change;
}

std::optional<double> WholeBarsBeats(const tempo::TempoMap& map, std::int32_t firstMs,
                                     std::int32_t lastMs) {
    if (map.empty()) {
        return std::nullopt;
    }
    // A line at t - 0.5 ms up to (not including) t + 0.5 rounds to t.
    const double firstEdge = firstMs + 0.5;
    std::optional<double> before;
    // Looking back by the longest bar lets even the slowest bar show its line. The loop runs on to
    // the last match, the bar line nearest to the note; a line exactly on the edge rounds to the
    // next millisecond and is left out.
    for (const tempo::GridLine& line : map.linesBetween(firstEdge - kLongestBarMs, firstEdge, 1)) {
        if (line.kind == tempo::LineKind::Bar && line.ms < firstEdge) {
            before = line.ms;
        }
    }
    // A bar line that rounds to the last note's own time lies before this edge, so a note on a bar
    // line takes in the bar it starts. With four beats of 500 ms to a bar, notes from 500 to 2000
    // reach from the line at 0 to the one at 4000, which is 8 beats.
    const double lastEdge = lastMs + 0.5;
    std::optional<double> after;
    for (const tempo::GridLine& line : map.linesBetween(lastEdge, lastEdge + kLongestBarMs, 1)) {
        if (line.kind == tempo::LineKind::Bar) {
            after = line.ms;
            break;
        }
    }
    if (!before || !after) {
        return std::nullopt;
    }
    return std::round(map.beatAt(*after) - map.beatAt(*before));
}

} // namespace zuvalo::editor
