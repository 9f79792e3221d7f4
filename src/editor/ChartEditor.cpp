/*
 * Holds a chart being edited with its tempo map, and records edits as commands that can run
 * forward or back. An edit gathers the notes it concerns, changes the chart through place,
 * insertNotes and removeNotes, and hands the command to push; undo and redo run it again through
 * apply. These helpers need unique note ids and keep the notes ordered by NoteBefore. A drag moves
 * notes live and becomes a command only when it ends, while a series of held nudges shares one
 * command. Saving writes the chart first and then, where needed, the tempo map beside it.
 */
#include "editor/ChartEditor.h"

#include "stepdata/Lanes.h"
#include "stepdata/StepFile.h"
#include "tempo/TempoFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <unordered_map>

namespace zuvalo::editor {
namespace {

// Each note's index by id, for notes placed by id (ids never exceed the chart's count of ids).
std::vector<std::uint32_t> IndexById(const std::vector<Note>& notes) {
    std::uint32_t highest = 0;
    for (const Note& note : notes) {
        highest = std::max(highest, note.id);
    }
    // Ids 1 and 4 give five slots, of which 0, 2 and 3 hold the largest value. That is no usable
    // index, so callers may look up only ids the chart holds.
    std::vector<std::uint32_t> index(std::size_t{highest} + 1,
                                     std::numeric_limits<std::uint32_t>::max());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        index[notes[i].id] = static_cast<std::uint32_t>(i);
    }
    return index;
}

// Marks, by id, which notes are among `notes`: marks[id] != 0. Sized for every id of `all`.
std::vector<char> MarkIds(const std::vector<Note>& all, const std::vector<Note>& notes) {
    std::uint32_t highest = 0;
    for (const Note& note : all) {
        highest = std::max(highest, note.id);
    }
    // These notes may carry higher ids than any in `all`; without this pass, marking them would
    // write past the end.
    for (const Note& note : notes) {
        highest = std::max(highest, note.id);
    }
    std::vector<char> marks(std::size_t{highest} + 1, 0);
    for (const Note& note : notes) {
        marks[note.id] = 1;
    }
    return marks;
}

// Whether `to` holds the notes of `from` one for one, in the same order, each where it was.
bool Unmoved(const std::vector<Note>& from, const std::vector<Note>& to) {
    // Given both ends, std::equal also returns false for different lengths. Whether a note is
    // selected plays no part.
    return std::equal(from.begin(), from.end(), to.begin(), to.end(),
                      [](const Note& a, const Note& b) {
                          return a.id == b.id && a.timeMs == b.timeMs && a.lane == b.lane;
                      });
}

// The part of `deltaMs` that keeps every one of `times` within kEarliestMs..kLatestMs; a time
// already below kEarliestMs may not go further down.
std::int64_t ClampDelta(const std::vector<std::int32_t>& times, std::int64_t deltaMs) {
    std::int64_t down = std::numeric_limits<std::int64_t>::max();
    std::int64_t up = std::numeric_limits<std::int64_t>::max();
    for (const std::int32_t time : times) {
        // A time above kEarliestMs may go down by the difference, one at or below it by 0.
        down = std::min<std::int64_t>(down, std::int64_t{time} - std::min(time, kEarliestMs));
        up = std::min<std::int64_t>(up, std::int64_t{kLatestMs} - time);
    }
    // The tightest note limits the shift for all, so their distances stay the same. With no times
    // the delta comes back unchanged. std::clamp needs -down <= up, which holds as long as no time
    // lies past kLatestMs.
    return std::clamp(deltaMs, -down, up);
}

// A note time on its nearest grid line, held at kEarliestMs (a note read below it is not moved
// further down).
std::int32_t GridTime(const tempo::TempoMap& map, std::int32_t timeMs, int divisor) {
    return std::max(tempo::SnapMs(map, timeMs, divisor), std::min(timeMs, kEarliestMs));
}

} // namespace

// Commands, anchor, focus and drag name notes by id and kept lines by index, which mean nothing in
// another chart, so all of them are dropped. The tempo map starts out empty; loadTempoBeside or
// takeTempoMap brings one in.
void ChartEditor::load(Chart chart, std::string fileName) {
    m_chart = std::move(chart);
    m_fileName = std::move(fileName);
    m_undo.clear();
    m_redo.clear();
    m_savedSerial = 0;
    m_openNudge = false;
    m_anchor = 0;
    m_focus = 0;
    m_dragging = false;
    m_dragOrigin.clear();
    m_tempo = tempo::TempoMap();
    m_savedTempo = m_tempo;
    m_savedTempoName.clear();
    changed();
}

void ChartEditor::loadTempoBeside() {
    m_tempo = tempo::TempoMap();
    m_savedTempo = m_tempo;
    m_savedTempoName.clear();
    changed();
    // With no file name there is nothing to look beside, and the map stays empty with no saved
    // name.
    if (m_fileName.empty()) {
        return;
    }
    const std::string name = tempo::TempoFileNameFor(m_fileName);
    // save compares both the name and the map: with this name recorded and the map unchanged, it
    // leaves the tempo file alone.
    m_savedTempoName = name; // a file that cannot be read is not written over unasked
    if (auto map = tempo::LoadTempoFile(name)) {
        m_tempo = std::move(*map);
        m_savedTempo = m_tempo;
        changed();
    }
}

