#pragma once

#include "editor/Chart.h"
#include "editor/NoteTransforms.h"
#include "stepdata/StepFile.h"
#include "tempo/Grid.h"
#include "tempo/TempoMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::editor {

// The nudges' steps (Alt+Up / Alt+Down, with Shift the big one), in ms.
inline constexpr std::int32_t kNudgeMs = 1;
inline constexpr std::int32_t kBigNudgeMs = 10;
// How far a note may move to the music's nearest onset (Snap to Onsets), in ms.
inline constexpr double kOnsetSnapWindowMs = 30.0;

// How a click on a note changes the selection.
enum class ClickMode {
    Replace, // only the clicked note (nothing when the click hit no note)
    Toggle,  // Ctrl: the clicked note in or out, the rest kept
    Extend,  // Shift: every note from the last clicked one to this one joins the selection
};

// The editing of one chart: selection, edits, the chart's tempo map and grid, an undo stack
// without limit, the tick schedule, saving and the dirty state. Every edit changes the notes of
// the selection (or adds one) or the tempo map and is one undo step; a drag and a held nudge are
// one step each. Selection, the divisor and snap are not part of the undo history. No Qt; UI
// thread.
class ChartEditor {
public:
    ChartEditor() = default;

    // Starts over with `chart`, read from `fileName` (empty: not saved anywhere yet), and an
    // empty tempo map; clean, with no undo history.
    void load(Chart chart, std::string fileName);
    // Right after load(): reads the tempo map kept beside the chart (tempo::TempoFileNameFor),
    // when there is one. Throws Error (for a bad line with its number) and keeps the empty map
    // when it cannot be read; the chart stays as loaded, and the file is not written over until
    // the map is changed.
    void loadTempoBeside();
    // Right after load(): a map that came with the chart (another game's chart), taken as the
    // chart's own rather than as an edit; written beside the chart when it is first saved.
    void takeTempoMap(tempo::TempoMap map);

    const Chart& chart() const { return m_chart; }
    const std::vector<Note>& notes() const { return m_chart.notes(); }
    const std::string& fileName() const { return m_fileName; }

    // Unsaved changes: the chart or its tempo map differs from the one last loaded or saved.
    bool dirty() const { return topSerial() != m_savedSerial || m_tempo != m_savedTempo; }
    // Counts every change of the notes or the map (edits, undo, redo, load), for views that
    // cache them.
    std::uint64_t revision() const { return m_revision; }

    // --- Selection ---
    void click(std::optional<std::uint32_t> id, ClickMode mode);
    // Selects the notes with fromMs <= time <= toMs in lanes firstLane..lastLane (in any order);
    // `add` keeps what was selected.
    void selectRange(std::int32_t fromMs, std::int32_t toMs, int firstLane, int lastLane, bool add);
    void selectAll();
    // Selects the notes of one lane (0..5, kLanes' order); `add` keeps what was selected.
    void selectLane(int lane, bool add);
    // Selects only the notes from the start up to the cursor (`toEnd` false), or from the cursor
    // to the end; notes at the cursor's own time are in both.
    void selectFromCursor(std::int32_t cursorMs, bool toEnd);
    void clearSelection();
    std::size_t selectedCount() const;
    // Tab / Shift+Tab: selects only the next (previous) note from the cursor and returns its time,
    // where the cursor goes. From a note chosen this way the step goes on through notes at the
    // same time in their order; from elsewhere the notes at the cursor's own time come first.
    // Nothing (and no change) when there is no such note.
    std::optional<std::int32_t> selectNext(std::int32_t cursorMs);
    std::optional<std::int32_t> selectPrevious(std::int32_t cursorMs);

