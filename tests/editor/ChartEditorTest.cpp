/*
 * Tests ChartEditor's work on notes: edits, selection, undo and redo, and saving to a step file.
 * Charts are written as one string and read back the same way, so a test states the whole chart
 * before and after. Edits work on the selected notes and leave one undo step, or none if nothing
 * changed, and the unsaved mark follows from where the history stands relative to the last load or
 * save. The save tests write into a temporary folder and compare bytes, including lines that could
 * not be read as notes, which have to survive edits and saving.
 */
#include "editor/ChartEditor.h"

#include "ChartText.h"
#include "base/Error.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"
#include "stepdata/StepText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace zuvalo::editor {
namespace {

// An empty string and nullptr mean different things in the last field: deleting every note gives
// "", while nullptr says that the edit must be refused.
struct EditCase {
    const char* name;
    const char* chart;
    std::set<std::size_t> selected;
    std::function<bool(ChartEditor&)> edit;
    const char* after; // nullptr: the edit changes nothing
};

class EditTest : public ::testing::TestWithParam<EditCase> {};

// Each edit, then its undo (back to the chart as it was) and its redo.
TEST_P(EditTest, EditUndoRedo) {
    const EditCase& c = GetParam();
    ChartEditor editor = Editing(c.chart, c.selected);
    // Taken from the editor and not from the case, because the editor puts notes in time order and
    // the case may not.
    const std::string before = Text(editor);
    const bool changed = c.edit(editor);
    if (c.after == nullptr) {
        EXPECT_FALSE(changed);
        EXPECT_EQ(Text(editor), before);
        // A refused edit must leave no step, or a later undo would appear to do nothing.
        EXPECT_FALSE(editor.canUndo());
        EXPECT_FALSE(editor.dirty());
        return;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Text(editor), c.after);
    EXPECT_TRUE(editor.dirty());
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), before);
    // Undoing the only edit brings back the loaded chart, so the unsaved mark must go out again.
    EXPECT_FALSE(editor.dirty());
    EXPECT_FALSE(editor.canUndo());
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(Text(editor), c.after);
}

bool Delete(ChartEditor& e) {
    return e.deleteSelected();
}
auto Nudge(std::int32_t ms) {
    return [ms](ChartEditor& e) {
        return e.nudgeSelected(ms, false);
    };
}
// The direction is -1 for one lane to the left and 1 for one to the right.
auto Lanes(int direction) {
    return [direction](ChartEditor& e) {
        return e.moveSelectedLanes(direction);
    };
}
// Both distances are measured from where the drag began, not from the last position. With 150 ms
// and 2 lanes the calls give 75 and then 150, and L 100 ends at X 250, not at 325. If each
// position left its own step, the single undo in the test would not bring the chart back.
auto Drag(std::int64_t ms, int lanes) {
    return [ms, lanes](ChartEditor& e) {
        e.beginDrag();
        e.dragTo(ms / 2, lanes); // an intermediate position, not a step of its own
        e.dragTo(ms, lanes);
        return e.endDrag();
    };
}
// Returns false for a key that belongs to no lane, as 'Q' shows, and then no note is added.
auto Key(int keyCode, std::int32_t ms) {
    return [keyCode, ms](ChartEditor& e) {
        return e.laneKeyDown(keyCode, ms);
    };
}