// Not an undo step. Clearing the saved name makes the next save write the map, unless it is empty,
// even if nobody edits it.
void ChartEditor::takeTempoMap(tempo::TempoMap map) {
    m_tempo = std::move(map);
    m_savedTempo = m_tempo;
    m_savedTempoName.clear();
    changed();
}

// --- Selection ---

void ChartEditor::click(std::optional<std::uint32_t> id, ClickMode mode) {
    // Nudges join on the assumption that the selection is still the one the last command moved, so
    // touching the selection ends the series.
    m_openNudge = false;
    auto& notes = m_chart.mutableNotes();
    // notes.size() stands for no note, as for a click on empty space; the uses below test for it.
    const std::size_t at = id ? m_chart.indexOf(*id) : notes.size();
    switch (mode) {
    case ClickMode::Replace:
        clearSelection();
        if (at < notes.size()) {
            notes[at].selected = true;
        }
        break;
    case ClickMode::Toggle:
        if (at < notes.size()) {
            notes[at].selected = !notes[at].selected;
        }
        break;
    case ClickMode::Extend: {
        if (at >= notes.size()) {
            return;
        }
        // The anchor note may have been deleted since; the range then shrinks to the clicked note
        // alone.
        std::size_t from = m_anchor != 0 ? m_chart.indexOf(m_anchor) : notes.size();
        if (from >= notes.size()) {
            from = at;
        }
        // Works in either direction and adds to what is selected: with the anchor at index 5,
        // extending to 2 selects 2 to 5, and extending to 8 afterwards adds 5 to 8.
        for (std::size_t i = std::min(from, at); i <= std::max(from, at); ++i) {
            notes[i].selected = true;
        }
        return; // the anchor stays where the range started
    }
    }
    // A click on no note leaves the anchor as it was, while a note toggled off still becomes the
    // anchor.
    if (at < notes.size()) {
        m_anchor = notes[at].id;
    }
}

// The corners may come in any order, and both ends are included in time as in lanes, unlike
// replaceRange, which leaves out its end.
void ChartEditor::selectRange(std::int32_t fromMs, std::int32_t toMs, int firstLane, int lastLane,
                              bool add) {
    m_openNudge = false;
    if (!add) {
        clearSelection();
    }
    const std::int32_t low = std::min(fromMs, toMs);
    const std::int32_t high = std::max(fromMs, toMs);
    const int left = std::min(firstLane, lastLane);
    const int right = std::max(firstLane, lastLane);
    auto& notes = m_chart.mutableNotes();
    // Starts at the first note not before `low` and stops at the first one past `high`, which is
    // enough because the notes are in time order.
    for (std::size_t i = m_chart.lowerBound(low); i < notes.size() && notes[i].timeMs <= high;
         ++i) {
        if (notes[i].lane >= left && notes[i].lane <= right) {
            notes[i].selected = true;
        }
    }
}

void ChartEditor::selectAll() {
    m_openNudge = false;
    for (Note& note : m_chart.mutableNotes()) {
        note.selected = true;
    }
}

void ChartEditor::selectLane(int lane, bool add) {
    m_openNudge = false;
    for (Note& note : m_chart.mutableNotes()) {
        // Without `add`, notes of the other lanes are deselected in the same pass.
        note.selected = (add && note.selected) || note.lane == lane;
    }
}

// Replaces the selection. Notes exactly at the cursor are taken in both directions.
void ChartEditor::selectFromCursor(std::int32_t cursorMs, bool toEnd) {
    m_openNudge = false;
    for (Note& note : m_chart.mutableNotes()) {
        note.selected = toEnd ? note.timeMs >= cursorMs : note.timeMs <= cursorMs;
    }
}

void ChartEditor::clearSelection() {
    m_openNudge = false;
    for (Note& note : m_chart.mutableNotes()) {
        note.selected = false;
    }
}

std::size_t ChartEditor::selectedCount() const {
    return static_cast<std::size_t>(
        std::count_if(notes().begin(), notes().end(), [](const Note& n) { return n.selected; }));
}

// `index` must be below the number of notes. The note also becomes the focus, from which
// selectNext and selectPrevious step on, and the anchor for a range click.
void ChartEditor::selectOnly(std::size_t index) {
    clearSelection();
    Note& note = m_chart.mutableNotes()[index];
    note.selected = true;
    m_focus = note.id;
    m_anchor = note.id;
}

