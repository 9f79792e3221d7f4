// The playback rate ladder and the punch-in: which notes a punch-in replaces, that it is one undo
// step, and what leaves the chart alone.
#include "editor/PunchIn.h"

#include "ChartText.h"
#include "base/Error.h"
#include "editor/PlaybackRate.h"
#include "stepdata/Lanes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvalo::editor {
namespace {

TEST(PlaybackRate, LadderClampsAtBothEndsAndTheLabelSaysRateAndPitch) {
    PlaybackRate rate;
    EXPECT_EQ(rate.label(), "Rate 1x, pitch kept");
    EXPECT_TRUE(rate.full());
    EXPECT_FALSE(rate.faster());
    EXPECT_EQ(rate.num(), 1);
    EXPECT_EQ(rate.den(), 1);
    struct Rung {
        std::int64_t num;
        std::int64_t den;
        const char* label;
    };
    for (const Rung& rung :
         {Rung{3, 4, "Rate 0.75x, pitch kept"}, Rung{1, 2, "Rate 0.5x, pitch kept"},
          Rung{1, 4, "Rate 0.25x, pitch kept"}}) {
        EXPECT_TRUE(rate.slower());
        EXPECT_EQ(rate.num(), rung.num);
        EXPECT_EQ(rate.den(), rung.den);
        EXPECT_EQ(rate.label(), rung.label);
        EXPECT_FALSE(rate.full());
    }
    EXPECT_FALSE(rate.slower());
    EXPECT_EQ(rate.den(), 4);
    rate.togglePitch();
    EXPECT_FALSE(rate.keepPitch());
    EXPECT_EQ(rate.label(), "Rate 0.25x, tape");
    EXPECT_TRUE(rate.faster());
    EXPECT_EQ(rate.label(), "Rate 0.5x, tape");
    rate.togglePitch();
    EXPECT_EQ(rate.label(), "Rate 0.5x, pitch kept");
}

struct Key {
    int code;
    std::int32_t atMs; // the position at the key's own instant
};

struct PunchCase {
    const char* name;
    const char* chart;
    std::int32_t in;
    std::int32_t out;
    std::vector<Key> keys;
    const char* after; // nullptr: the chart stays as it was, with no undo step
};

class PunchInTest : public ::testing::TestWithParam<PunchCase> {};

// A punch-in played through to its out point, then undone (one step) and redone.
TEST_P(PunchInTest, ReplacesTheRangeAsOneUndoStep) {
    const PunchCase& c = GetParam();
    ChartEditor editor = Editing(c.chart);
    const std::string before = Text(editor);
    PunchIn punch;
    punch.setIn(c.in);
    punch.setOut(c.out);
    EXPECT_EQ(punch.start(), std::max(c.in - PunchIn::kPreRollMs, 0));
    EXPECT_TRUE(punch.active());
    for (const Key& key : c.keys) {
        punch.laneKeyDown(key.code, key.atMs);
    }
    // Only presses in the range are collected (none of the pre-roll's, none at the out point).
    for (const ChartEditor::Press& press : punch.presses()) {
        EXPECT_GE(press.timeMs, c.in);
        EXPECT_LT(press.timeMs, c.out);
    }
    EXPECT_FALSE(punch.passed(c.out - 1));
    EXPECT_TRUE(punch.passed(c.out));
    const bool changed = punch.finish(editor);
    EXPECT_FALSE(punch.active());
    if (c.after == nullptr) {
        EXPECT_FALSE(changed);
        EXPECT_EQ(Text(editor), before);
        EXPECT_FALSE(editor.canUndo());
        return;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(Text(editor), c.after);
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), before);
    EXPECT_FALSE(editor.canUndo());
    EXPECT_FALSE(editor.dirty());
    ASSERT_TRUE(editor.redo());
    EXPECT_EQ(Text(editor), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PunchInTest,
    ::testing::Values(
        PunchCase{"InInclusiveOutExclusive",
                  "L 999;A 1000;X 1500;Y 2000;B 2001",
                  1000,
                  2000,
                  {{vk::kX, 1100}, {vk::kZ, 1200}},
                  "L 999;R 1100;L 1200;Y 2000;B 2001"},
        PunchCase{"PressesOnTheEdges",
                  "L 500;Y 3000",
                  1000,
                  2000,
                  {{vk::kLeft, 999}, {vk::kRight, 1000}, {vk::kDown, 1999}, {vk::kUp, 2000}},
                  "L 500;B 1000;X 1999;Y 3000"},
        PunchCase{"NoPressesEmptiesTheRange",
                  "L 500;A 1200;X 1800;Y 3000",
                  1000,
                  2000,
                  {},
                  "L 500;Y 3000"},
        PunchCase{"AnEmptyRangeFilled", "L 500", 1000, 2000, {{vk::kZ, 1500}}, "L 500;L 1500"},
        PunchCase{"NothingInTheRangeAndNoPresses",
                  "L 500;A 2500",
                  1000,
                  2000,
                  {{vk::kZ, 400}, {vk::kZ, 2100}},
                  nullptr},
        PunchCase{"OtherKeysAreNotNotes", "L 1500", 1000, 2000, {{'Q', 1500}}, ""},
        PunchCase{"InNearTheStartPlaysFromZero",
                  "L 100",
                  300,
                  700,
                  {{vk::kX, 300}, {vk::kX, 300}},
                  "L 100;R 300;R 300"},
        PunchCase{"EqualTimesOutsideKeepTheirOrder",
                  "L 999;A 999;X 1000;Y 2000;B 2000",
                  1000,
                  2000,
                  {{vk::kZ, 1000}},
                  "L 999;A 999;L 1000;Y 2000;B 2000"}),
    [](const auto& test) { return std::string(test.param.name); });

// Escape, or the playback ending some other way before the out point: nothing changes.
TEST(PunchIn, CancelledBeforeTheOutPointChangesNothing) {
    ChartEditor editor = Editing("L 1200;A 3000");
    PunchIn punch;
    punch.setIn(1000);
    punch.setOut(2000);
    EXPECT_EQ(punch.start(), 0);
    punch.laneKeyDown(vk::kX, 1500);
    EXPECT_EQ(punch.presses().size(), 1U);
    punch.cancel();
    EXPECT_FALSE(punch.active());
    EXPECT_FALSE(punch.passed(2500));
    EXPECT_FALSE(punch.finish(editor));
    EXPECT_EQ(Text(editor), "L 1200;A 3000");
    EXPECT_FALSE(editor.canUndo());
    // A new start forgets the presses of the one cancelled.
    punch.start();
    EXPECT_TRUE(punch.presses().empty());
    EXPECT_TRUE(punch.finish(editor));
    EXPECT_EQ(Text(editor), "A 3000");
}

// Without a range, or with one that is empty or backwards, nothing starts and the message says
// which key sets what.
TEST(PunchIn, NoRangeOrAnEmptyOneIsAClearError) {
    struct Case {
        std::optional<std::int32_t> in;
        std::optional<std::int32_t> out;
        const char* message;
    };
    for (const Case& c :
         {Case{std::nullopt, std::nullopt,
               "No punch-in range: I sets its in point at the cursor, O its out point"},
          Case{1000, std::nullopt, "No punch-in range: O sets its out point at the cursor"},
          Case{std::nullopt, 1000,
               "No punch-in range: I sets its in point at the cursor, O its out point"},
          Case{1000, 1000,
               "The punch-in range is empty: its out point (1000 ms, O) must come after its in "
               "point (1000 ms, I)"},
          Case{2000, 1000,
               "The punch-in range is empty: its out point (1000 ms, O) must come after its in "
               "point (2000 ms, I)"}}) {
        PunchIn punch;
        if (c.in) {
            punch.setIn(*c.in);
        }
        if (c.out) {
            punch.setOut(*c.out);
        }
        try {
            punch.start();
            ADD_FAILURE() << "started without a range";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_FALSE(punch.active());
        EXPECT_FALSE(punch.passed(5000));
    }
}

// Lines the editor could not read stay in the file: after a note of the range, they move to the
// note before the range, and the undo puts them back.
TEST(PunchIn, KeptLinesAfterReplacedNotesStay) {
    ChartEditor editor = Editing("L 500;A 1200;# kept;X 2500");
    PunchIn punch;
    punch.setIn(1000);
    punch.setOut(2000);
    punch.start();
    punch.laneKeyDown(vk::kZ, 1100);
    ASSERT_TRUE(punch.finish(editor));
    EXPECT_EQ(Text(editor), "L 500;# kept;L 1100;X 2500");
    ASSERT_TRUE(editor.undo());
    EXPECT_EQ(Text(editor), "L 500;A 1200;# kept;X 2500");
}

TEST(PunchIn, LabelShowsThePointsAndARunningPunchIn) {
    PunchIn punch;
    EXPECT_EQ(punch.label(), "In - (I), out - (O)");
    punch.setIn(1000);
    punch.setOut(2500);
    EXPECT_EQ(punch.label(), "In 1000 ms (I), out 2500 ms (O)");
    punch.start();
    EXPECT_EQ(punch.label(), "In 1000 ms (I), out 2500 ms (O), punching in (Escape stops)");
}

} // namespace
} // namespace zuvalo::editor
