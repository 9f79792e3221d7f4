/*
 * Turns a list of notes into a changed list by remapping lanes or recomputing times. On a tempo
 * map, a time edit finds each note's nearest line, reads that line as a beat, moves the beat and
 * carries the note along by its old offset. Without a map the milliseconds are worked on directly.
 * Times computed as doubles pass through HeldTime before they are stored as 32-bit values.
 */
#include "editor/NoteTransforms.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zuvalo::editor {
namespace {

// splitmix64: a small generator whose output is fixed by its definition, unlike the standard
// library's distributions, so a seed shown to the author gives the same shuffle everywhere.
std::uint64_t NextRandom(std::uint64_t& state) {
    // The caller's state advances with each draw, so one seed yields a sequence. Unsigned
    // arithmetic wraps here, and the mixing counts on that.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

// The beat number of a line, cleared of the rounding the map's arithmetic leaves on it.
double LineBeat(const tempo::TempoMap& map, double lineMs) {
    const double beat = map.beatAt(lineMs);
    // A beat read as 1.5000001 is 72.0000048 lines, close enough to 72 to become exactly 1.5. A
    // beat further from a line is returned as read.
    const double lines = std::round(beat * kCommonDivisor);
    return std::abs(beat * kCommonDivisor - lines) < 1e-3 ? lines / kCommonDivisor : beat;
}

// The time of the earliest of `notes` (not empty).
std::int32_t EarliestMs(const std::vector<Note>& notes) {
    return std::min_element(notes.begin(), notes.end(),
                            [](const Note& a, const Note& b) { return a.timeMs < b.timeMs; })
        ->timeMs;
}

// Halves go up on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round would
// give -3.
double Rounded(double ms) {
    return std::floor(ms + 0.5);
}

} // namespace

std::int32_t HeldTime(double timeMs, std::int32_t fromMs) {
    const double lowest = std::min(fromMs, kEarliestMs);
    // NaN compares false with both limits, so clamp would hand it on, and casting it to an integer
    // is undefined.
    if (std::isnan(timeMs)) {
        return fromMs;
    }
    return static_cast<std::int32_t>(std::clamp(timeMs, lowest, static_cast<double>(kLatestMs)));
}

std::int32_t CarriedWithLine(std::int32_t timeMs, double lineMs, double newLineMs) {
    // With a note at 1003, its line at 1000.4 and the new line at 1500.6, the offset is 3 and the
    // note lands on 1501 + 3 = 1504.
    const double offset = timeMs - Rounded(lineMs);
    return HeldTime(Rounded(newLineMs) + offset, timeMs);
}

std::vector<Note> MirrorLanes(std::vector<Note> notes) {
    for (Note& note : notes) {
        note.lane = static_cast<std::uint8_t>(kLaneCount - 1 - note.lane);
    }
    return notes;
}

std::vector<Note> RotateLanes(std::vector<Note> notes, int direction) {
    // A step left is written as kLaneCount - 1 steps right, because % of a negative sum would be
    // negative: with six lanes, lane 0 goes to (0 + 5) % 6 = 5.
    const int step = direction > 0 ? 1 : direction < 0 ? kLaneCount - 1 : 0;
    for (Note& note : notes) {
        note.lane = static_cast<std::uint8_t>((note.lane + step) % kLaneCount);
    }
    return notes;
}

std::vector<Note> PermuteLanes(std::vector<Note> notes, const LanePermutation& permutation) {
    for (Note& note : notes) {
        note.lane = permutation.at(note.lane);
    }
    return notes;
}

LanePermutation ShufflePermutation(std::uint64_t seed) {
    LanePermutation lanes{};
    std::iota(lanes.begin(), lanes.end(), std::uint8_t{0});
    const LanePermutation identity = lanes;
    std::uint64_t state = seed;
    // The lanes start as the identity, so at least one pass runs. The state carries on into a
    // redraw; starting it again from the seed would repeat the same result forever.
    while (lanes == identity) { // one draw in 720 is the identity: draw again
        for (std::size_t i = lanes.size() - 1; i > 0; --i) {
            // Each place swaps with one at or below it, itself included, so the array stays a
            // permutation throughout.
            const auto j = static_cast<std::size_t>(NextRandom(state) % (i + 1));
            std::swap(lanes[i], lanes[j]);
        }
    }
    return lanes;
}

std::vector<Note> ReverseTimes(std::vector<Note> notes) {
    if (notes.empty()) {
        return notes;
    }
    const auto [first, last] =
        std::minmax_element(notes.begin(), notes.end(),
                            [](const Note& a, const Note& b) { return a.timeMs < b.timeMs; });
    // Added in 64 bits, as two 32-bit times can overflow, and before the loop, which overwrites
    // the notes both iterators point at. Times 100, 200 and 400 give 500 and become 400, 300 and
    // 100, so the list now runs backwards in time.
    const std::int64_t sum = std::int64_t{first->timeMs} + last->timeMs;
    for (Note& note : notes) {
        note.timeMs = static_cast<std::int32_t>(sum - note.timeMs); // stays within first..last
    }
    return notes;
}

std::vector<Note> ScaleTimes(std::vector<Note> notes, double factor, const tempo::TempoMap& map) {
    if (notes.empty()) {
        return notes;
    }
    const std::int32_t first = EarliestMs(notes);
    if (map.empty()) {
        for (Note& note : notes) {
            // Multiplying by double{1} moves the subtraction out of 32-bit arithmetic. With the
            // first note at 1000 and a factor of 0.5, a note at 1500 goes to 1250.
            note.timeMs =
                HeldTime(Rounded(first + (double{1} * note.timeMs - first) * factor), note.timeMs);
        }
        return notes;
    }
    const double anchorBeat = LineBeat(map, map.nearestLineMs(first, kCommonDivisor));
    for (Note& note : notes) {
        const double lineMs = map.nearestLineMs(note.timeMs, kCommonDivisor);
        // With the anchor on beat 4 and a factor of 0.5, a line on beat 6 goes to beat 5. The
        // earliest note's own line stays put.
        const double beat = anchorBeat + (LineBeat(map, lineMs) - anchorBeat) * factor;
        note.timeMs = CarriedWithLine(note.timeMs, lineMs, map.msAt(beat));
    }
    return notes;
}

std::vector<Note> MoveEarliestTo(std::vector<Note> notes, std::int32_t atMs) {
    if (notes.empty()) {
        return notes;
    }
    const std::int32_t first = EarliestMs(notes);
    for (Note& note : notes) {
        note.timeMs = HeldTime(double{1} * atMs + (double{1} * note.timeMs - first), atMs);
    }
    return notes;
}

std::vector<Note> ShiftByBeats(std::vector<Note> notes, double beats, const tempo::TempoMap& map) {
    for (Note& note : notes) {
        const double lineMs = map.nearestLineMs(note.timeMs, kCommonDivisor);
        note.timeMs = CarriedWithLine(note.timeMs, lineMs, map.msAt(LineBeat(map, lineMs) + beats));
    }
    return notes;
}

} // namespace zuvalo::editor