// The focus lets repeated calls walk through a chord. With notes 4 and 5 both at the cursor, the
// first call selects 4, the next sees the focus on 4 and selects 5, and the one after goes on to
// 6.
std::optional<std::int32_t> ChartEditor::selectNext(std::int32_t cursorMs) {
    const auto& all = notes();
    std::size_t next = m_chart.lowerBound(cursorMs);
    const std::size_t focus = m_focus != 0 ? m_chart.indexOf(m_focus) : all.size();
    // A focus elsewhere than at the cursor is out of date and ignored; the search then starts from
    // the cursor's time.
    if (focus < all.size() && all[focus].timeMs == cursorMs) {
        next = focus + 1;
    }
    // At the end of the chart the selection stays as it is.
    if (next >= all.size()) {
        return std::nullopt;
    }
    selectOnly(next);
    return all[next].timeMs;
}

// The mirror of selectNext: notes 4 and 5 at the cursor are visited as 5, then 4, then 3.
std::optional<std::int32_t> ChartEditor::selectPrevious(std::int32_t cursorMs) {
    const auto& all = notes();
    // One past the last note at or before the cursor.
    std::size_t end = cursorMs == kLatestMs ? all.size() : m_chart.lowerBound(cursorMs + 1);
    const std::size_t focus = m_focus != 0 ? m_chart.indexOf(m_focus) : all.size();
    if (focus < all.size() && all[focus].timeMs == cursorMs) {
        end = focus;
    }
    if (end == 0) {
        return std::nullopt;
    }
    selectOnly(end - 1);
    return all[end - 1].timeMs;
}

// --- Edits ---

std::vector<ChartEditor::Placement> ChartEditor::selectedPlacements() const {
    // Placements name notes by id, since indexes shift as soon as place sorts the chart again.
    std::vector<Placement> placements;
    for (const Note& note : notes()) {
        if (note.selected) {
            placements.push_back(Placement{note.id, note.timeMs, note.lane});
        }
    }
    return placements;
}

// Changes the notes where they are, so their selected marks survive, and then restores the order.
// Each id must be in the chart and appear only once: the lookup is not checked, and the reserve
// below subtracts one count from the other.
void ChartEditor::place(const std::vector<Placement>& placements) {
    auto& all = m_chart.mutableNotes();
    const auto index = IndexById(all);
    std::vector<char> moved(all.size(), 0);
    for (const Placement& placement : placements) {
        const std::uint32_t at = index[placement.id];
        all[at].timeMs = placement.timeMs;
        all[at].lane = placement.lane;
        moved[at] = 1;
    }
    // The notes that stayed are still in order: only the moved ones need sorting, then the two
    // runs are merged (linear, where sorting the whole chart again would not be).
    std::vector<Note> stayed;
    std::vector<Note> movedNotes;
    stayed.reserve(all.size() - placements.size());
    movedNotes.reserve(placements.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        (moved[i] != 0 ? movedNotes : stayed).push_back(all[i]);
    }
    mergeInto(std::move(stayed), std::move(movedNotes));
}

void ChartEditor::insertNotes(const std::vector<Note>& added) {
    if (added.empty()) {
        return;
    }
    auto& all = m_chart.mutableNotes();
    if (!std::is_sorted(added.begin(), added.end(), NoteBefore)) {
        // The chart's notes are moved into the parameter before mergeInto clears and refills the
        // same vector.
        mergeInto(std::move(all), added);
        return;
    }
    // Merged from the back within the chart's own storage: no second copy of a large chart.
    std::size_t from = all.size();
    std::size_t next = added.size();
    all.resize(from + next);
    // `write` is always from + next, so no unread note is overwritten. With 10 and 30 in the chart
    // and 20 added, 30 goes to slot 2 and 20 to slot 1; then nothing is left to add and 10 is
    // already in place.
    for (std::size_t write = all.size(); next > 0;) {
        if (from > 0 && NoteBefore(added[next - 1], all[from - 1])) {
            all[--write] = all[--from];
        } else {
            all[--write] = added[--next];
        }
    }
}

// Takes both runs by value because the chart's own vector, a possible source, is cleared here.
// `sorted` must really be in order; only `others` is checked.
void ChartEditor::mergeInto(std::vector<Note> sorted, std::vector<Note> others) {
    if (!std::is_sorted(others.begin(), others.end(), NoteBefore)) {
        std::sort(others.begin(), others.end(), NoteBefore);
    }
    auto& all = m_chart.mutableNotes();
    all.clear();
    all.reserve(sorted.size() + others.size());
    std::merge(sorted.begin(), sorted.end(), others.begin(), others.end(), std::back_inserter(all),
               NoteBefore);
}

// Goes by id alone, so a note is found even if its time or lane differs from the copy in
// `removed`.
void ChartEditor::removeNotes(const std::vector<Note>& removed) {
    if (removed.empty()) {
        return;
    }
    auto& all = m_chart.mutableNotes();
    const std::vector<char> gone = MarkIds(all, removed);
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&gone](const Note& note) { return gone[note.id] != 0; }),
              all.end());
}

