/*
 * Turns notes into step-file lines and back, leaving the format of a line to FormatStepLine and
 * ReadNoteLine, so copied text and pasted text follow the same rules.
 */
#include "editor/StepClipboard.h"

#include "base/Error.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"
#include "stepdata/StepText.h"

#include <algorithm>

namespace zuvalo::editor {

std::string ClipboardText(const std::vector<Note>& notes) {
    std::string text;
    // "L 1520" with its CR LF takes 8 characters. Ten a note covers a one-letter lane with a time
    // of six digits, and longer text just makes the string grow.
    text.reserve(notes.size() * 10);
    for (const Note& note : notes) {
        text += FormatStepLine(kLanes.at(note.lane), note.timeMs);
        text += "\r\n";
    }
    return text;
}

std::vector<Note> NotesFromClipboardText(std::string_view text) {
    std::vector<Note> notes;
    for (const std::string& line : SplitStepText(text)) {
        const std::size_t from = line.find_first_not_of(" \t");
        if (from == std::string::npos) {
            continue;
        }
        const std::size_t to = line.find_last_not_of(" \t");
        // `to` is the index of the last character kept, hence the + 1: "  L 1520 " gives from 2,
        // to 7 and a length of 6.
        if (const auto note = ReadNoteLine(std::string_view(line).substr(from, to + 1 - from))) {
            notes.push_back(Note{note->timeMs, 0, static_cast<std::uint8_t>(note->lane), false});
        }
    }
    if (notes.empty()) {
        throw Error(kNothingToPaste);
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Note& a, const Note& b) { return a.timeMs < b.timeMs; });
    return notes;
}

} // namespace zuvalo::editor
