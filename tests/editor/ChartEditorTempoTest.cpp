/*
 * Tests how ChartEditor works with a tempo map: quantizing, offsets, snapping to lines and to
 * onsets, changes of the map itself, and the map's file beside the chart. The table tests build an
 * editor from a chart string and a selection, run one edit, compare the chart as text and then
 * undo it. Map changes and note edits share one undo history, so several tests count steps across
 * both. The file tests load a chart first and its map second, because loading a chart empties the
 * map, then save and compare the bytes on disk.
 */
#include "editor/ChartEditor.h"

#include "ChartText.h"
#include "base/Error.h"
#include "fakes/StepFileFixture.h"
#include "stepdata/Lanes.h"
#include "tempo/TempoFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace zuvalo::editor {
namespace {

// 120 BPM from 0: beats 500 ms apart, sixteenths 125.
const tempo::TempoMap k120({{0.0, 120.0, 4}});

// The selection is given as note positions from 0, and the edit returns whether it changed the
// chart, which the test compares with the text it finds.
struct GridEditCase {
    const char* name;
    const char* chart;
    std::set<std::size_t> selected;
    std::function<bool(ChartEditor&)> edit;
    const char* after; // nullptr: the edit changes nothing
};

class GridEditTest : public ::testing::TestWithParam<GridEditCase> {};

// Each edit on a chart with the 120 BPM map, then its undo and redo.
TEST_P(GridEditTest, EditUndoRedo) {
    const GridEditCase& c = GetParam();
    ChartEditor editor = Editing(c.chart, c.selected);
    // Setting the map is a step of its own, so the history is not empty when the edit under test
    // begins.
    editor.setTempoMap(k120);
    const bool mapStep = editor.canUndo();
    const std::string before = Text(editor);
    const bool changed = c.edit(editor);
    if (c.after == nullptr) {
        EXPECT_FALSE(changed);
        EXPECT_EQ(Text(editor), before);
        // Compared with the state before the edit rather than with false, because the step that
        // set the map can still be undone. This check alone would not notice an extra step, but
        // the unchanged text and the false result go with it.
        EXPECT_EQ(editor.canUndo(), mapStep);
        return;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Text(editor), c.after);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), before);
    // The undo must take back the edit only. If both shared a step, the map would be gone here.
    EXPECT_EQ(editor.tempoMap(), k120);
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(Text(editor), c.after);
}

auto Quantize(int divisor) {
    return [divisor](ChartEditor& e) {
        return e.quantizeSelected(divisor);
    };
}
auto MoveBy(std::int32_t ms) {
    return [ms](ChartEditor& e) {
        return e.moveSelectedBy(ms);
    };
}
// Snap is off in a new editor, so it has to be switched on before the key goes down. 1060 lies 60
// ms from the line at 1000 and 65 from the one at 1125, so the note lands on 1000.
auto SnappedKey(int keyCode, std::int32_t ms) {
    return [keyCode, ms](ChartEditor& e) {
        e.setSnap(true);
        return e.laneKeyDown(keyCode, ms);
    };
}
// Only the grabbed note is put on a line; the others move by the same amount and keep their
// distance. With A at 230 dragged by 200, 430 goes to 375, a shift of 145, so L goes from 100 to
// 245, which is on no line. With A at 250 dragged by 20, 270 goes back to 250, the shift is 0 and
// no step is made.
auto SnappedDrag(std::size_t grabbed, std::int64_t ms) {
    return [grabbed, ms](ChartEditor& e) {
        e.setSnap(true);
        // Drags name the note by its id, while the case gives a position, so the id is looked up
        // in the loaded chart.
        e.beginDrag(e.notes().at(grabbed).id);
        e.dragTo(ms, 0);
        return e.endDrag();
    };
}