    // --- Edits: each returns whether anything changed (then it is one undo step) ---
    bool deleteSelected();
    // Moves the selection `deltaMs` later (negative: earlier), by as much of it as keeps every
    // note in kEarliestMs..kLatestMs. `held`: an auto-repeat of the same nudge key, which
    // joins the step before it when that was a nudge and nothing came between.
    bool nudgeSelected(std::int32_t deltaMs, bool held);
    // Moves the selection one lane right (+1) or left (-1). When any selected note is already
    // in the last lane that way, nothing moves: the selection keeps its shape.
    bool moveSelectedLanes(int direction);
    // A drag of the selection: begin, any number of moves relative to where it began (clamped
    // to the time range and the six lanes), then end (one undo step) or cancel (back as it was).
    // With snap on, the time moved is the one that puts the grabbed note (`grabbedId`, 0: the
    // selection's first) on its nearest grid line.
    void beginDrag(std::uint32_t grabbedId = 0);
    void dragTo(std::int64_t deltaMs, int deltaLanes);
    bool endDrag();
    void cancelDrag();
    bool dragging() const { return m_dragging; }
    // Adds a note (not selected), after any other note at the same time. Returns its id.
    std::uint32_t addNote(int lane, std::int32_t timeMs);
    // A key pressed while playing: a lane key adds a note at `instantMs`, the player's position
    // at the key's own instant (snapped, with snap on). Returns whether the key was a lane key.
    bool laneKeyDown(int keyCode, std::int32_t instantMs);
    // A lane and a song time, as a press of a lane key makes a note.
    struct Press {
        int lane = 0; // index into kLanes
        std::int32_t timeMs = 0;
    };
    // Replaces the notes with fromMs <= time < toMs by notes at `presses` (in any order; those
    // outside that range are left out), as one undo step. Notes outside the range never change;
    // lines kept after a removed note move to the nearest note before it that stays. Returns
    // whether anything changed (an empty range with no presses changes nothing). With snap on,
    // each press inside the range lands on its nearest grid line.
    bool replaceRange(std::int32_t fromMs, std::int32_t toMs, const std::vector<Press>& presses);
    // Moves every selected note `deltaMs` later (negative: earlier), each on its own held to
    // kEarliestMs..kLatestMs, e.g. the author's own lateness taken off a take. One undo step.
    bool moveSelectedBy(std::int32_t deltaMs);
    // The same for every note of the chart, selected or not (a test play's median taken off).
    bool moveAllBy(std::int32_t deltaMs);
    // Puts each selected note on its nearest grid line at `divisor`, the line's time rounded to
    // the nearest ms (a line before kEarliestMs: kEarliestMs; a note read below it is not moved
    // further down). One undo step; nothing without a map.
    bool quantizeSelected(int divisor);
    // How many selected notes an onset snap moved, and how many stayed where they were.
    struct OnsetSnap {
        std::size_t moved = 0;
        std::size_t stayed = 0;
    };
    // Moves each selected note to the nearest of `onsetsMs` (song ms, fractional, in any order)
    // within +-windowMs, rounded to the nearest ms. Of two onsets equally near, the earlier one
    // (a press comes after the sound it answers). A note never reaches or passes a neighbour in
    // its own lane (the one before where it has moved to, the one after where it was): then it
    // stays, as does a note with no onset in reach. One undo step when any note moved.
    OnsetSnap snapSelectedToOnsets(const std::vector<double>& onsetsMs,
                                   double windowMs = kOnsetSnapWindowMs);

    // --- Shaping the selection ---
    // Each is one undo step and returns whether anything changed. Where a note lands on the
    // same millisecond and lane as another, one is kept: the note placed stays and the one it
    // landed on goes; of two placed there, the earlier in the chart stays.