void ChartEditor::apply(const Command& command, bool forward) {
    auto& kept = m_chart.mutableKeptLines();
    switch (command.kind) {
    case Command::Kind::Move:
        place(forward ? command.after : command.before);
        break;
    case Command::Kind::Replace:
        // Removing comes first: a note that reshape only moves is in both lists under one id, and
        // inserting first would have the removal take both copies.
        removeNotes(forward ? command.notes : command.added);
        insertNotes(forward ? command.added : command.notes);
        // Only afterId changes here, not the list of kept lines, so the recorded indexes still fit
        // on the way back.
        for (const Reanchor& reanchor : command.reanchors) {
            kept[reanchor.keptIndex].afterId = forward ? reanchor.to : reanchor.from;
        }
        if (command.setsMap) {
            m_tempo = forward ? command.mapAfter : command.mapBefore;
        }
        break;
    case Command::Kind::Add:
        if (forward) {
            insertNotes(command.notes);
        } else {
            removeNotes(command.notes);
        }
        break;
    case Command::Kind::Tempo:
        m_tempo = forward ? command.mapAfter : command.mapBefore;
        break;
    }
    changed();
}

// Expects the edit to be in the chart already. Serials are not reused, so after an undo a
// different edit gets another number than the undone one, even at the same depth of the stack.
void ChartEditor::push(Command command) {
    command.serial = m_nextSerial++;
    m_undo.push_back(std::move(command));
    // The undone commands assume a state that this edit has just replaced.
    m_redo.clear();
    m_openNudge = false;
}

// Counts changes to notes and map; selecting alone does not count.
void ChartEditor::changed() {
    ++m_revision;
}

// Must run before the command is applied, while the removed notes are still in the chart. With
// notes 1, 2 and 3 and the last two removed, a line after 3 is recorded as going from 3 to 1.
template <typename Removed>
std::vector<ChartEditor::Reanchor> ChartEditor::reanchorsFor(Removed removed) const {
    // Lines kept after a removed note move to the nearest note before it that stays.
    std::unordered_map<std::uint32_t, std::uint32_t> newAnchor;
    // 0 means that no staying note comes before, so the line goes to the head of the chart.
    std::uint32_t lastKept = 0;
    for (const Note& note : notes()) {
        if (removed(note)) {
            newAnchor.emplace(note.id, lastKept);
        } else {
            lastKept = note.id;
        }
    }
    std::vector<Reanchor> reanchors;
    const auto& kept = m_chart.keptLines();
    for (std::size_t i = 0; i < kept.size() && !newAnchor.empty(); ++i) {
        const auto found = newAnchor.find(kept[i].afterId);
        if (found != newAnchor.end()) {
            reanchors.push_back(Reanchor{i, kept[i].afterId, found->second});
        }
    }
    return reanchors;
}

bool ChartEditor::deleteSelected() {
    Command command; // a replacement by nothing
    command.kind = Command::Kind::Replace;
    for (const Note& note : notes()) {
        if (note.selected) {
            // Copied whole, so undo brings the note back with its id and its selected mark.
            command.notes.push_back(note);
        }
    }
    if (command.notes.empty()) {
        return false;
    }
    command.reanchors = reanchorsFor([](const Note& note) { return note.selected; });
    apply(command, true);
    push(std::move(command));
    return true;
}

bool ChartEditor::replaceRange(std::int32_t fromMs, std::int32_t toMs,
                               const std::vector<Press>& presses) {
    m_openNudge = false;
    // Half-open: a range from 1000 to 2000 takes a note at 1000 but not one at 2000, so ranges
    // that meet share no note.
    const auto inside = [fromMs, toMs](std::int32_t timeMs) {
        return timeMs >= fromMs && timeMs < toMs;
    };
    Command command;
    command.kind = Command::Kind::Replace;
    for (std::size_t i = m_chart.lowerBound(fromMs);
         i < notes().size() && inside(notes()[i].timeMs); ++i) {
        command.notes.push_back(notes()[i]);
    }
    for (const Press& press : presses) {
        // The time as pressed decides whether a press counts; snapping comes after that.
        if (inside(press.timeMs)) {
            command.added.push_back(
                Note{snapped(press.timeMs), 0,
                     static_cast<std::uint8_t>(std::clamp(press.lane, 0, kLaneCount - 1)), false});
        }
    }
    if (command.notes.empty() && command.added.empty()) {
        return false;
    }
    // Presses at the same time keep the order they were made in.
    std::stable_sort(command.added.begin(), command.added.end(),
                     [](const Note& a, const Note& b) { return a.timeMs < b.timeMs; });
    // Ids are handed out after the sort, so among equal times they rise in the order the presses
    // were made.
    for (Note& note : command.added) {
        note.id = m_chart.takeNextId();
    }
    command.reanchors = reanchorsFor([&inside](const Note& note) { return inside(note.timeMs); });
    apply(command, true);
    push(std::move(command));
    return true;
}

