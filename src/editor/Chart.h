#pragma once

#include "stepdata/StepText.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::editor {

// One press of the chart. Notes are ordered by time, then by id: ids grow in file order and new
// notes get the next one, so notes at the same millisecond keep their order through every edit.
struct Note {
    std::int32_t timeMs = 0;
    std::uint32_t id = 0;  // stable for the life of the chart; 0 is never a note
    std::uint8_t lane = 0; // index into kLanes (0..5, left to right)
    bool selected = false;
};

// Whether `a` comes before `b` in the chart.
inline bool NoteBefore(const Note& a, const Note& b) {
    return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.id < b.id;
}

// A line of the file that is not a note (a letter that is none of the six, a time that is not an
// integer, an empty line): kept as it was and written back after the note it followed.
struct KeptLine {
    std::uint32_t afterId = 0;  // the note it follows; 0: before every note
    std::size_t lineNumber = 0; // 1-based, in the file it was read from
    std::string text;
};

// The lowest and highest time a note may be moved to, in ms. A note read from a file below
// kEarliestMs keeps its time but is never moved further down.
inline constexpr std::int32_t kEarliestMs = 0;
inline constexpr std::int32_t kLatestMs = INT32_MAX;

inline constexpr int kLaneCount = 6;

// A line of a step file read as a note: "L 1520" (a lane letter, one character, an integer time
// by the step file's integer rule).
struct NoteLine {
    int lane = 0; // index into kLanes
    std::int32_t timeMs = 0;
};
// The note a line holds, or nothing when it holds none.
std::optional<NoteLine> ReadNoteLine(std::string_view line);

// A chart: its notes in order and the lines kept verbatim. No Qt; any thread, one at a time.
class Chart {
public:
    // Reads the lines of a step file: "L 1520" (a lane letter, one character, an integer time by
    // the step file's integer rule) is a note; anything else is kept.
    static Chart fromLines(const StepList& lines);

    // The step file's lines: notes in order, each followed by the lines kept after it.
    StepList toLines() const;

    const std::vector<Note>& notes() const { return m_notes; }
    std::vector<Note>& mutableNotes() { return m_notes; }
    const std::vector<KeptLine>& keptLines() const { return m_kept; }
    std::vector<KeptLine>& mutableKeptLines() { return m_kept; }

    // The id the next added note gets.
    std::uint32_t takeNextId() { return m_nextId++; }

    // Puts the notes back in order after their times changed.
    void sort();

    // The index of the first note at or after `timeMs` (notes().size() when none is).
    std::size_t lowerBound(std::int32_t timeMs) const;

    // The index of the note with this id, or notes().size(). Linear.
    std::size_t indexOf(std::uint32_t id) const;

private:
    std::vector<Note> m_notes;
    std::vector<KeptLine> m_kept;
    std::uint32_t m_nextId = 1;
};

} // namespace zuvalo::editor
