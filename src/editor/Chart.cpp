/*
 * Splits the lines of a step file into notes and other lines, and joins them again for writing. An
 * other line remembers the id of the note it followed, not a position, so it travels with that
 * note when times change. Code that changes times through mutableNotes() must call sort() before
 * lowerBound() or toLines(), as both rely on the order.
 */
#include "editor/Chart.h"

#include "stepdata/IntegerRule.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <algorithm>
#include <unordered_map>

namespace zuvalo::editor {
// The same reading as the step line's: the first character is the letter, the second is
// skipped, the rest is the time.
std::optional<NoteLine> ReadNoteLine(std::string_view line) {
    if (line.size() < 3) {
        return std::nullopt;
    }
    const Lane* lane = LaneForLetter(line.substr(0, 1));
    if (lane == nullptr) {
        return std::nullopt;
    }
    const auto parsed = ParseInteger(line.substr(2));
    if (!parsed) {
        return std::nullopt;
    }
    // The indicator counts from 1, the lane index from 0.
    return NoteLine{lane->indicator - 1, *parsed};
}

Chart Chart::fromLines(const StepList& lines) {
    Chart chart;
    chart.m_notes.reserve(lines.size());
    std::uint32_t lastId = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto note = ReadNoteLine(lines[i]);
        if (!note) {
            // For the lines "L 30", "" and "L 10" the empty one gets afterId 1 and lineNumber 2,
            // and is written last, since its note sorts after "L 10".
            chart.m_kept.push_back(KeptLine{lastId, i + 1, lines[i]});
            continue;
        }
        lastId = chart.takeNextId();
        chart.m_notes.push_back(
            Note{note->timeMs, lastId, static_cast<std::uint8_t>(note->lane), false});
    }
    chart.sort();
    return chart;
}

StepList Chart::toLines() const {
    StepList lines;
    lines.reserve(m_notes.size() + m_kept.size());
    // The kept lines by the note they follow, in their own order.
    std::unordered_map<std::uint32_t, std::vector<const KeptLine*>> after;
    for (const KeptLine& kept : m_kept) {
        after[kept.afterId].push_back(&kept);
    }
    // A kept line is written only when its note is met, so its afterId must be 0 or the id of a
    // note still in the chart.
    const auto writeAfter = [&](std::uint32_t id) {
        if (after.empty()) {
            return;
        }
        const auto found = after.find(id);
        if (found == after.end()) {
            return;
        }
        for (const KeptLine* kept : found->second) {
            lines.push_back(kept->text);
        }
    };
    writeAfter(0);
    for (const Note& note : m_notes) {
        lines.push_back(FormatStepLine(kLanes.at(note.lane), note.timeMs));
        writeAfter(note.id);
    }
    return lines;
}

void Chart::sort() {
    // Ids are unique, so no two notes compare equal and std::sort, though not stable, has just one
    // possible result. The check spares charts already in order the sort.
    if (!std::is_sorted(m_notes.begin(), m_notes.end(), NoteBefore)) {
        std::sort(m_notes.begin(), m_notes.end(), NoteBefore);
    }
}

std::size_t Chart::lowerBound(std::int32_t timeMs) const {
    const auto at =
        std::lower_bound(m_notes.begin(), m_notes.end(), timeMs,
                         [](const Note& note, std::int32_t t) { return note.timeMs < t; });
    return static_cast<std::size_t>(at - m_notes.begin());
}

std::size_t Chart::indexOf(std::uint32_t id) const {
    // Notes are ordered by time, so their ids follow no order a binary search could use.
    const auto at = std::find_if(m_notes.begin(), m_notes.end(),
                                 [id](const Note& note) { return note.id == id; });
    return static_cast<std::size_t>(at - m_notes.begin());
}

} // namespace zuvalo::editor