    // The selection as clipboard text (ClipboardText).
    std::string copySelected() const;
    // Pastes notes (any times; their distances are kept) so the earliest lands on the cursor, on
    // its nearest grid line with snap on. The pasted notes become the selection.
    bool paste(std::vector<Note> notes, std::int32_t cursorMs);
    // The same from clipboard text; throws Error(kNothingToPaste) when it holds no step line.
    bool pasteText(std::string_view text, std::int32_t cursorMs);
    // A copy of the selection right after it, whole bars later (WholeBarsBeats); the copy
    // becomes the selection. Throws Error(DuplicateNeedsGridMessage) without a map.
    bool duplicateSelected();
    // Lanes mirrored (L<->R, A<->B, X<->Y).
    bool mirrorSelected();
    // Reversed in time within the selection's span.
    bool reverseSelected();
    // Lanes rotated one step right (`direction` > 0) or left, wrapping round.
    bool rotateSelectedLanes(int direction);
    // Lanes through the permutation `seed` draws (ShufflePermutation), which is returned for the
    // status line; nothing when no note changed (none selected, or all in lanes it keeps).
    std::optional<LanePermutation> shuffleSelectedLanes(std::uint64_t seed);
    // Distances from the selection's first note times `factor` (2: expand, 0.5: compress), in
    // beats with a map (ScaleTimes).
    bool scaleSelected(double factor);
    // One line of the grid at the divisor opened at the cursor (insert) or closed there
    // (remove: the notes inside it go), notes and tempo segments from there on moving with it.
    // Throws Error(InsertTimeNeedsGridMessage / RemoveTimeNeedsGridMessage) without a map.
    bool insertTimeAt(std::int32_t cursorMs);
    bool removeTimeAt(std::int32_t cursorMs);
    // The key text the messages above name for finding a beat grid (the window's command table
    // holds the key); empty leaves the key out.
    void setFindGridKey(std::string key) { m_findGridKey = std::move(key); }

    // --- Beat grid ---
    const tempo::TempoMap& tempoMap() const { return m_tempo; }
    // Replaces the map (e.g. with one found from the music and the notes). One undo step;
    // returns whether the map changed.
    bool setTempoMap(tempo::TempoMap map);
    // Replaces the segment at `index` (its first beat, tempo and beats per bar, as the tempo
    // window edits them). One undo step; false for no such segment or no change.
    bool setTempoSegment(std::size_t index, const tempo::TempoSegment& segment);
    // A segment added at the beat line nearest to `ms` (tempo::TempoMap::splitAt), or the
    // segment in force at `ms` removed. One undo step each.
    bool addTempoSegmentAt(double ms);
    bool removeTempoSegmentAt(double ms);
    // The grid's divisor (lines a beat; tempo::kStartDivisor at start) and whether notes added
    // by lane keys or dragged land on the grid (off at start). Neither is an edit.
    int divisor() const { return m_divisor; }
    void setDivisor(int divisor) { m_divisor = divisor; }
    bool snap() const { return m_snap; }
    void setSnap(bool on) { m_snap = on; }
    // `timeMs` on the nearest grid line at the divisor (held at kEarliestMs, as quantizeSelected
    // does) when snap is on and there is a map.
    std::int32_t snapped(std::int32_t timeMs) const;

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool undo();
    bool redo();

    // The song times to tick at: every note's time, ascending, each once.
    std::vector<std::int32_t> tickTimes() const;

    // Writes the chart to `fileName` (the step file writer: atomic, CR LF) and makes it the
    // chart's file, then its tempo map beside it when the map changed since it was read or
    // written there (or the name is new and there is a map); clean afterwards. Throws Error when
    // it cannot: nothing changes when the chart could not be written; when only the map could
    // not, the chart is saved and the map stays unsaved.
    void save(const std::string& fileName);
    // `write` (tests): the writing call to use, empty for the system's own.
    void save(const std::string& fileName, const WriteFunction& write);

private:
    struct Placement {
        std::uint32_t id;
        std::int32_t timeMs;
        std::uint8_t lane;
    };
    struct Reanchor {
        std::size_t keptIndex;
        std::uint32_t from;
        std::uint32_t to;
    };
    struct Command {
        enum class Kind { Move, Add, Replace, Tempo }; // a delete is a replacement by nothing
        Kind kind = Kind::Move;
        std::vector<Placement> before; // Move
        std::vector<Placement> after;  // Move
        std::vector<Note> notes;       // Replace: the notes removed; Add: the note added
        std::vector<Note> added;       // Replace: the notes put in their place
        std::vector<Reanchor> reanchors;
        tempo::TempoMap mapBefore; // Tempo; Replace when setsMap
        tempo::TempoMap mapAfter;  // Tempo; Replace when setsMap
        bool setsMap = false;
        std::uint64_t serial = 0;
    };

