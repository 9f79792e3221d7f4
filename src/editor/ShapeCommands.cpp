/*
 * Carries out the editor's commands on the selection, the clipboard and stretches of time.
 * reshape() is given the notes to replace and the notes that take their place: paste and duplicate
 * pass an empty first list because they only add, while the lane and time edits pass the selection
 * before and after. Inserting and removing time pass a changed tempo map as well. Commands that
 * cannot work without a grid throw before anything is touched.
 */
#include "editor/ChartEditor.h"

#include "base/Error.h"
#include "editor/StepClipboard.h"
#include "editor/TimeAtCursor.h"

#include <algorithm>

// The chart editor's shaping commands: each takes its notes from the editor, asks the pure
// function that holds its rule, and hands the result to reshape() as one undo step.
namespace zuvalo::editor {
namespace {

// "Duplicate" with the key "G" gives "Duplicate needs a beat grid: G finds one"; with an empty key
// the text ends after "grid".
std::string NeedsGrid(std::string_view what, std::string_view findGridKey) {
    std::string message(what);
    message += " needs a beat grid";
    if (!findGridKey.empty()) {
        message += ": ";
        message += findGridKey;
        message += " finds one";
    }
    return message;
}

} // namespace

std::vector<Note> ChartEditor::selectedNotes() const {
    std::vector<Note> selected;
    selected.reserve(selectedCount());
    // Copied in the order of notes(), which duplicateSelected() relies on when it takes the front
    // and back as the ends of the selection.
    for (const Note& note : notes()) {
        if (note.selected) {
            selected.push_back(note);
        }
    }
    return selected;
}

std::string ChartEditor::copySelected() const {
    return ClipboardText(selectedNotes());
}

bool ChartEditor::paste(std::vector<Note> notes, std::int32_t cursorMs) {
    if (notes.empty()) {
        return false;
    }
    // Pasted notes are new, so they must not carry an id from elsewhere. A lane past the last is
    // held to the last: with six lanes, 9 becomes 5.
    for (Note& note : notes) {
        note.id = 0;
        note.selected = true;
        note.lane = static_cast<std::uint8_t>(std::min<int>(note.lane, kLaneCount - 1));
    }
    // Comes after the empty check, so pasting nothing leaves the selection alone; afterwards the
    // pasted notes are the selected ones.
    clearSelection();
    return reshape({}, MoveEarliestTo(std::move(notes), snapped(cursorMs)));
}

bool ChartEditor::pasteText(std::string_view text, std::int32_t cursorMs) {
    return paste(NotesFromClipboardText(text), cursorMs);
}

bool ChartEditor::duplicateSelected() {
    // Checked before the selection, so a missing grid is reported even when nothing is selected.
    if (m_tempo.empty()) {
        throw Error(DuplicateNeedsGridMessage(m_findGridKey));
    }
    std::vector<Note> selected = selectedNotes();
    if (selected.empty()) {
        return false;
    }
    const auto beats = WholeBarsBeats(m_tempo, selected.front().timeMs, selected.back().timeMs);
    if (!beats) {
        return false;
    }
    // The shift keeps each note's selected flag, so once the old selection is cleared the copies
    // are selected and can be duplicated again.
    std::vector<Note> copies = ShiftByBeats(std::move(selected), *beats, m_tempo);
    for (Note& note : copies) {
        note.id = 0;
    }
    clearSelection();
    return reshape({}, std::move(copies));
}

bool ChartEditor::reshapeSelected(std::vector<Note> (*transform)(std::vector<Note>)) {
    std::vector<Note> selected = selectedNotes();
    // The transform takes its notes by value, so `selected` still holds the originals that
    // reshape() needs for its first list. Only functions with no further argument fit this
    // pointer; rotating, shuffling and scaling repeat the same steps with theirs.
    std::vector<Note> changed = transform(selected);
    return reshape(std::move(selected), std::move(changed));
}

bool ChartEditor::mirrorSelected() {
    return reshapeSelected(MirrorLanes);
}

bool ChartEditor::reverseSelected() {
    return reshapeSelected(ReverseTimes);
}

bool ChartEditor::rotateSelectedLanes(int direction) {
    std::vector<Note> selected = selectedNotes();
    std::vector<Note> changed = RotateLanes(selected, direction);
    return reshape(std::move(selected), std::move(changed));
}

std::optional<LanePermutation> ChartEditor::shuffleSelectedLanes(std::uint64_t seed) {
    std::vector<Note> selected = selectedNotes();
    const LanePermutation permutation = ShufflePermutation(seed);
    std::vector<Note> changed = PermuteLanes(selected, permutation);
    // The permutation is returned only when reshape() reports a change, so a caller never shows
    // one that had no effect.
    if (!reshape(std::move(selected), std::move(changed))) {
        return std::nullopt;
    }
    return permutation;
}

bool ChartEditor::scaleSelected(double factor) {
    std::vector<Note> selected = selectedNotes();
    // No grid check here: with an empty map ScaleTimes works in milliseconds instead.
    std::vector<Note> changed = ScaleTimes(selected, factor, m_tempo);
    return reshape(std::move(selected), std::move(changed));
}

bool ChartEditor::insertTimeAt(std::int32_t cursorMs) {
    if (m_tempo.empty()) {
        throw Error(InsertTimeNeedsGridMessage(m_findGridKey));
    }
    // The line is looked up at the editor's current divisor, so the cursor need not stand exactly
    // on it.
    TimeChange change = InsertTime(notes(), m_tempo, LineAtCursor(m_tempo, cursorMs, m_divisor));
    return reshape(std::move(change.from), std::move(change.to), std::move(change.map));
}

bool ChartEditor::removeTimeAt(std::int32_t cursorMs) {
    if (m_tempo.empty()) {
        throw Error(RemoveTimeNeedsGridMessage(m_findGridKey));
    }
    TimeChange change = RemoveTime(notes(), m_tempo, LineAtCursor(m_tempo, cursorMs, m_divisor));
    // Notes and map go in through one call, so the grid and the notes on it change together.
    return reshape(std::move(change.from), std::move(change.to), std::move(change.map));
}

std::string DuplicateNeedsGridMessage(std::string_view findGridKey) {
    return NeedsGrid("Duplicate", findGridKey);
}

std::string InsertTimeNeedsGridMessage(std::string_view findGridKey) {
    return NeedsGrid("Inserting time", findGridKey);
}

std::string RemoveTimeNeedsGridMessage(std::string_view findGridKey) {
    return NeedsGrid("Removing time", findGridKey);
}

} // namespace zuvalo::editor