bool ChartEditor::nudgeSelected(std::int32_t deltaMs, bool held) {
    // Joins only when the key is held and nothing since the last nudge has closed the series.
    const bool join = held && m_openNudge && !m_undo.empty();
    Command command;
    command.before = selectedPlacements();
    std::vector<std::int32_t> times;
    times.reserve(command.before.size());
    for (const Placement& placement : command.before) {
        times.push_back(placement.timeMs);
    }
    // The selection is limited as one block, so a note at the limit stops the others too and the
    // rhythm stays intact.
    const std::int64_t delta = ClampDelta(times, deltaMs);
    // The series stays open here, so holding the key against the limit does not split it into two
    // undo steps.
    if (delta == 0) {
        return false;
    }
    command.after = command.before;
    for (Placement& placement : command.after) {
        placement.timeMs = static_cast<std::int32_t>(placement.timeMs + delta);
    }
    place(command.after);
    changed();
    if (join) {
        // The same notes in the same order (a uniform shift keeps the selection's own order).
        Command& top = m_undo.back();
        // `before` keeps the positions from the start of the series: three held nudges of 10 ms
        // undo as one step of 30 ms.
        top.after = std::move(command.after);
        // The notes now differ from what the old serial stood for, so a save made in the middle of
        // the series must no longer match.
        top.serial = m_nextSerial++;
        m_redo.clear();
    } else {
        push(std::move(command));
    }
    // Set last because push clears it.
    m_openNudge = true;
    return true;
}

bool ChartEditor::moveSelectedLanes(int direction) {
    Command command;
    command.before = selectedPlacements();
    if (command.before.empty() || direction == 0) {
        return false;
    }
    // Only the sign of `direction` counts; a value of 3 still moves by one lane.
    const int step = direction > 0 ? 1 : -1;
    command.after = command.before;
    for (Placement& placement : command.after) {
        const int lane = placement.lane + step;
        if (lane < 0 || lane >= kLaneCount) {
            // All or nothing: one note at the edge stops the whole move, and as place has not run
            // yet, the chart is untouched.
            return false;
        }
        placement.lane = static_cast<std::uint8_t>(lane);
    }
    place(command.after);
    changed();
    push(std::move(command));
    return true;
}

// Remembers where the selected notes stand. dragTo works from these positions and cancelDrag
// returns to them; with nothing selected no drag starts.
void ChartEditor::beginDrag(std::uint32_t grabbedId) {
    m_openNudge = false;
    m_dragOrigin = selectedPlacements();
    m_dragging = !m_dragOrigin.empty();
    m_dragGrabbed = grabbedId;
}

// The deltas count from the start of the drag, not from the last call: 100 ms and then 150 ms
// leave the notes 150 ms from their origin. The chart changes live, but no command is made until
// endDrag.
void ChartEditor::dragTo(std::int64_t deltaMs, int deltaLanes) {
    if (!m_dragging) {
        return;
    }
    std::vector<std::int32_t> times;
    times.reserve(m_dragOrigin.size());
    // Starts the wrong way round so that the first placement sets both bounds.
    int lowest = kLaneCount - 1;
    int highest = 0;
    for (const Placement& placement : m_dragOrigin) {
        times.push_back(placement.timeMs);
        lowest = std::min<int>(lowest, placement.lane);
        highest = std::max<int>(highest, placement.lane);
    }
    // Only the grabbed note is snapped and the rest follow by the same shift. With lines every 125
    // ms from 1000, a note grabbed at 1000 and dragged by 70 aims at 1070, snaps to 1125, and the
    // delta becomes 125.
    if (m_snap && !m_tempo.empty()) {
        const auto grabbed =
            std::find_if(m_dragOrigin.begin(), m_dragOrigin.end(),
                         [this](const Placement& p) { return p.id == m_dragGrabbed; });
        const std::int64_t from =
            (grabbed != m_dragOrigin.end() ? *grabbed : m_dragOrigin.front()).timeMs;
        const auto target = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(from + deltaMs, INT32_MIN, INT32_MAX));
        deltaMs = std::int64_t{snapped(target)} - from;
    }
    // Comes after snapping, so the time limits win over the grid.
    const std::int64_t delta = ClampDelta(times, deltaMs);
    // Limits the lane shift for the selection as a whole: if its leftmost note is in lane 1, it
    // can go at most one lane left.
    const int lanes = std::clamp(deltaLanes, -lowest, kLaneCount - 1 - highest);
    std::vector<Placement> moved = m_dragOrigin;
    for (Placement& placement : moved) {
        placement.timeMs = static_cast<std::int32_t>(placement.timeMs + delta);
        placement.lane = static_cast<std::uint8_t>(placement.lane + lanes);
    }
    place(moved);
    changed();
}

bool ChartEditor::endDrag() {
    if (!m_dragging) {
        return false;
    }
    m_dragging = false;
    Command command;
    command.before = std::move(m_dragOrigin);
    m_dragOrigin.clear();
    command.after.reserve(command.before.size());
    const auto& all = notes();
    const auto index = IndexById(all);
    bool moved = false;
    // The end positions are read back from the chart by id, because the notes may have changed
    // places while being dragged.
    for (const Placement& placement : command.before) {
        const Note& note = all[index[placement.id]];
        command.after.push_back(Placement{note.id, note.timeMs, note.lane});
        moved = moved || note.timeMs != placement.timeMs || note.lane != placement.lane;
    }
    // A drag that ends where it began leaves no undo step and keeps what can be redone.
    if (!moved) {
        return false;
    }
    push(std::move(command));
    return true;
}