// Limits hold the selection as a whole. Nudging 5 and 50 by -10 moves both by -5, and dragging A
// and B three lanes moves both by one, because B has only R to its right. A single lane step that
// one note cannot make moves none. The latest time is the largest 32-bit number, so 2147483640
// plus 10 moves by 7 instead of overflowing. A file may hold a time below 0: it can be moved up
// but not further down.
INSTANTIATE_TEST_SUITE_P(
    Edits, EditTest,
    ::testing::Values(
        EditCase{"DeleteOne", "L 100;A 200;X 300", {1}, Delete, "L 100;X 300"},
        EditCase{"DeleteAll", "L 100;A 200", {0, 1}, Delete, ""},
        EditCase{"DeleteNothingSelected", "L 100;A 200", {}, Delete, nullptr},
        EditCase{"NudgeLater", "L 100;A 200;X 300", {1}, Nudge(1), "L 100;A 201;X 300"},
        EditCase{"NudgeEarlierTen", "L 100;A 200", {0, 1}, Nudge(-10), "L 90;A 190"},
        // Past a neighbour: the chart stays in time order.
        EditCase{"NudgePastNeighbour", "L 100;A 105", {0}, Nudge(10), "A 105;L 110"},
        // Onto a neighbour's time: equal times keep the order the notes were read in.
        EditCase{"NudgeOntoEqualTimeAfter", "L 100;A 101", {1}, Nudge(-1), "L 100;A 100"},
        EditCase{"NudgeOntoEqualTimeBefore", "L 100;A 101", {0}, Nudge(1), "L 101;A 101"},
        // The range ends: the selection moves as far as all of it can, keeping its shape.
        EditCase{"NudgeClampedAtZero", "L 5;A 50", {0, 1}, Nudge(-10), "L 0;A 45"},
        EditCase{"NudgeAtZero", "L 0;A 50", {0, 1}, Nudge(-1), nullptr},
        EditCase{"NudgeAtLatest", "L 2147483647", {0}, Nudge(1), nullptr},
        EditCase{"NudgeClampedAtLatest", "L 2147483640", {0}, Nudge(10), "L 2147483647"},
        EditCase{"NegativeTimeNotLower", "L -5;A 50", {0}, Nudge(-1), nullptr},
        EditCase{"NegativeTimeUp", "L -5;A 50", {0}, Nudge(1), "L -4;A 50"},
        EditCase{"LaneRight", "L 100;A 200", {0, 1}, Lanes(1), "A 100;X 200"},
        EditCase{"LaneLeft", "R 100", {0}, Lanes(-1), "B 100"},
        EditCase{"LaneLeftAtEdge", "L 100", {0}, Lanes(-1), nullptr},
        EditCase{"LaneRightAtEdge", "R 100", {0}, Lanes(1), nullptr},
        EditCase{"LaneOneAtEdgeHoldsAll", "B 100;R 200", {0, 1}, Lanes(1), nullptr},
        EditCase{"LaneNothingSelected", "L 100", {}, Lanes(1), nullptr},
        EditCase{"DragTimeAndLane", "L 100;A 200;X 300", {0}, Drag(150, 2), "A 200;X 250;X 300"},
        EditCase{"DragClampedToLanes", "A 100;B 200", {0, 1}, Drag(0, 3), "X 100;R 200"},
        EditCase{"DragClampedToZero", "L 100;A 200", {0, 1}, Drag(-500, 0), "L 0;A 100"},
        EditCase{"DragBack", "L 100", {0}, Drag(0, 0), nullptr},
        EditCase{"AddBetween", "L 100;A 200", {}, Key(vk::kUp, 150), "L 100;Y 150;A 200"},
        EditCase{
            "AddAtEqualTimeGoesLast", "L 100;A 100", {}, Key(vk::kX, 100), "L 100;A 100;R 100"},
        EditCase{"NotALaneKey", "L 100", {}, Key('Q', 150), nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(HeldNudge, IsOneStepUntilSomethingElseComesBetween) {
    ChartEditor editor = Editing("L 100;A 200", {1});
    editor.nudgeSelected(1, false);
    // The first press was not marked as held and opened the step; these nine join it, so one undo
    // takes back all 10 ms.
    for (int i = 0; i < 9; ++i) {
        editor.nudgeSelected(1, true);
    }
    EXPECT_EQ(Text(editor), "L 100;A 210");
    editor.undo();
    EXPECT_EQ(Text(editor), "L 100;A 200");
    EXPECT_FALSE(editor.canUndo());

    // A held key after another edit, or after an undo, starts a step of its own.
    editor.moveSelectedLanes(1);
    // Marked as held, but the step before it is a lane move. Joining that would make the next undo
    // put the note back in lane A.
    editor.nudgeSelected(10, true);
    editor.undo();
    EXPECT_EQ(Text(editor), "L 100;X 200");
    editor.nudgeSelected(-1, true);
    // This one does join the press before it, so a single undo takes back both and leaves the lane
    // move for the next.
    editor.nudgeSelected(-1, true);
    editor.undo();
    EXPECT_EQ(Text(editor), "L 100;X 200");
    editor.undo();
    EXPECT_EQ(Text(editor), "L 100;A 200");
}

TEST(HeldNudge, AfterSavingMakesTheChartDirtyAgain) {
    const auto dir = std::filesystem::temp_directory_path() / "editor-held-nudge";
    std::filesystem::create_directories(dir);
    ChartEditor editor = Editing("L 100", {0});
    editor.nudgeSelected(1, false);
    editor.save((dir / "c.zvl").string());
    EXPECT_FALSE(editor.dirty());
    // The press counts as a repeat of the one before the save, but the file does not hold it, so
    // the chart is unsaved whichever step it is booked on.
    editor.nudgeSelected(1, true);
    EXPECT_TRUE(editor.dirty());
    std::filesystem::remove_all(dir);
}

TEST(Drag, CancelPutsEverythingBackWithoutAStep) {
    ChartEditor editor = Editing("L 100;A 200", {0});
    editor.beginDrag();
    editor.dragTo(300, 1);
    // The chart already shows the moved note during the drag and stays in time order; 100 plus 300
    // is 400, one lane to the right.
    EXPECT_EQ(Text(editor), "A 200;A 400");
    editor.cancelDrag();
    EXPECT_EQ(Text(editor), "L 100;A 200");
    EXPECT_FALSE(editor.canUndo());
}

TEST(Undo, WithoutLimitAndANewEditEndsRedo) {
    ChartEditor editor = Editing("L 0", {0});
    // Not marked as held, so each of the 5000 nudges is its own step.
    for (int i = 0; i < 5000; ++i) {
        editor.nudgeSelected(1, false);
    }
    EXPECT_EQ(Text(editor), "L 5000");
    // Undo returns false once no step is left, which ends the loop at the chart as it was loaded.
    while (editor.undo()) {
    }
    EXPECT_EQ(Text(editor), "L 0");
    editor.redo();
    editor.redo();
    EXPECT_EQ(Text(editor), "L 2");
    // 4998 undone nudges still wait to be redone here. They were made to a chart that this delete
    // leaves behind, so they are dropped.
    editor.deleteSelected();
    EXPECT_FALSE(editor.canRedo());
    EXPECT_FALSE(editor.redo());
}

TEST(Undo, DeletedNotesComeBackInTheirPlaceAmongEqualTimes) {
    ChartEditor editor = Editing("L 100;A 100;X 100;Y 100", {1, 3});
    editor.deleteSelected();
    EXPECT_EQ(Text(editor), "L 100;X 100");
    // The four notes share one time, so time alone cannot say where A and Y belong. Adding them
    // back as new notes would give L, X, A, Y.
    editor.undo();
    EXPECT_EQ(Text(editor), "L 100;A 100;X 100;Y 100");
}

// The two lists run side by side, one entry for each press. The letters are needed because three
// of the notes share the time 200.
struct StepCase {
    const char* name;
    std::int32_t cursor;
    bool next;
    std::vector<std::int32_t> expected; // the cursor after each press until none is left
    std::vector<char> letters;          // the note selected after each press
};

class SelectStepTest : public ::testing::TestWithParam<StepCase> {};

// Tab / Shift+Tab through "L 100; A 200; X 200; Y 200; B 300".
TEST_P(SelectStepTest, WalksEveryNoteOnceInOrder) {
    const StepCase& c = GetParam();
    ChartEditor editor = Editing("L 100;A 200;X 200;Y 200;B 300");
    std::int32_t cursor = c.cursor;
    std::vector<std::int32_t> cursors;
    std::vector<char> letters;
    // The time returned becomes the next cursor, as it would when the view follows the selection.
    // At 200 the cursor stands still for three presses, so the editor must go by the selected note
    // to get past them. A step with nothing left returns no value and ends the loop.
    while (const auto moved = c.next ? editor.selectNext(cursor) : editor.selectPrevious(cursor)) {
        cursor = *moved;
        cursors.push_back(cursor);
        ASSERT_EQ(editor.selectedCount(), 1U);
        for (const Note& note : editor.notes()) {
            if (note.selected) {
                letters.push_back(kLanes.at(note.lane).letter);
            }
        }
    }
    EXPECT_EQ(cursors, c.expected);
    EXPECT_EQ(letters, c.letters);
}

// With nothing reached yet, a note at the cursor itself counts: going forward from 200 starts with
// A, the first note there, and going back starts with Y, the last. 301 and 99 are just past the
// last and the first note, so nothing is found.
INSTANTIATE_TEST_SUITE_P(
    Steps, SelectStepTest,
    ::testing::Values(
        StepCase{"NextFromStart", 0, true, {100, 200, 200, 200, 300}, {'L', 'A', 'X', 'Y', 'B'}},
        StepCase{"NextFromEqualTimes", 200, true, {200, 200, 200, 300}, {'A', 'X', 'Y', 'B'}},
        StepCase{"NextFromBetween", 150, true, {200, 200, 200, 300}, {'A', 'X', 'Y', 'B'}},
        StepCase{"NextAfterEnd", 301, true, {}, {}},
        StepCase{
            "PreviousFromEnd", 1000, false, {300, 200, 200, 200, 100}, {'B', 'Y', 'X', 'A', 'L'}},
        StepCase{"PreviousFromEqualTimes", 200, false, {200, 200, 200, 100}, {'Y', 'X', 'A', 'L'}},
        StepCase{"PreviousBeforeStart", 99, false, {}, {}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(SelectStep, TurnsBackAmongEqualTimes) {
    ChartEditor editor = Editing("A 200;X 200;Y 200");
    EXPECT_EQ(editor.selectNext(0), 200);
    EXPECT_EQ(editor.selectNext(200), 200);
    EXPECT_TRUE(editor.notes()[1].selected);
    EXPECT_EQ(editor.selectPrevious(200), 200);
    // Going back from X finds A at the same time instead of leaving 200 at once.
    EXPECT_TRUE(editor.notes()[0].selected);
    EXPECT_EQ(editor.selectPrevious(200), std::nullopt);
    EXPECT_TRUE(editor.notes()[0].selected); // nothing found: the selection stays
}

// Tab from a note reached by Tab, after the cursor has moved on past the next note: the step
// starts from the cursor, not from that note.
TEST(SelectStep, FromACursorMovedPastTheNoteReached) {
    ChartEditor editor = Editing("L 100;A 200;X 300");
    EXPECT_EQ(editor.selectNext(0), 100);
    // L was reached at 100, but the cursor is at 250 now. Going on from L would select A at 200,
    // which is behind the cursor.
    EXPECT_EQ(editor.selectNext(250), 300);
    EXPECT_TRUE(editor.notes()[2].selected);
    EXPECT_EQ(editor.selectPrevious(150), 100);
    EXPECT_TRUE(editor.notes()[0].selected);
}

// One digit for each note in chart order, 1 for selected, so a whole selection is compared at a
// glance.
std::string Selected(const ChartEditor& editor) {
    std::string marks;
    for (const Note& note : editor.notes()) {
        marks += note.selected ? '1' : '0';
    }
    return marks;
}

TEST(Selection, ClicksAndRubberBand) {
    ChartEditor editor = Editing("L 100;A 200;X 300;Y 400;B 500");
    const auto id = [&](std::size_t i) {
        return editor.notes()[i].id;
    };
    editor.click(id(1), ClickMode::Replace);
    EXPECT_EQ(Selected(editor), "01000");
    // Extend selects everything from the note clicked before up to this one, so X between them is
    // taken too.
    editor.click(id(3), ClickMode::Extend);
    EXPECT_EQ(Selected(editor), "01110");
    editor.click(id(2), ClickMode::Toggle);
    EXPECT_EQ(Selected(editor), "01010");
    editor.click(id(4), ClickMode::Replace);
    EXPECT_EQ(Selected(editor), "00001");
    // A click on empty space passes no note, and in Replace mode that clears the selection.
    editor.click(std::nullopt, ClickMode::Replace);
    EXPECT_EQ(Selected(editor), "00000");

    // The band is a time range and a lane range, given corner to corner in either order.
    editor.selectRange(450, 150, 3, 1, false);
    EXPECT_EQ(Selected(editor), "01110");
    // Both ends count: B lies exactly at 500. Without the last argument the old selection is
    // dropped.
    editor.selectRange(100, 500, 4, 5, false);
    EXPECT_EQ(Selected(editor), "00001");
    // True as the last argument adds to the selection, so B stays. A band without width or height
    // still takes a note that lies on it.
    editor.selectRange(100, 100, 0, 0, true);
    EXPECT_EQ(Selected(editor), "10001");
    editor.selectAll();
    EXPECT_EQ(editor.selectedCount(), 5U);
}

TEST(Ticks, EveryNoteTimeOnceAscending) {
    ChartEditor editor = Editing("A 300;L 100;X 100;Y 200");
    EXPECT_EQ(editor.tickTimes(), (std::vector<std::int32_t>{100, 200, 300}));
    editor.addNote(2, 150);
    // The list follows the edit, and the new time goes to its place in order instead of to the
    // end.
    EXPECT_EQ(editor.tickTimes(), (std::vector<std::int32_t>{100, 150, 200, 300}));
}

TEST(Title, NameAndUnsavedMark) {
    EXPECT_EQ(EditorTitle("", false), "Chart Editor");
    EXPECT_EQ(EditorTitle("", true), "Chart Editor*");
    EXPECT_EQ(EditorTitle("/home/a/take.zvl", false), "Chart Editor - take.zvl");
    EXPECT_EQ(EditorTitle("take.zvl", true), "Chart Editor - take.zvl*");
    // The name of a take is shown only while the chart has no file name; once it has one, the take
    // is left out.
    EXPECT_EQ(EditorTitle("", true, "20261215-160503-123"),
              "Chart Editor - 20261215-160503-123 (take)*");
    EXPECT_EQ(EditorTitle("c.zvl", false, "20261215-160503-123"), "Chart Editor - c.zvl");
}

TEST(SaveAs, AppendsTheStepFileEnding) {
    EXPECT_EQ(SaveAsName("/a/song"), "/a/song.zvl");
    EXPECT_EQ(SaveAsName("/a/song.zvl"), "/a/song.zvl");
    // The ending is recognised in capitals too and kept as typed, so the name does not get a
    // second one.
    EXPECT_EQ(SaveAsName("/a/song.ZVL"), "/a/song.ZVL");
    EXPECT_EQ(SaveAsName("/a/song.txt"), "/a/song.txt.zvl");
    // With nothing before the dot this counts as a name without an ending.
    EXPECT_EQ(SaveAsName(".zvl"), ".zvl.zvl");
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "editor-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X characters, so it needs a buffer it
        // may change, which is why the pattern is a string of its own.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    static std::string read(const std::string& file) {
        // Opened in binary mode so that the bytes are compared as they are, with both characters
        // of each line end.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path m_dir;
};

TEST_F(SaveTest, NotesInTimeOrderEqualTimesAsReadCrLf) {
    ChartEditor editor = Editing("X 300;B 100;L 100;A 50");
    editor.save(path("c.zvl"));
    // B and L share the time 100 and stay in the order they were read, although L is the lane
    // further left.
    EXPECT_EQ(read(path("c.zvl")), "A 50\r\nB 100\r\nL 100\r\nX 300\r\n");
    EXPECT_EQ(editor.fileName(), path("c.zvl"));
    EXPECT_EQ(EditorTitle(editor.fileName(), editor.dirty()), "Chart Editor - c.zvl");
}

TEST_F(SaveTest, DirtyUntilSavedAndAgainAfterUndoingPastTheSave) {
    ChartEditor editor = Editing("L 100", {0});
    editor.nudgeSelected(5, false);
    editor.nudgeSelected(5, false);
    EXPECT_TRUE(editor.dirty());
    editor.save(path("c.zvl"));
    EXPECT_FALSE(editor.dirty());
    editor.undo();
    // The file holds the later state, so stepping back behind it is unsaved work even though
    // nothing new was edited. The redo returns to exactly what was saved.
    EXPECT_TRUE(editor.dirty());
    editor.redo();
    EXPECT_FALSE(editor.dirty());
}

TEST_F(SaveTest, AFailedSaveKeepsTheOldFileNameAndTheUnsavedMark) {
    ChartEditor editor = Editing("L 100;A 200", {0});
    editor.save(path("old.zvl"));
    editor.deleteSelected();
    // Stands in for the system's write call and fails the same way, with -1 and errno set, so a
    // full disk can be tested without one.
    const auto fullDisk = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    EXPECT_THROW(editor.save(path("new.zvl"), fullDisk), Error);
    EXPECT_TRUE(editor.dirty());
    // Had the name changed before the write succeeded, the next plain save would go to a file that
    // was not created.
    EXPECT_EQ(editor.fileName(), path("old.zvl"));
    EXPECT_FALSE(std::filesystem::exists(path("new.zvl")));
}

TEST_F(SaveTest, UnreadableLinesStayAfterTheNoteTheyFollowed) {
    // A letter none of the six, a time that is no integer, an empty line, a lone letter.
    ChartEditor editor = Editing("# head;L 100;Q 150;A 200;X 2x0;;Y 300;B");
    ASSERT_EQ(editor.notes().size(), 3U);
    ASSERT_EQ(editor.chart().keptLines().size(), 5U);
    EXPECT_EQ(editor.chart().keptLines()[1].lineNumber, 3U);

    // Moved, the note takes its kept lines along.
    editor.click(editor.notes()[0].id, ClickMode::Replace);
    editor.nudgeSelected(250, false);
    EXPECT_EQ(Text(editor), "# head;A 200;X 2x0;;Y 300;B;L 350;Q 150");
    // Deleted, its kept lines go after the note before it; undo puts them back.
    editor.click(editor.notes()[1].id, ClickMode::Replace);
    editor.deleteSelected();
    EXPECT_EQ(Text(editor), "# head;A 200;X 2x0;;B;L 350;Q 150");
    // A is the first note and has none before it, so its lines go to the top of the chart, after
    // the heading already there.
    editor.click(editor.notes()[0].id, ClickMode::Replace);
    editor.deleteSelected();
    EXPECT_EQ(Text(editor), "# head;X 2x0;;B;L 350;Q 150");
    editor.undo();
    EXPECT_EQ(Text(editor), "# head;A 200;X 2x0;;B;L 350;Q 150");

    editor.save(path("c.zvl"));
    // The empty line is written as a bare line end, so the lines that cannot be read come through
    // a save as they were.
    EXPECT_EQ(read(path("c.zvl")), "# head\r\nA 200\r\nX 2x0\r\n\r\nB\r\nL 350\r\nQ 150\r\n");
}

// Two neighbouring notes deleted at once: a line kept after the second goes after the note
// before both, and is saved there.
TEST_F(SaveTest, UnreadableLineAfterTwoDeletedNeighboursIsSaved) {
    // Q 350 hangs on X, and the note before X is deleted in the same edit, so the search for a new
    // place must go on to L.
    ChartEditor editor = Editing("L 100;A 200;X 300;Q 350;Y 400", {1, 2});
    ASSERT_TRUE(editor.deleteSelected());
    EXPECT_EQ(Text(editor), "L 100;Q 350;Y 400");
    editor.save(path("c.zvl"));
    EXPECT_EQ(read(path("c.zvl")), "L 100\r\nQ 350\r\nY 400\r\n");
    // The undo has to hang the line on X again and not leave it on L, which the text shows by its
    // place after X 300.
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), "L 100;A 200;X 300;Q 350;Y 400");
}

TEST(LargeChart, HundredThousandLinesNudgedAndBack) {
    StepList lines;
    for (int i = 0; i < 100000; ++i) {
        // Whole-number division gives 0, 2, 4, 7 and so on, strictly rising, so the file is
        // already in time order and must come back line for line.
        lines.push_back(FormatStepLine(kLanes.at(static_cast<std::size_t>(i % 6)), i * 7 / 3));
    }
    ChartEditor editor;
    editor.load(Chart::fromLines(lines), "");
    ASSERT_EQ(editor.notes().size(), 100000U);
    EXPECT_EQ(editor.chart().toLines(), lines);
    editor.selectAll();
    editor.nudgeSelected(10, false);
    EXPECT_EQ(editor.notes().front().timeMs, 10);
    // The last time is 233331 before the nudge, and since the first note stands at 0, moving 10 ms
    // later meets no limit.
    EXPECT_EQ(editor.notes().back().timeMs, 99999 * 7 / 3 + 10);
    editor.undo();
    EXPECT_EQ(editor.chart().toLines(), lines);
}

} // namespace
} // namespace zuvalo::editor
