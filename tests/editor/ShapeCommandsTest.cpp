/*
 * Runs the commands that reshape a chart: mirror, reverse, rotate, shuffle, scale, paste,
 * duplicate, and inserting or removing time. The charts are short texts loaded into an editor, and
 * the result is read back as text, so notes, their order and kept lines are compared at once. Most
 * commands work on the selection, so a test selects notes before the command; those that count in
 * beats also need a tempo map set first. A table covers single commands with their undo and redo,
 * separate tests cover maps, errors, shuffling and the clipboard, and a last test runs the
 * commands on drawn charts.
 */
#include "editor/ChartEditor.h"

#include "ChartText.h"
#include "base/Error.h"
#include "editor/NoteTransforms.h"
#include "editor/StepClipboard.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>

namespace zuvalo::editor {
namespace {

// Has no segments, so there is no beat grid: scaling then works in milliseconds, and the commands
// that need a grid throw.
const tempo::TempoMap kNoMap;
// 120 BPM from 0 in 4/4: beats 500 ms apart, bars 2000, sixteenths 125.
const tempo::TempoMap k120({{0.0, 120.0, 4}});
// 128 BPM: sixteenths 117.1875 ms apart, so lines fall between whole milliseconds.
const tempo::TempoMap k128({{0.0, 128.0, 4}});
// 120 BPM, then 60 BPM from 1000 ms.
const tempo::TempoMap kSlower({{0.0, 120.0, 4}, {1000.0, 60.0, 4}});

// The selected notes in the same form as Text(), so both can be compared with chart literals. It
// is built from the notes, so kept lines never appear in it.
std::string SelectedText(const ChartEditor& editor) {
    std::string text;
    for (const Note& note : editor.notes()) {
        if (note.selected) {
            text += (text.empty() ? "" : ";") + FormatStepLine(kLanes.at(note.lane), note.timeMs);
        }
    }
    return text;
}

// One command on one chart. `selected` holds positions in time order, not ids, and `map` points to
// one of the maps above, which outlive the tests. `edit` returns whether the command changed
// anything.
struct ShapeCase {
    const char* name;
    const char* chart;
    std::set<std::size_t> selected;
    const tempo::TempoMap* map;
    std::function<bool(ChartEditor&)> edit;
    const char* after;         // nullptr: the command changes nothing
    const char* selectedAfter; // nullptr: the selection is not asked about
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// Each command on a small chart, then its undo (notes and map as they were) and its redo.
TEST_P(ShapeTest, CommandUndoRedo) {
    const ShapeCase& c = GetParam();
    ChartEditor editor;
    editor.load(Chart::fromLines(Lines(c.chart)), "");
    // An empty map is not set at all, so those cases start with nothing done to the editor.
    if (!c.map->empty()) {
        editor.setTempoMap(*c.map);
    }
    for (const std::size_t i : c.selected) {
        editor.click(editor.notes().at(i).id, ClickMode::Toggle);
    }
    // Read after the map is set, since that may be an undo step of its own. The command must add
    // exactly one step: after a single undo, canUndo() has to be back at this value.
    const bool mapStep = editor.canUndo();
    const std::string before = Text(editor);
    const bool changed = c.edit(editor);
    if (c.after == nullptr) {
        EXPECT_FALSE(changed);
        EXPECT_EQ(Text(editor), before);
        EXPECT_EQ(editor.canUndo(), mapStep);
        return;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Text(editor), c.after);
    if (c.selectedAfter != nullptr) {
        EXPECT_EQ(SelectedText(editor), c.selectedAfter);
    }
    // Kept before the undo, because the redo must bring back the map as well as the notes, and
    // inserting or removing time changes both.
    const tempo::TempoMap mapAfter = editor.tempoMap();
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), before);
    EXPECT_EQ(editor.tempoMap(), *c.map);
    EXPECT_EQ(editor.canUndo(), mapStep);
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(Text(editor), c.after);
    EXPECT_EQ(editor.tempoMap(), mapAfter);
}

// Swaps L with R, A with B and X with Y, times unchanged. A mirrored note that lands on an
// unselected one in the same lane and millisecond takes its place.
bool Mirror(ChartEditor& e) {
    return e.mirrorSelected();
}
// Each time t becomes first + last - t over the selection: in 100 to 400, a note at 150 goes to
// 350. A chord stays together, and a selection at one instant has nothing to turn around.
bool Reverse(ChartEditor& e) {
    return e.reverseSelected();
}
// Copies the selection later by the whole bars it touches. With bars of 2000 ms, notes from 0 to
// 1500 move by 2000. A last note exactly on the bar line at 2000 already belongs to the second
// bar, so 500 and 2000 move by 4000, to 4500 and 6000. The copies end up selected.
bool Duplicate(ChartEditor& e) {
    return e.duplicateSelected();
}
// 1 takes L to A and R round to L; -1 goes the other way, so L wraps to R.
auto Rotate(int direction) {
    return [direction](ChartEditor& e) {
        return e.rotateSelectedLanes(direction);
    };
}
// Stretches or shrinks the selection around its earliest note, which stays in place. With a map
// the distance is counted in beats and rounded afterwards: at 128 BPM the note at 234 stands for
// the line at 234.375, so doubling gives 468.75 and lands on 469, where doubling the milliseconds
// would give 468.
auto Scale(double factor) {
    return [factor](ChartEditor& e) {
        return e.scaleSelected(factor);
    };
}
// The earliest pasted note goes to the cursor and the others keep their distance from it. Snap is
// set on each call, so a case never depends on the editor's default. The closure keeps just the
// pointer to the text, which is enough for string literals.
auto Paste(const char* text, std::int32_t cursorMs, bool snap = false) {
    return [text, cursorMs, snap](ChartEditor& e) {
        e.setSnap(snap);
        return e.pasteText(text, cursorMs);
    };
}
// The amount inserted is one grid line at the cursor's tempo. At 120 BPM divisor 4 gives 125 ms
// and divisor 2 gives 250, so a cursor at 530 with divisor 2 starts at the line at 500 and moves
// the note there to 750.
auto InsertTime(std::int32_t cursorMs, int divisor = 4) {
    return [cursorMs, divisor](ChartEditor& e) {
        e.setDivisor(divisor);
        return e.insertTimeAt(cursorMs);
    };
}
// Takes out one grid line's length from the cursor. At 500 with 125 ms to remove, notes from 500
// up to 625 are deleted and Y 1000 moves to 875.
auto RemoveTime(std::int32_t cursorMs, int divisor = 4) {
    return [cursorMs, divisor](ChartEditor& e) {
        e.setDivisor(divisor);
        return e.removeTimeAt(cursorMs);
    };
}

const std::set<std::size_t> kFirstSix{0, 1, 2, 3, 4, 5};

// Some of the numbers below come from rounding or from an offset to the grid. Compressing 301
// around 100 gives 200.5, which rounds up to 201. Compressing L 101 and L 102 around 100 puts both
// at 101, and one of them is kept. On the 120 BPM grid, 128 is 3 ms after the line at 125, so
// expanding moves it to 250 and adds the 3 again: 253. A snapped paste at 260 moves its first note
// to the line at 250, and the second follows 10 ms later, off the grid.
INSTANTIATE_TEST_SUITE_P(
    Commands, ShapeTest,
    ::testing::Values(
        // Mirror
        ShapeCase{"MirrorSwapsOppositeLanes", "L 100;A 200;X 300;Y 400;B 500;R 600", kFirstSix,
                  &kNoMap, Mirror, "R 100;B 200;Y 300;X 400;A 500;L 600", nullptr},
        ShapeCase{"MirrorLeavesTheUnselected",
                  "L 100;L 200;L 300",
                  {1},
                  &kNoMap,
                  Mirror,
                  "L 100;R 200;L 300",
                  "R 200"},
        ShapeCase{"MirrorOfAChordKeepsBothNotes",
                  "L 100;R 100",
                  {0, 1},
                  &kNoMap,
                  Mirror,
                  "R 100;L 100",
                  "R 100;L 100"},
        ShapeCase{"MirrorOntoAnUnselectedNoteKeepsOne",
                  "L 100;R 100",
                  {0},
                  &kNoMap,
                  Mirror,
                  "R 100",
                  "R 100"},
        ShapeCase{"MirrorOfNothingChangesNothing", "L 100", {}, &kNoMap, Mirror, nullptr, nullptr},
        // Reverse
        ShapeCase{"ReverseTurnsTheSpanAround",
                  "L 100;A 150;X 400",
                  {0, 1, 2},
                  &kNoMap,
                  Reverse,
                  "X 100;A 350;L 400",
                  nullptr},
        ShapeCase{"ReverseStaysWithinTheSelection",
                  "L 0;A 100;X 150;Y 400;B 1000",
                  {1, 2, 3},
                  &kNoMap,
                  Reverse,
                  "L 0;Y 100;X 350;A 400;B 1000",
                  "Y 100;X 350;A 400"},
        ShapeCase{"ReverseKeepsAChordAtOneInstant",
                  "L 100;A 100;X 300",
                  {0, 1, 2},
                  &kNoMap,
                  Reverse,
                  "X 100;L 300;A 300",
                  nullptr},
        ShapeCase{"ReverseOfOneInstantChangesNothing",
                  "L 100;A 100",
                  {0, 1},
                  &kNoMap,
                  Reverse,
                  nullptr,
                  nullptr},
        // Rotate
        ShapeCase{"RotateRightWrapsTheLastLane",
                  "L 100;R 200",
                  {0, 1},
                  &kNoMap,
                  Rotate(1),
                  "A 100;L 200",
                  nullptr},
        ShapeCase{"RotateLeftWrapsTheFirstLane",
                  "L 100;X 200",
                  {0, 1},
                  &kNoMap,
                  Rotate(-1),
                  "R 100;A 200",
                  nullptr},
        // Expand and compress
        ShapeCase{"ExpandWithoutAMapDoublesMs",
                  "L 100;A 200;X 250",
                  {0, 1, 2},
                  &kNoMap,
                  Scale(2.0),
                  "L 100;A 300;X 400",
                  nullptr},
        ShapeCase{"CompressWithoutAMapRoundsToTheNearestMs",
                  "L 100;A 301;X 400",
                  {0, 1, 2},
                  &kNoMap,
                  Scale(0.5),
                  "L 100;A 201;X 250",
                  nullptr},
        ShapeCase{"CompressKeepsOneNoteWhereTwoMeet",
                  "L 100;L 101;L 102",
                  {0, 1, 2},
                  &kNoMap,
                  Scale(0.5),
                  "L 100;L 101",
                  nullptr},
        ShapeCase{"ExpandOnTheGridLandsOnRoundedLines",
                  "L 0;A 117;X 234",
                  {0, 1, 2},
                  &k128,
                  Scale(2.0),
                  "L 0;A 234;X 469",
                  nullptr},
        ShapeCase{"ExpandKeepsANotesDistanceFromItsLine",
                  "L 0;A 128",
                  {0, 1},
                  &k120,
                  Scale(2.0),
                  "L 0;A 253",
                  nullptr},
        ShapeCase{"CompressOnTheGrid",
                  "L 1000;A 1250;X 1500",
                  {0, 1, 2},
                  &k120,
                  Scale(0.5),
                  "L 1000;A 1125;X 1250",
                  nullptr},
        // Paste
        ShapeCase{"PastePutsTheEarliestOnTheCursor",
                  "L 100",
                  {0},
                  &kNoMap,
                  Paste("A 1000\r\nX 1050\r\n", 500),
                  "L 100;A 500;X 550",
                  "A 500;X 550"},
        ShapeCase{"PasteOnAnExistingNoteKeepsThePastedOne",
                  "A 500;B 500",
                  {},
                  &kNoMap,
                  Paste("A 0\r\n", 500),
                  "B 500;A 500",
                  "A 500"},
        ShapeCase{"PasteKeepsLineOrderAtOneInstant",
                  "",
                  {},
                  &kNoMap,
                  Paste("X 200\nL 100\nA 100", 1000),
                  "L 1000;A 1000;X 1100",
                  nullptr},
        ShapeCase{"PasteWithSnapLandsOnTheNearestLine",
                  "",
                  {},
                  &k120,
                  Paste("L 10\r\nA 20\r\n", 260, true),
                  "L 250;A 260",
                  nullptr},
        // Duplicate
        ShapeCase{"DuplicateRepeatsABar",
                  "L 0;A 500;X 1500",
                  {0, 1, 2},
                  &k120,
                  Duplicate,
                  "L 0;A 500;X 1500;L 2000;A 2500;X 3500",
                  "L 2000;A 2500;X 3500"},
        ShapeCase{"DuplicateEndingOnABarLineTakesTheNextBar",
                  "L 500;A 2000",
                  {0, 1},
                  &k120,
                  Duplicate,
                  "L 500;A 2000;L 4500;A 6000",
                  "L 4500;A 6000"},
        ShapeCase{"DuplicateOntoAnExistingNoteKeepsTheCopy",
                  "L 0;L 2000",
                  {0},
                  &k120,
                  Duplicate,
                  "L 0;L 2000",
                  "L 2000"},
        ShapeCase{"DuplicateKeepsNotesOnRoundedLines",
                  "L 0;A 117;X 352",
                  {0, 1, 2},
                  &k128,
                  Duplicate,
                  "L 0;A 117;X 352;L 1875;A 1992;X 2227",
                  nullptr},
        // Time at the cursor
        ShapeCase{"InsertTimeMovesEveryNoteFromTheCursor",
                  "L 0;A 500;X 1000",
                  {},
                  &k120,
                  InsertTime(500),
                  "L 0;A 625;X 1125",
                  nullptr},
        ShapeCase{"InsertTimeStartsAtTheNearestLine",
                  "L 0;A 500;X 1000",
                  {},
                  &k120,
                  InsertTime(530, 2),
                  "L 0;A 750;X 1250",
                  nullptr},
        ShapeCase{"RemoveTimeDeletesInsideAndPullsTheRest",
                  "L 0;A 500;X 600;Y 1000",
                  {},
                  &k120,
                  RemoveTime(500),
                  "L 0;Y 875",
                  nullptr},
        ShapeCase{"RemoveTimeAfterTheLastNoteChangesNothing",
                  "L 0",
                  {},
                  &k120,
                  RemoveTime(500),
                  nullptr,
                  nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// The map moves with the notes: segments from the cursor on, and one inside removed time starts
// where the time was taken out.
TEST(TimeAtCursor, SegmentsMoveWithTheNotes) {
    struct Case {
        const char* name;
        bool insert;
        std::int32_t cursorMs;
        const char* after;
        tempo::TempoMap map;
    };
    // The length comes from the tempo in force at the cursor. At 500 a quarter of a beat is 125
    // ms, so the change at 1000 moves to 1125 or 875. At 1000 the slower tempo already holds, so
    // the quarter is 250 ms. Removing 1000 to 1250 deletes X and leaves the change at 1000, where
    // the gap closed.
    const Case cases[] = {
        {"InsertBeforeTheChange", true, 500, "L 0;A 625;X 1125",
         tempo::TempoMap({{0.0, 120.0, 4}, {1125.0, 60.0, 4}})},
        {"InsertAtTheChange", true, 1000, "L 0;A 500;X 1250",
         tempo::TempoMap({{0.0, 120.0, 4}, {1250.0, 60.0, 4}})},
        {"InsertAfterTheChangeLeavesIt", true, 1500, "L 0;A 500;X 1000", kSlower},
        {"RemoveBeforeTheChange", false, 500, "L 0;X 875",
         tempo::TempoMap({{0.0, 120.0, 4}, {875.0, 60.0, 4}})},
        {"RemoveOverTheChange", false, 1000, "L 0;A 500",
         tempo::TempoMap({{0.0, 120.0, 4}, {1000.0, 60.0, 4}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartEditor editor = Editing("L 0;A 500;X 1000");
        editor.setTempoMap(kSlower);
        editor.setDivisor(4);
        const bool changed =
            c.insert ? editor.insertTimeAt(c.cursorMs) : editor.removeTimeAt(c.cursorMs);
        // A command may move just the map or just the notes, so either difference counts as a
        // change. Inserting at 1500 has neither a note nor a segment after it, and is the one case
        // that must return false.
        EXPECT_EQ(changed, std::string(c.after) != "L 0;A 500;X 1000" || c.map != kSlower);
        EXPECT_EQ(Text(editor), c.after);
        EXPECT_EQ(editor.tempoMap(), c.map);
    }
}

// A segment starting inside removed time starts at the cursor; the one in force at the end wins.
TEST(TimeAtCursor, ASegmentInsideRemovedTimeStartsAtTheCursor) {
    ChartEditor editor = Editing("L 0;A 1200");
    // The removed time is 500 to 625, so the segments at 550 and 580 would both land on 500. Two
    // cannot start at one instant, and the later one stays. The note at 1200 moves by the full 125
    // ms.
    editor.setTempoMap(tempo::TempoMap({{0.0, 120.0, 4}, {550.0, 90.0, 3}, {580.0, 60.0, 4}}));
    editor.setDivisor(4);
    ASSERT_TRUE(editor.removeTimeAt(500));
    EXPECT_EQ(Text(editor), "L 0;A 1075");
    EXPECT_EQ(editor.tempoMap(), tempo::TempoMap({{0.0, 120.0, 4}, {500.0, 60.0, 4}}));
}

TEST(ShapeCommands, CommandsThatNeedAGridSaySoAndChangeNothing) {
    ChartEditor editor = Editing("L 0;A 500", {0, 1});
    // The editor puts this key's name into its messages; with an empty name the hint after the
    // colon is left out, as the last check shows.
    editor.setFindGridKey("Ctrl+B");
    // Turns a thrown error into its text. A command that does not throw gives "no error", which
    // fails the comparison instead of passing unnoticed.
    const auto message = [](const std::function<void()>& command) {
        try {
            command();
        } catch (const Error& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { editor.duplicateSelected(); }),
              "Duplicate needs a beat grid: Ctrl+B finds one");
    EXPECT_EQ(message([&] { editor.insertTimeAt(0); }),
              "Inserting time needs a beat grid: Ctrl+B finds one");
    EXPECT_EQ(message([&] { editor.removeTimeAt(0); }),
              "Removing time needs a beat grid: Ctrl+B finds one");
    // "L x" begins like a step but has no readable time, so no line is left to paste and the
    // command throws instead of returning false.
    EXPECT_EQ(message([&] { editor.pasteText("hello\r\n\r\nL x\r\n", 0); }), "Nothing to paste");
    EXPECT_EQ(Text(editor), "L 0;A 500");
    EXPECT_FALSE(editor.canUndo());
    EXPECT_EQ(DuplicateNeedsGridMessage(""), "Duplicate needs a beat grid");
}

TEST(ShapeCommands, ShuffleIsOnePermutationForTheSelectionAndTheSeed) {
    const std::string chart = "L 100;R 100;A 200;X 300;Y 400;B 500;L 600";
    ChartEditor editor = Editing(chart, {0, 1, 2, 3, 4, 5});
    // The result is empty when nothing is selected, and otherwise holds the permutation used, so a
    // caller can tell which lanes went where.
    const auto permutation = editor.shuffleSelectedLanes(7);
    ASSERT_TRUE(permutation);
    EXPECT_EQ(*permutation, ShufflePermutation(7));
    // Each selected note went through the permutation; the unselected one stayed; the chord at
    // 100 is still two notes in two lanes.
    const Chart original = Chart::fromLines(Lines(chart));
    ASSERT_EQ(editor.notes().size(), original.notes().size());
    // Notes are matched by id, because the two at 100 may change places when their lanes change.
    // Loading the same text gives the same ids, counted from 1, so id 7 is the last note, the
    // unselected one.
    for (const Note& note : original.notes()) {
        const Note& now = editor.notes()[editor.chart().indexOf(note.id)];
        EXPECT_EQ(now.timeMs, note.timeMs);
        EXPECT_EQ(now.lane, note.id == 7 ? note.lane : (*permutation)[note.lane]);
    }
    // The same selection and seed give the same chart.
    ChartEditor again = Editing(chart, {0, 1, 2, 3, 4, 5});
    again.shuffleSelectedLanes(7);
    EXPECT_EQ(Text(again), Text(editor));
    EXPECT_FALSE(Editing(chart).shuffleSelectedLanes(7));
}

TEST(ShapeCommands, ShufflePermutationsAreRealAndNeverTheIdentity) {
    std::set<LanePermutation> seen;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        const LanePermutation lanes = ShufflePermutation(seed);
        // Six different values mean that no two lanes go to the same one, so a shuffle cannot fold
        // two notes of a chord into one.
        EXPECT_EQ(std::set<std::uint8_t>(lanes.begin(), lanes.end()).size(), 6U) << seed;
        EXPECT_NE(lanes, (LanePermutation{0, 1, 2, 3, 4, 5})) << seed;
        seen.insert(lanes);
    }
    // There are 719 orders besides the identity, so some of the 200 seeds may share one; hence a
    // lower bound and not an exact count.
    EXPECT_GT(seen.size(), 100U); // the seed matters
    // Fixed by its definition, not by the library: a changed generator changes authors' seeds.
    EXPECT_EQ(ShufflePermutation(1), ShufflePermutation(1));
}

TEST(ShapeCommands, LaneAndCursorSelections) {
    ChartEditor editor = Editing("L 100;A 200;L 300;R 400", {1});
    // The flag tells whether to add: false replaces the selection, so A 200 is dropped, and true
    // below keeps the two L notes and adds R.
    editor.selectLane(0, false);
    EXPECT_EQ(SelectedText(editor), "L 100;L 300");
    editor.selectLane(5, true);
    EXPECT_EQ(SelectedText(editor), "L 100;L 300;R 400");
    // Here the flag is a direction: false selects from the start up to the cursor, true from the
    // cursor on. A note exactly at the cursor is in both, and each call replaces the selection.
    editor.selectFromCursor(300, false);
    EXPECT_EQ(SelectedText(editor), "L 100;A 200;L 300");
    editor.selectFromCursor(300, true);
    EXPECT_EQ(SelectedText(editor), "L 300;R 400");
    // Selecting is not an edit, so it leaves no undo step.
    EXPECT_FALSE(editor.canUndo());
}

TEST(ShapeCommands, CutCopyAndPasteRoundTripThroughText) {
    ChartEditor editor = Editing("L 100;A 150;X 400", {0, 1});
    const std::string text = editor.copySelected();
    // Each line ends in CR LF, the last one too.
    EXPECT_EQ(text, "L 100\r\nA 150\r\n");
    ASSERT_TRUE(editor.deleteSelected());
    ASSERT_TRUE(editor.pasteText(text, 1000));
    // The earlier note goes to the cursor at 1000 and the gap of 50 ms is kept.
    EXPECT_EQ(Text(editor), "X 400;L 1000;A 1050");
    EXPECT_EQ(SelectedText(editor), "L 1000;A 1050");
}

// Lines kept after a note that a command drops follow the note before it.
TEST(ShapeCommands, KeptLinesFollowTheNoteBeforeADroppedOne) {
    // L 100 mirrors onto the unselected R 100, which is dropped. The kept line stood behind that
    // dropped note, and must survive behind the one that took its place.
    ChartEditor editor = Editing("L 100;R 100;# after R;A 200", {0});
    ASSERT_TRUE(editor.mirrorSelected());
    EXPECT_EQ(Text(editor), "R 100;# after R;A 200");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), "L 100;R 100;# after R;A 200");
}

TEST(StepClipboard, TextBothWays) {
    struct Case {
        const char* name;
        const char* text;
        const char* notes; // nullptr: nothing to paste
    };
    // Lines end at CR LF, LF or CR alone, and spaces around them do not count. A line with an
    // unknown lane letter or an unreadable time is skipped without spoiling the rest, `$` starts a
    // hexadecimal time ($10 is 16), and the notes come out sorted by time.
    const Case cases[] = {
        {"CrLf", "L 1520\r\nA 1600\r\n", "L 1520;A 1600"},
        {"LfAndCrAlone", "L 1520\nA 1600\rX 1700", "L 1520;A 1600;X 1700"},
        {"SpacesAroundALine", "  L 1520 \t\r\n", "L 1520"},
        {"OtherLinesPassedOver", "steps:\r\n\r\nL 1520\r\nQ 9\r\nL one\r\n", "L 1520"},
        {"OutOfOrderSorted", "A 1600\r\nL 1520\r\n", "L 1520;A 1600"},
        {"NegativeAndHexTimes", "L -5\r\nA $10\r\n", "L -5;A 16"},
        {"NoStepLine", "hello\r\n", nullptr},
        {"Empty", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.notes == nullptr) {
            EXPECT_THROW(NotesFromClipboardText(c.text), Error);
            continue;
        }
        const std::vector<Note> notes = NotesFromClipboardText(c.text);
        std::string text;
        for (const Note& note : notes) {
            text += (text.empty() ? "" : ";") + FormatStepLine(kLanes.at(note.lane), note.timeMs);
            // Parsed notes do not belong to a chart yet, so they carry id 0 and not one of a
            // chart's own ids.
            EXPECT_EQ(note.id, 0U);
        }
        EXPECT_EQ(text, c.notes);
        // Written back, the notes read the same.
        EXPECT_EQ(ClipboardText(NotesFromClipboardText(ClipboardText(notes))),
                  ClipboardText(notes));
    }
}

} // namespace
} // namespace zuvalo::editor

namespace zuvalo::editor {
namespace {

// Every command on many small charts drawn from a fixed seed: the chart stays in order with one
// note per millisecond and lane and unique ids, lines that are not notes are kept, and the undo
// and redo give back exactly the charts and maps before and after.
TEST(ShapeCommands, EveryCommandKeepsTheChartWholeAndUndoes) {
    // The fixed seed makes a build draw the same charts on each run, so a failing round can be
    // repeated.
    std::mt19937 random(20261218);
    // Gives 0 up to below - 1; `below` must be positive, since it is the divisor.
    const auto draw = [&random](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    // All take a cursor so that one loop can call them, and those that work on the selection alone
    // ignore it. Shuffling uses it as the seed. The copy and paste command stops at an empty clip,
    // because pasting text without notes throws.
    const std::vector<std::function<bool(ChartEditor&, std::int32_t)>> commands{
        [](ChartEditor& e, std::int32_t) { return e.mirrorSelected(); },
        [](ChartEditor& e, std::int32_t) { return e.reverseSelected(); },
        [](ChartEditor& e, std::int32_t) { return e.rotateSelectedLanes(1); },
        [](ChartEditor& e, std::int32_t) { return e.rotateSelectedLanes(-1); },
        [](ChartEditor& e, std::int32_t cursor) {
            return e.shuffleSelectedLanes(static_cast<std::uint64_t>(cursor)).has_value();
        },
        [](ChartEditor& e, std::int32_t) { return e.scaleSelected(2.0); },
        [](ChartEditor& e, std::int32_t) { return e.scaleSelected(0.5); },
        [](ChartEditor& e, std::int32_t cursor) {
            const std::string clip = e.copySelected();
            return !clip.empty() && e.pasteText(clip, cursor);
        },
        [](ChartEditor& e, std::int32_t) { return e.duplicateSelected(); },
        [](ChartEditor& e, std::int32_t cursor) { return e.insertTimeAt(cursor); },
        [](ChartEditor& e, std::int32_t cursor) { return e.removeTimeAt(cursor); },
    };
    // None of these is empty: duplicating and inserting or removing time would throw without a
    // grid.
    const tempo::TempoMap maps[] = {k120, k128, kSlower};
    for (int round = 0; round < 150; ++round) {
        // Up to 14 notes on a coarse lattice, so commands often land notes on others.
        std::set<std::pair<int, int>> places;
        const int count = 1 + draw(14);
        // Loops on the size of the set, because a place drawn twice is stored once. The set also
        // sorts by time and then lane, so the lines below come out in order.
        while (static_cast<int>(places.size()) < count) {
            // Times are multiples of 125 up to 2875, and about one in four is drawn up to 8 ms
            // later, so that notes off the grid occur too.
            places.emplace(draw(24) * 125 + (draw(4) == 0 ? draw(9) : 0), draw(kLaneCount));
        }
        StepList lines;
        for (const auto& [time, lane] : places) {
            lines.push_back(FormatStepLine(kLanes.at(static_cast<std::size_t>(lane)), time));
            if (draw(6) == 0) {
                lines.push_back("# kept");
            }
        }
        const tempo::TempoMap& map = maps[draw(3)];
        for (std::size_t c = 0; c < commands.size(); ++c) {
            SCOPED_TRACE("round " + std::to_string(round) + ", command " + std::to_string(c));
            // A fresh editor for each command. The commands of a round share the chart and the
            // map, but the divisor, snap, selection and cursor are drawn anew.
            ChartEditor editor;
            editor.load(Chart::fromLines(lines), "");
            editor.setTempoMap(map);
            editor.setDivisor(tempo::kDivisors.at(static_cast<std::size_t>(draw(8))));
            editor.setSnap(draw(2) == 0);
            for (const Note& note : editor.notes()) {
                if (draw(2) == 0) {
                    editor.click(note.id, ClickMode::Toggle);
                }
            }
            const std::string before = Text(editor);
            // The cursor goes up to 3199, past the last possible note at 2883, so commands with
            // nothing after the cursor are tried as well.
            const bool changed = commands[c](editor, draw(3200));
            const std::string after = Text(editor);
            const tempo::TempoMap mapAfter = editor.tempoMap();

            const auto& notes = editor.notes();
            EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end(), NoteBefore));
            std::set<std::uint32_t> ids;
            std::set<std::pair<std::int32_t, int>> taken;
            for (const Note& note : notes) {
                EXPECT_TRUE(ids.insert(note.id).second) << "id " << note.id << " twice";
                EXPECT_TRUE(taken.emplace(note.timeMs, note.lane).second)
                    << "two notes at " << note.timeMs << " in lane " << int{note.lane};
            }
            // Just the number is compared, because a kept line may rightly move behind another
            // note.
            EXPECT_EQ(editor.chart().keptLines().size(),
                      Chart::fromLines(lines).keptLines().size());
            // A command that reports no change must leave the text alone. It adds no undo step, so
            // the undo checks below do not apply to it.
            if (!changed) {
                EXPECT_EQ(after, before);
                continue;
            }
            ASSERT_TRUE(editor.undo());
            EXPECT_EQ(Text(editor), before);
            EXPECT_EQ(editor.tempoMap(), map);
            ASSERT_TRUE(editor.redo());
            EXPECT_EQ(Text(editor), after);
            EXPECT_EQ(editor.tempoMap(), mapAfter);
        }
    }
}

} // namespace
} // namespace zuvalo::editor