// undo, redo, reshape and setTempoMap call this first, so that no command is applied on top of
// positions that only a drag has set.
void ChartEditor::cancelDrag() {
    if (!m_dragging) {
        return;
    }
    m_dragging = false;
    place(m_dragOrigin);
    m_dragOrigin.clear();
    changed();
}

// Takes the time as given; laneKeyDown is the one that snaps it. A lane out of range is pulled to
// the nearest edge lane.
std::uint32_t ChartEditor::addNote(int lane, std::int32_t timeMs) {
    Command command;
    command.kind = Command::Kind::Add;
    const std::uint32_t id = m_chart.takeNextId();
    command.notes.push_back(
        Note{timeMs, id, static_cast<std::uint8_t>(std::clamp(lane, 0, kLaneCount - 1)), false});
    apply(command, true);
    push(std::move(command));
    return id;
}

bool ChartEditor::laneKeyDown(int keyCode, std::int32_t instantMs) {
    const Lane* lane = LaneForKey(keyCode);
    if (lane == nullptr) {
        return false;
    }
    // `indicator` counts from 1, lanes from 0.
    addNote(lane->indicator - 1, snapped(instantMs));
    return true;
}

// Both lists must name the same notes in the same order, since they are compared by index. If
// nothing differs, no undo step is made.
bool ChartEditor::moveTo(std::vector<Placement> before, std::vector<Placement> after) {
    m_openNudge = false;
    bool moved = false;
    for (std::size_t i = 0; i < before.size() && !moved; ++i) {
        moved = before[i].timeMs != after[i].timeMs || before[i].lane != after[i].lane;
    }
    if (!moved) {
        return false;
    }
    Command command;
    command.before = std::move(before);
    command.after = std::move(after);
    place(command.after);
    changed();
    push(std::move(command));
    return true;
}

bool ChartEditor::moveSelectedBy(std::int32_t deltaMs) {
    return moveBy(selectedPlacements(), deltaMs);
}

bool ChartEditor::moveAllBy(std::int32_t deltaMs) {
    std::vector<Placement> all;
    all.reserve(notes().size());
    for (const Note& note : notes()) {
        all.push_back(Placement{note.id, note.timeMs, note.lane});
    }
    return moveBy(std::move(all), deltaMs);
}

// Here each note is limited on its own, unlike in nudgeSelected: near a limit the notes stop one
// by one while the others still move the full distance.
bool ChartEditor::moveBy(std::vector<Placement> before, std::int32_t deltaMs) {
    std::vector<Placement> after = before;
    for (Placement& placement : after) {
        // A note already below kEarliestMs has its own time as its floor, so it is neither pushed
        // further down nor pulled up.
        const std::int64_t lowest = std::min(placement.timeMs, kEarliestMs);
        placement.timeMs = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{placement.timeMs} + deltaMs, lowest, kLatestMs));
    }
    return moveTo(std::move(before), std::move(after));
}

// Uses the divisor passed in and works even with snapping switched off; it only needs a map. Each
// note goes to its own nearest line, so distances between notes may change.
bool ChartEditor::quantizeSelected(int divisor) {
    if (m_tempo.empty()) {
        return false;
    }
    std::vector<Placement> before = selectedPlacements();
    std::vector<Placement> after = before;
    for (Placement& placement : after) {
        placement.timeMs = GridTime(m_tempo, placement.timeMs, divisor);
    }
    return moveTo(std::move(before), std::move(after));
}

// Moves each selected note to its nearest onset within windowMs, provided it stays strictly
// between its neighbours in the lane. All moves make one undo step, and the result counts the
// selected notes that moved and those that stayed.
ChartEditor::OnsetSnap ChartEditor::snapSelectedToOnsets(const std::vector<double>& onsetsMs,
                                                         double windowMs) {
    std::vector<double> onsets = onsetsMs;
    // The binary search below needs the onsets in order; only the copy is sorted.
    if (!std::is_sorted(onsets.begin(), onsets.end())) {
        std::sort(onsets.begin(), onsets.end());
    }
    OnsetSnap result;
    std::vector<Placement> before;
    std::vector<Placement> after;
    // Each lane's notes in order: the one before where it ended up, the one after where it is.
    std::array<std::vector<std::size_t>, kLaneCount> lanes;
    for (std::size_t i = 0; i < notes().size(); ++i) {
        lanes[notes()[i].lane].push_back(i);
    }
    for (const auto& lane : lanes) {
        std::optional<std::int32_t> previous;
        for (std::size_t k = 0; k < lane.size(); ++k) {
            const Note& note = notes()[lane[k]];
            std::int32_t time = note.timeMs;
            if (note.selected) {
                // Finds the first onset at or after the note. The only other candidate is the one
                // just before it, which wins a tie: a note at 1000 between onsets at 990 and 1010
                // goes to 990.
                const auto later = std::lower_bound(onsets.begin(), onsets.end(),
                                                    static_cast<double>(note.timeMs));
                std::optional<double> nearest;
                if (later != onsets.end()) {
                    nearest = *later;
                }
                if (later != onsets.begin() &&
                    (!nearest || note.timeMs - *(later - 1) <= *nearest - note.timeMs)) {
                    nearest = *(later - 1);
                }
                std::optional<std::int32_t> target;
                if (nearest && std::abs(*nearest - note.timeMs) <= windowMs) {
                    // Rounds halves upward, below zero as well: 1000.5 becomes 1001 and -0.5
                    // becomes 0.
                    const double rounded = std::floor(*nearest + 0.5);
                    if (rounded >= std::min<double>(kEarliestMs, note.timeMs) &&
                        rounded <= kLatestMs) {
                        target = static_cast<std::int32_t>(rounded);
                    }
                }
                // Strict on both sides: with notes at 1000 and 1030 in a lane, the first cannot go
                // to an onset at 1030, so no two notes of a lane end up at one time and their
                // order holds.
                const bool clear = target && (!previous || *target > *previous) &&
                                   (k + 1 == lane.size() || *target < notes()[lane[k + 1]].timeMs);
                // A note already on its onset counts as stayed.
                if (clear && *target != note.timeMs) {
                    before.push_back(Placement{note.id, note.timeMs, note.lane});
                    after.push_back(Placement{note.id, *target, note.lane});
                    time = *target;
                    ++result.moved;
                } else {
                    ++result.stayed;
                }
            }
            // Unselected notes are recorded too, as they block their neighbours just the same.
            previous = time;
        }
    }
    // The lists run lane by lane instead of by time, which is fine because place restores the
    // order.
    moveTo(std::move(before), std::move(after));
    return result;
}