// In the beat cases 760 is 240 ms from 1000 and 260 from 500, so it goes later. L 510 and A 505
// meet at 500 and then stand in the order they were read, not the order they had in time. Of the
// notes read below 0, -100 is nearest to the beat at 0 and moves there, while -260 is nearest to
// -500, which is not allowed, and keeps its time instead of jumping up to 0.
INSTANTIATE_TEST_SUITE_P(
    GridEdits, GridEditTest,
    ::testing::Values(
        GridEditCase{"QuantizeSixteenths",
                     "L 490;A 760;X 1010",
                     {0, 1, 2},
                     Quantize(4),
                     "L 500;A 750;X 1000"},
        GridEditCase{"QuantizeOnlyTheSelection", "L 490;A 760", {1}, Quantize(1), "L 490;A 1000"},
        GridEditCase{"QuantizeAcrossANeighbour", "L 510;A 505", {0, 1}, Quantize(1), "L 500;A 500"},
        GridEditCase{"QuantizeOnTheGridAlready", "L 500;A 750", {0, 1}, Quantize(4), nullptr},
        GridEditCase{"QuantizeNothingSelected", "L 490", {}, Quantize(4), nullptr},
        // A line before the song's start: the note stops at 0; one read below 0 stays put.
        GridEditCase{"QuantizeReadBelowZero",
                     "L -260;B -100;A 30",
                     {0, 1, 2},
                     Quantize(1),
                     "L -260;B 0;A 0"},
        GridEditCase{"OffsetTakenOff", "L 100;A 200", {0, 1}, MoveBy(-23), "L 77;A 177"},
        // Unlike a nudge, each note is held at 0 on its own: the rest still move the full offset.
        GridEditCase{"OffsetEachHeldAtZero", "L 10;A 200", {0, 1}, MoveBy(-23), "L 0;A 177"},
        GridEditCase{"OffsetLater", "L 100;A 200", {1}, MoveBy(8), "L 100;A 208"},
        GridEditCase{"OffsetAtZero", "L 0", {0}, MoveBy(-5), nullptr},
        GridEditCase{"OffsetNothingSelected", "L 100", {}, MoveBy(-5), nullptr},
        GridEditCase{
            "SnappedKeyLandsOnTheLine", "L 100", {}, SnappedKey(vk::kUp, 1060), "L 100;Y 1000"},
        GridEditCase{"SnappedDragPutsTheGrabbedNoteOnALine",
                     "L 100;A 230",
                     {0, 1},
                     SnappedDrag(1, 200),
                     "L 245;A 375"},
        GridEditCase{
            "SnappedDragBackToItsLine", "L 100;A 250", {0, 1}, SnappedDrag(1, 20), nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Quantize, ALineBeforeTheSongsStartHoldsTheNoteAtZero) {
    ChartEditor editor = Editing("L 5;A 300", {0, 1});
    editor.setTempoMap(tempo::TempoMap({{497.0, 120.0, 4}})); // lines at -3 and 497
    // 5 is 8 ms from the line at -3 and would go below 0, so it is held there. 300 is 197 ms from
    // 497 and 303 from -3, so it goes later.
    EXPECT_TRUE(editor.quantizeSelected(1));
    EXPECT_EQ(Text(editor), "L 0;A 497");
}

TEST(Quantize, NothingWithoutAMap) {
    ChartEditor editor = Editing("L 5", {0});
    EXPECT_FALSE(editor.quantizeSelected(4));
    // An edit that does nothing must not leave an empty step behind.
    EXPECT_FALSE(editor.canUndo());
}

TEST(Snap, OffAtStartAndWithoutAMapNotesLandWhereTheKeyWas) {
    ChartEditor editor = Editing("");
    EXPECT_FALSE(editor.snap());
    EXPECT_EQ(editor.divisor(), tempo::kStartDivisor);
    // Each of the three presses meets one more condition: snap off, then snap on without a map,
    // then both.
    editor.laneKeyDown(vk::kLeft, 1060);
    editor.setSnap(true);
    editor.laneKeyDown(vk::kDown, 1070); // snap on, but no map yet
    // Setting the map does not move notes already placed: 1060 and 1070 are still there at the
    // end, although snap is on.
    editor.setTempoMap(k120);
    editor.setDivisor(2);
    editor.laneKeyDown(vk::kRight, 1180); // eighths: 1000 or 1250
    EXPECT_EQ(Text(editor), "A 1060;X 1070;B 1250");
}

TEST(Snap, ALineBeforeTheSongsStartHoldsTheNoteAtZero) {
    ChartEditor editor = Editing("");
    editor.setTempoMap(tempo::TempoMap({{497.0, 120.0, 4}})); // lines at -3 and 497
    editor.setSnap(true);
    editor.setDivisor(1);
    // 1 is nearest to the line at -3, and the answer is raised to 0. With snap off the same time
    // comes back as it was.
    EXPECT_EQ(editor.snapped(1), 0);
    EXPECT_EQ(editor.snapped(300), 497);
    editor.setSnap(false);
    EXPECT_EQ(editor.snapped(1), 1);
}

TEST(Snap, PunchInPressesLandOnTheGrid) {
    ChartEditor editor = Editing("L 1000;A 2000;X 3000");
    editor.setTempoMap(k120);
    editor.setSnap(true);
    // Each press is a lane number and a time. What the range held is replaced, so A 2000 goes
    // away, while 1000 and 3000 lie outside and stay. 1740 snaps to 1750 in lane 4, which is B,
    // and 2010 to 2000 in lane 5, which is R.
    EXPECT_TRUE(editor.replaceRange(1500, 2600, {{4, 1740}, {5, 2010}, {0, 2700}}));
    EXPECT_EQ(Text(editor), "L 1000;B 1750;R 2000;X 3000"); // 2700 lies outside the range
}

TEST(TempoMapEdits, EachChangeOneStepMixedWithNoteEdits) {
    ChartEditor editor = Editing("L 100;A 200", {1});
    EXPECT_TRUE(editor.tempoMap().empty());
    EXPECT_TRUE(editor.setTempoMap(k120));
    EXPECT_FALSE(editor.setTempoMap(k120)); // the same map: no step
    EXPECT_TRUE(editor.dirty());
    // A note edit between two map edits, to show that undo walks back through both kinds in the
    // order they were made.
    editor.nudgeSelected(5, false);
    EXPECT_TRUE(editor.addTempoSegmentAt(2100.0));
    EXPECT_EQ(editor.tempoMap().segments().size(), 2U);
    // The segment was asked for at 2100 but starts on the beat at 2000, so the beats before it
    // stay whole.
    EXPECT_EQ(editor.tempoMap().segments()[1].beatMs, 2000.0);
    EXPECT_TRUE(editor.setTempoSegment(1, {2000.0, 140.0, 3}));
    // Only segments 0 and 1 exist, so this is refused and adds no step; the undos below rely on
    // that.
    EXPECT_FALSE(editor.setTempoSegment(2, {9000.0, 140.0, 3}));
    EXPECT_EQ(editor.tempoMap().bpmAt(2500.0), 140.0);
    // Any time within a segment names it: 2500 removes the one that starts at 2000.
    EXPECT_TRUE(editor.removeTempoSegmentAt(2500.0));
    EXPECT_EQ(editor.tempoMap(), k120);

    const auto revision = editor.revision();
    editor.undo(); // the removal
    // The revision goes up on an undo as well. It counts changes and does not return to an older
    // number when an older state comes back.
    EXPECT_GT(editor.revision(), revision);
    EXPECT_EQ(editor.tempoMap().bpmAt(2500.0), 140.0);
    editor.undo(); // the segment's tempo
    editor.undo(); // the segment
    EXPECT_EQ(editor.tempoMap(), k120);
    EXPECT_EQ(Text(editor), "L 100;A 205");
    editor.undo(); // the nudge
    EXPECT_EQ(Text(editor), "L 100;A 200");
    EXPECT_EQ(editor.tempoMap(), k120);
    // The fifth undo for the five edits that took effect. The two refused calls are not in the
    // history, so the editor is back where it was loaded and has nothing unsaved.
    editor.undo(); // the map
    EXPECT_TRUE(editor.tempoMap().empty());
    EXPECT_FALSE(editor.dirty());
    EXPECT_FALSE(editor.canUndo());
    editor.redo();
    EXPECT_EQ(editor.tempoMap(), k120);
}

// Moved and stayed count selected notes only, so in each case they add up to the size of the
// selection. The onsets need not be in order: one case gives 110 before 90.
struct OnsetCase {
    const char* name;
    const char* chart;
    std::set<std::size_t> selected;
    std::vector<double> onsets;
    const char* after;
    std::size_t moved;
    std::size_t stayed;
};

class OnsetSnapTest : public ::testing::TestWithParam<OnsetCase> {};

TEST_P(OnsetSnapTest, NearestOnsetWithinThirtyMs) {
    const OnsetCase& c = GetParam();
    ChartEditor editor = Editing(c.chart, c.selected);
    const std::string before = Text(editor);
    // No window is passed, so the default of 30 ms to either side applies.
    const auto result = editor.snapSelectedToOnsets(c.onsets);
    EXPECT_EQ(Text(editor), c.after);
    EXPECT_EQ(result.moved, c.moved);
    EXPECT_EQ(result.stayed, c.stayed);
    // A step is made only when at least one note moved; a result with notes that stayed and none
    // that moved leaves the history empty.
    EXPECT_EQ(editor.canUndo(), c.moved > 0);
    if (c.moved > 0) {
        editor.undo();
        EXPECT_EQ(Text(editor), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Onsets, OnsetSnapTest,
    ::testing::Values(
        OnsetCase{"Later", "L 100", {0}, {50.0, 120.0, 400.0}, "L 120", 1, 0},
        OnsetCase{"Earlier", "L 100", {0}, {77.0}, "L 77", 1, 0},
        OnsetCase{"WindowEdgeIncluded", "L 100", {0}, {130.0}, "L 130", 1, 0},
        OnsetCase{"JustOutsideTheWindow", "L 100", {0}, {69.5, 130.5}, "L 100", 0, 1},
        OnsetCase{"TwoEquallyNearTheEarlierWins", "L 100", {0}, {110.0, 90.0}, "L 90", 1, 0},
        OnsetCase{"RoundedToTheMs", "L 100;A 200", {0, 1}, {112.5, 187.4}, "L 113;A 187", 2, 0},
        OnsetCase{"AlreadyOnItStays", "L 100", {0}, {100.2}, "L 100", 0, 1},
        OnsetCase{"OnlyTheSelection", "L 100;A 200", {1}, {110.0, 210.0}, "L 100;A 210", 1, 0},
        OnsetCase{"OtherLanesDoNotHold", "L 100;A 110", {0}, {120.0}, "A 110;L 120", 1, 0},
        // In one lane: never onto or past the note after (where it is) ...
        OnsetCase{"NotPastTheNextInItsLane", "L 100;L 115", {0}, {120.0}, "L 100;L 115", 0, 1},
        OnsetCase{"NotOntoTheNextInItsLane", "L 100;L 120", {0}, {120.0}, "L 100;L 120", 0, 1},
        // ... or the note before (where it has gone).
        OnsetCase{
            "NotOntoTheOneBeforeWhereItWent", "L 100;L 130", {0, 1}, {125.0}, "L 125;L 130", 1, 1},
        OnsetCase{"BothInOrder", "L 100;L 110", {0, 1}, {95.0, 123.0}, "L 95;L 123", 2, 0},
        OnsetCase{"NoOnsets", "L 100;A 200", {0, 1}, {}, "L 100;A 200", 0, 2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(OnsetSnap, ANarrowerWindow) {
    ChartEditor editor = Editing("L 100;A 200", {0, 1});
    // 108 is 8 ms from its note and inside the window of 10; 211 is 11 ms away and outside.
    const auto result = editor.snapSelectedToOnsets({108.0, 211.0}, 10.0);
    EXPECT_EQ(Text(editor), "L 108;A 200");
    EXPECT_EQ(result.moved, 1U);
    EXPECT_EQ(result.stayed, 1U);
}

class TempoSaveTest : public fakes::StepFileTest {
protected:
    // An editor on "L 100" read from song.zvl, with the map beside it read.
    ChartEditor opened() {
        ChartEditor editor;
        // The chart is handed over as lines and the path only names it, so song.zvl need not be on
        // disk yet.
        editor.load(Chart::fromLines(Lines("L 100")), path("song.zvl"));
        // Has to follow the load, which sets the name that the map's file is found by and also
        // empties the map.
        editor.loadTempoBeside();
        return editor;
    }
};

TEST_F(TempoSaveTest, TheMapIsWrittenBesideTheChartAndReadBack) {
    ChartEditor editor = opened();
    EXPECT_TRUE(editor.tempoMap().empty());
    editor.setTempoMap(tempo::TempoMap({{1234.56, 128.0, 4}}));
    editor.save(path("song.zvl"));
    EXPECT_FALSE(editor.dirty());
    // Beat times are written with two decimals and BPM with three, and the time used here fits
    // that exactly, so the map read back below can be compared for equality.
    EXPECT_EQ(readBytes(path("song.tempo")), "# BEAT_MS BPM BEATS_PER_BAR\n1234.56 128.000 4\n");
    EXPECT_EQ(readBytes(path("song.zvl")), "L 100\r\n"); // the step file keeps its form

    const ChartEditor again = opened();
    EXPECT_EQ(again.tempoMap(), editor.tempoMap());
    // Reading a map from its file is part of opening and does not count as an edit.
    EXPECT_FALSE(again.dirty());
}

TEST_F(TempoSaveTest, AnUnchangedMapIsNotWritten) {
    writeBytes(path("song.tempo"), "# by hand\n1000 120 4\n");
    ChartEditor editor = opened();
    // The only segment starts at 1000, yet its tempo also holds for the time before it.
    EXPECT_EQ(editor.tempoMap().bpmAt(0.0), 120.0);
    editor.selectAll();
    editor.nudgeSelected(1, false);
    editor.save(path("song.zvl"));
    // A rewrite would drop the comment and turn the line into "1000.00 120.000 4", so equal bytes
    // show that the file was left alone.
    EXPECT_EQ(readBytes(path("song.tempo")), "# by hand\n1000 120 4\n");

    // Changed and changed back: the same map, nothing to write.
    editor.setTempoMap(tempo::TempoMap({{1000.0, 90.0, 4}}));
    editor.undo();
    EXPECT_FALSE(editor.dirty());
    editor.save(path("song.zvl"));
    EXPECT_EQ(readBytes(path("song.tempo")), "# by hand\n1000 120 4\n");

    // Saved under another name, the map goes along.
    editor.save(path("copy.zvl"));
    // The new name has no map file yet, so the map is written although it was not edited, this
    // time in the editor's own form.
    EXPECT_EQ(readBytes(path("copy.tempo")), "# BEAT_MS BPM BEATS_PER_BAR\n1000.00 120.000 4\n");
}

TEST_F(TempoSaveTest, ABadMapFileStillOpensTheChartAndIsKept) {
    writeBytes(path("song.tempo"), "1000 120 4\n1000 fast 4\n");
    ChartEditor editor;
    editor.load(Chart::fromLines(Lines("L 100")), path("song.zvl"));
    // The first line of the file is valid, but one bad line rejects the whole map: it stays empty
    // below instead of holding half a file.
    EXPECT_EQ(messageOf([&] { editor.loadTempoBeside(); }),
              "Cannot read tempo file \"" + path("song.tempo") +
                  "\". Line 2: \"1000 fast 4\" is not BEAT_MS BPM BEATS_PER_BAR");
    EXPECT_EQ(Text(editor), "L 100");
    EXPECT_TRUE(editor.tempoMap().empty());
    EXPECT_FALSE(editor.dirty());
    editor.selectAll();
    editor.nudgeSelected(1, false);
    editor.save(path("song.zvl"));
    // The editor's empty map is no edit, so saving the moved note does not overwrite a file the
    // user may still want to mend.
    EXPECT_EQ(readBytes(path("song.tempo")), "1000 120 4\n1000 fast 4\n");
}

TEST_F(TempoSaveTest, AMapThatCannotBeWrittenStaysUnsaved) {
    ChartEditor editor = opened();
    editor.setTempoMap(k120);
    // A folder under the file's name makes the write of the map fail while the chart beside it can
    // still be written.
    std::filesystem::create_directory(path("song.tempo"));
    EXPECT_THROW(editor.save(path("song.zvl")), Error);
    EXPECT_EQ(readBytes(path("song.zvl")), "L 100\r\n"); // the chart itself is saved
    // The chart reached the disk but the map did not, so the editor must still report unsaved
    // work, or closing it would lose the map.
    EXPECT_TRUE(editor.dirty());
    std::filesystem::remove(path("song.tempo"));
    // A second save after the obstacle is gone writes the map, so the failed attempt did not mark
    // it as saved.
    editor.save(path("song.zvl"));
    EXPECT_FALSE(editor.dirty());
    EXPECT_EQ(tempo::LoadTempoFile(path("song.tempo")), k120);
}

TEST_F(TempoSaveTest, AChartWithoutAMapWritesNoTempoFile) {
    // Save As onto a chart whose map lies beside it: that map is not replaced by an empty one.
    writeBytes(path("other.tempo"), "# by hand\n1000 120 4\n");
    ChartEditor editor = opened();
    ASSERT_TRUE(editor.tempoMap().empty());
    editor.save(path("other.zvl"));
    EXPECT_EQ(readBytes(path("other.tempo")), "# by hand\n1000 120 4\n");
    editor.save(path("fresh.zvl"));
    // An empty map makes no file, not even one with only the heading line.
    EXPECT_FALSE(IsExistingFile(path("fresh.tempo")));
}

TEST_F(TempoSaveTest, LoadingAnotherChartEmptiesTheMap) {
    ChartEditor editor = opened();
    editor.setTempoMap(k120);
    // A new chart replaces the history's state as well: the map set just before was unsaved, and
    // the editor is not dirty afterwards.
    editor.load(Chart::fromLines(Lines("A 5")), "");
    EXPECT_TRUE(editor.tempoMap().empty());
    EXPECT_FALSE(editor.dirty());
    editor.loadTempoBeside(); // a chart with no name has no map beside it
    EXPECT_TRUE(editor.tempoMap().empty());
}

} // namespace
} // namespace zuvalo::editor