    std::uint64_t topSerial() const { return m_undo.empty() ? 0 : m_undo.back().serial; }
    std::vector<Placement> selectedPlacements() const;
    // `placements` each moved `deltaMs`, held to kEarliestMs..kLatestMs (a note already below
    // kEarliestMs is not moved further down), as one undo step.
    bool moveBy(std::vector<Placement> placements, std::int32_t deltaMs);
    void place(const std::vector<Placement>& placements);
    void insertNotes(const std::vector<Note>& notes);
    // The chart's notes become `sorted` (in order) merged with `others` (any order).
    void mergeInto(std::vector<Note> sorted, std::vector<Note> others);
    void removeNotes(const std::vector<Note>& notes);
    void apply(const Command& command, bool forward);
    void push(Command command);
    // For each kept line after a note `removed` says goes: the nearest note before it that stays.
    template <typename Removed> std::vector<Reanchor> reanchorsFor(Removed removed) const;
    void changed();
    void selectOnly(std::size_t index);
    // Places the selection at `after` (same notes as `before`) as one undo step, if it differs.
    bool moveTo(std::vector<Placement> before, std::vector<Placement> after);
    std::vector<Note> selectedNotes() const;
    // Replaces `from` (notes of the chart, in chart order) by `to` (each a note of `from`
    // changed, or with id 0 a new one; when it holds the same notes, in the same order) and, when
    // given, the map, as one undo step, keeping one note per millisecond and lane as the shaping
    // commands promise. False (and nothing done) when nothing changes.
    bool reshape(std::vector<Note> from, std::vector<Note> to,
                 std::optional<tempo::TempoMap> map = std::nullopt);
    bool reshapeSelected(std::vector<Note> (*transform)(std::vector<Note>));

    Chart m_chart;
    std::string m_fileName;
    std::vector<Command> m_undo;
    std::vector<Command> m_redo;
    std::uint64_t m_nextSerial = 1;
    std::uint64_t m_savedSerial = 0;
    std::uint64_t m_revision = 0;
    bool m_openNudge = false;   // the top step is a nudge that a held key may still extend
    std::uint32_t m_anchor = 0; // the note last clicked, for Shift+click
    std::uint32_t m_focus = 0;  // the note last reached by Tab / Shift+Tab
    bool m_dragging = false;
    std::vector<Placement> m_dragOrigin;
    std::uint32_t m_dragGrabbed = 0;
    tempo::TempoMap m_tempo;
    tempo::TempoMap m_savedTempo; // as last read or written beside the chart
    std::string m_savedTempoName; // where it was (empty: nowhere)
    int m_divisor = tempo::kStartDivisor;
    bool m_snap = false;
    std::string m_findGridKey;
};

// What the shaping commands that need a beat grid say without one: "Duplicate needs a beat
// grid: <key> finds one" (the key left out when empty), and the same for inserting and removing
// time.
std::string DuplicateNeedsGridMessage(std::string_view findGridKey);
std::string InsertTimeNeedsGridMessage(std::string_view findGridKey);
std::string RemoveTimeNeedsGridMessage(std::string_view findGridKey);

// The window title: "Chart Editor", then " - " and the chart's file name (no folder) when it
// has one, or else the name of the take it was opened from and " (take)" when it was, then "*"
// while there are unsaved changes.
std::string EditorTitle(const std::string& fileName, bool dirty, std::string_view takeName = {});

// The name Save As writes to: the chosen name with ".zvl" appended, unless it has that ending
// already (HasStepFileSuffix).
std::string SaveAsName(const std::string& chosen);

} // namespace zuvalo::editor