// --- Shaping: the undo step every shaping command makes (the commands: ShapeCommands.cpp) ---

bool ChartEditor::reshape(std::vector<Note> from, std::vector<Note> to,
                          std::optional<tempo::TempoMap> map) {
    // `from` holds notes of the chart and `to` what takes their place, with id 0 marking a new
    // one. Ending a drag first makes the command start from positions that undo can return to.
    cancelDrag();
    m_openNudge = false;
    // A map equal to the present one is no change, and alone it must not make an undo step.
    if (map && *map == m_tempo) {
        map.reset();
    }
    // New notes get ids after every other, in time order, so notes at one time keep their order.
    const bool added =
        std::any_of(to.begin(), to.end(), [](const Note& note) { return note.id == 0; });
    if (added) {
        std::stable_sort(to.begin(), to.end(),
                         [](const Note& a, const Note& b) { return a.timeMs < b.timeMs; });
        for (Note& note : to) {
            if (note.id == 0) {
                note.id = m_chart.takeNextId();
            }
        }
    }
    if (!added && !map && to.size() == from.size() && Unmoved(from, to)) {
        return false;
    }
    if (!std::is_sorted(to.begin(), to.end(), NoteBefore)) {
        std::sort(to.begin(), to.end(), NoteBefore);
    }
    // One note per millisecond and lane among those placed: the earliest in chart order.
    std::size_t keptCount = 0;
    // Packs the list in place; keptCount never passes i, so nothing unread is overwritten. At one
    // time, notes in lanes 0, 0 and 2 set bit 1, are skipped, then set bit 4, and two remain.
    for (std::size_t i = 0; i < to.size();) {
        unsigned lanes = 0;
        const std::int32_t time = to[i].timeMs;
        for (; i < to.size() && to[i].timeMs == time; ++i) {
            const unsigned bit = 1U << to[i].lane;
            if ((lanes & bit) == 0) {
                lanes |= bit;
                to[keptCount++] = to[i];
            }
        }
    }
    to.resize(keptCount);
    // The notes that stay where they are and are landed on go.
    const auto& all = notes();
    // Notes of `from` are taken out by the command anyway, so they do not count as landed on.
    const std::vector<char> moving = MarkIds(all, from);
    std::vector<Note> landedOn;
    std::size_t at = 0; // both in time order: one walk through the chart
    for (const Note& note : to) {
        while (at < all.size() && all[at].timeMs < note.timeMs) {
            ++at;
        }
        // A separate index, so `at` stays at the start of the instant for the next note of `to`
        // with the same time.
        for (std::size_t i = at; i < all.size() && all[i].timeMs == note.timeMs; ++i) {
            if (all[i].lane == note.lane && moving[all[i].id] == 0) {
                landedOn.push_back(all[i]);
            }
        }
    }
    Command command;
    command.kind = Command::Kind::Replace;
    if (landedOn.empty()) {
        command.notes = std::move(from);
    } else {
        // In chart order, as an undo puts them back fastest.
        command.notes.reserve(from.size() + landedOn.size());
        // std::merge needs both lists in NoteBefore order, so callers pass `from` in chart order.
        std::merge(from.begin(), from.end(), landedOn.begin(), landedOn.end(),
                   std::back_inserter(command.notes), NoteBefore);
    }
    command.added = std::move(to);
    if (!m_chart.keptLines().empty()) {
        // Starts with all the notes the command takes out and then unmarks those it puts back, so
        // kept lines leave only notes that really vanish, thinned-out ones included.
        std::vector<char> gone = MarkIds(all, command.notes);
        for (const Note& note : command.added) {
            // New notes can have ids beyond the table; they were not taken out, so there is
            // nothing to unmark.
            if (note.id < gone.size()) {
                gone[note.id] = 0;
            }
        }
        command.reanchors = reanchorsFor([&gone](const Note& note) { return gone[note.id] != 0; });
    }
    if (map) {
        // The map travels in the same command, so one undo takes back notes and tempo together.
        command.setsMap = true;
        command.mapBefore = m_tempo;
        command.mapAfter = std::move(*map);
    }
    apply(command, true);
    push(std::move(command));
    return true;
}

std::int32_t ChartEditor::snapped(std::int32_t timeMs) const {
    return m_snap && !m_tempo.empty() ? GridTime(m_tempo, timeMs, m_divisor) : timeMs;
}

bool ChartEditor::setTempoMap(tempo::TempoMap map) {
    // Tested before the drag is cancelled, so setting the same map again disturbs nothing.
    if (map == m_tempo) {
        return false;
    }
    cancelDrag();
    m_openNudge = false;
    Command command;
    command.kind = Command::Kind::Tempo;
    command.mapBefore = m_tempo;
    command.mapAfter = std::move(map);
    apply(command, true);
    push(std::move(command));
    return true;
}

bool ChartEditor::setTempoSegment(std::size_t index, const tempo::TempoSegment& segment) {
    std::vector<tempo::TempoSegment> segments = m_tempo.segments();
    if (index >= segments.size()) {
        return false;
    }
    // Changes a copy of the segments, so setTempoMap can still compare with the old map and record
    // it for undo.
    segments[index] = segment;
    return setTempoMap(tempo::TempoMap(std::move(segments)));
}

// If the split gives an equal map, setTempoMap makes no step and the result is false;
// removeTempoSegmentAt works the same way.
bool ChartEditor::addTempoSegmentAt(double ms) {
    return setTempoMap(m_tempo.splitAt(ms));
}

bool ChartEditor::removeTempoSegmentAt(double ms) {
    return setTempoMap(m_tempo.withoutSegmentAt(ms));
}

bool ChartEditor::undo() {
    cancelDrag();
    if (m_undo.empty()) {
        return false;
    }
    // Applied before it is moved to the other stack, since the moved-from command has nothing
    // reliable left in it.
    apply(m_undo.back(), false);
    m_redo.push_back(std::move(m_undo.back()));
    m_undo.pop_back();
    // Otherwise a held nudge after an undo would be written into the older command now on top.
    m_openNudge = false;
    return true;
}

bool ChartEditor::redo() {
    cancelDrag();
    if (m_redo.empty()) {
        return false;
    }
    apply(m_redo.back(), true);
    m_undo.push_back(std::move(m_redo.back()));
    m_redo.pop_back();
    m_openNudge = false;
    return true;
}

std::vector<std::int32_t> ChartEditor::tickTimes() const {
    std::vector<std::int32_t> times;
    times.reserve(notes().size());
    for (const Note& note : notes()) {
        // A chord gives a single tick; comparing with the last time is enough as the notes are in
        // time order.
        if (times.empty() || times.back() != note.timeMs) {
            times.push_back(note.timeMs);
        }
    }
    return times;
}

void ChartEditor::save(const std::string& fileName) {
    save(fileName, {});
}

// The name and the saved serial are set only after SaveStepFile returns; if it throws, the editor
// still counts the chart as unsaved under its old name.
void ChartEditor::save(const std::string& fileName, const WriteFunction& write) {
    if (write) {
        SaveStepFile(m_chart.toLines(), fileName, write);
    } else {
        SaveStepFile(m_chart.toLines(), fileName);
    }
    m_fileName = fileName;
    m_savedSerial = topSerial();
    const std::string tempoName = tempo::TempoFileNameFor(fileName);
    // Writes a map that was edited, even down to empty, and also an unedited one when the chart
    // goes to a new name. An empty, unedited map creates no file.
    if (m_tempo != m_savedTempo || (tempoName != m_savedTempoName && !m_tempo.empty())) {
        tempo::SaveTempoFile(m_tempo, tempoName, write);
    }
    m_savedTempo = m_tempo;
    m_savedTempoName = tempoName;
}

// A file name wins over a take name, and only the part after the last slash is shown: "songs/one"
// with unsaved changes gives "Chart Editor - one*".
std::string EditorTitle(const std::string& fileName, bool dirty, std::string_view takeName) {
    std::string title = "Chart Editor";
    if (!fileName.empty()) {
        const std::size_t slash = fileName.find_last_of('/');
        title += " - ";
        title += slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    } else if (!takeName.empty()) {
        title += " - ";
        title += takeName;
        title += " (take)";
    }
    if (dirty) {
        title += '*';
    }
    return title;
}

std::string SaveAsName(const std::string& chosen) {
    return HasStepFileSuffix(chosen) ? chosen : StepFileNameFor(chosen);
}

} // namespace zuvalo::editor
