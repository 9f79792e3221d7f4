/*
 * Checks the geometry of the timeline: time against rows down the view, and lanes against columns
 * across it. The vertical tests set a zoom and a top time first, since both decide which row a
 * time falls on. The horizontal ones read the fixed narrowest layout or set a view width and
 * compare the columns derived from it. Note picking joins the two, taking a column and a row to
 * find a note in a chart.
 */
#include "editor/Timeline.h"

#include "stepdata/StepText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zuvalo::editor {
namespace {

TEST(Timeline, ZoomStepsStopAtOneAndAHundredKeepingTheAnchor) {
    Timeline timeline;
    timeline.setViewHeight(600);
    timeline.setMsPerPixel(10, 0);
    timeline.setTopMs(5000);
    const double anchor = 300;
    const std::int64_t anchorMs = timeline.msForY(anchor);
    std::vector<int> steps;
    while (timeline.zoomIn(anchor)) {
        steps.push_back(timeline.msPerPixel());
        // The time under the anchor may drift by at most one pixel's worth at the new zoom, so 5
        // ms after the first step and 1 ms after the last.
        EXPECT_NEAR(static_cast<double>(timeline.msForY(anchor)), static_cast<double>(anchorMs),
                    timeline.msPerPixel());
    }
    EXPECT_EQ(steps, (std::vector<int>{5, 2, 1}));
    steps.clear();
    while (timeline.zoomOut(anchor)) {
        steps.push_back(timeline.msPerPixel());
    }
    EXPECT_EQ(steps, (std::vector<int>{2, 5, 10, 20, 50, 100}));
    timeline.setMsPerPixel(1000, 0);
    EXPECT_EQ(timeline.msPerPixel(), Timeline::kMaxMsPerPixel);
}

TEST(Timeline, RowsAndTimesAgreeAndTheCursorRowHoldsWhileFollowing) {
    Timeline timeline;
    timeline.setViewHeight(462);
    timeline.setMsPerPixel(2, 0);
    timeline.setTopMs(1000);
    EXPECT_EQ(timeline.yForMs(1000), Timeline::kHeaderHeight);
    // At 2 ms per pixel, 200 ms past the top time is 100 pixels below the header.
    EXPECT_EQ(timeline.yForMs(1200), Timeline::kHeaderHeight + 100);
    EXPECT_EQ(timeline.msForY(Timeline::kHeaderHeight + 100), 1200);
    timeline.follow(30000);
    EXPECT_EQ(timeline.yForMs(30000), timeline.cursorRow());
    timeline.follow(31000);
    EXPECT_EQ(timeline.yForMs(31000), timeline.cursorRow());
    // Never scrolled above time 0 sitting on the cursor row.
    timeline.follow(0);
    timeline.scrollBy(-1000);
    EXPECT_EQ(timeline.yForMs(0), timeline.cursorRow());
    // Revealing a time in view does not scroll.
    timeline.setTopMs(1000);
    timeline.reveal(1100);
    EXPECT_EQ(timeline.topMs(), 1000);
    // A time far outside the view lands on the cursor row, just as follow() would place it.
    timeline.reveal(100000);
    EXPECT_EQ(timeline.yForMs(100000), timeline.cursorRow());
}

// A time that the zoom does not divide evenly falls between two rows, and back to the time.
TEST(Timeline, RowsBetweenPixelsAtAZoomThatDoesNotDivideTheTime) {
    Timeline timeline;
    timeline.setMsPerPixel(5, 0);
    timeline.setTopMs(1000);
    EXPECT_DOUBLE_EQ(timeline.yForMs(1007), Timeline::kHeaderHeight + 1.4);
    // Times before the top are not clamped: (998 - 1000) / 5 gives -0.4, a row inside the header.
    EXPECT_DOUBLE_EQ(timeline.yForMs(998), Timeline::kHeaderHeight - 0.4);
    // Row 1.5 stands for 1007.5 ms, and the fraction is dropped rather than rounded up to 1008.
    EXPECT_EQ(timeline.msForY(Timeline::kHeaderHeight + 1.5), 1007);
}

TEST(Timeline, LanesAndTheNoteUnderThePointer) {
    Timeline timeline;
    // The lanes cover a half-open range: kLanesLeft is the first column inside and kWidth the
    // first one outside.
    EXPECT_EQ(timeline.laneForX(Timeline::kLanesLeft - 1), std::nullopt);
    EXPECT_EQ(timeline.laneForX(Timeline::kLanesLeft), 0);
    EXPECT_EQ(timeline.laneForX(Timeline::kWidth - 1), 5);
    EXPECT_EQ(timeline.laneForX(Timeline::kWidth), std::nullopt);

    // Notes are ordered by time, not by input line, so index 1 is the A note at 100 and index 2 is
    // the L note at 110.
    const Chart chart = Chart::fromLines(StepList{"L 100", "L 110", "A 100"});
    timeline.setMsPerPixel(1, 0);
    timeline.setTopMs(0);
    const int laneL = Timeline::laneLeft(0) + 5;
    const int laneA = Timeline::laneLeft(1) + 5;
    const auto row = [&](int ms) {
        return static_cast<int>(timeline.yForMs(ms));
    };
    // At 1 ms per pixel the two L notes are 10 pixels apart, so the nearer one wins: row 103 is 3
    // from the first and 7 from the second, and row 107 the reverse.
    EXPECT_EQ(timeline.noteAt(chart, laneL, row(103), 20), chart.notes()[0].id);
    EXPECT_EQ(timeline.noteAt(chart, laneL, row(107), 20), chart.notes()[2].id);
    EXPECT_EQ(timeline.noteAt(chart, laneA, row(100), 20), chart.notes()[1].id);
    EXPECT_EQ(timeline.noteAt(chart, laneA, row(200), 20), std::nullopt);
    // The row matches notes at 100, but column 10 lies left of the lanes, so nothing is picked.
    EXPECT_EQ(timeline.noteAt(chart, 10, row(100), 20), std::nullopt);
}

struct WidthCase {
    const char* name;
    int viewWidth;
    int laneWidth;
    int waveformWidth;
};

class TimelineWidthTest : public ::testing::TestWithParam<WidthCase> {};

// A wider view widens the lanes, up to twice the pictures' width, and the waveform with them;
// the columns never pass the view (beyond the narrowest layout).
TEST_P(TimelineWidthTest, LanesWidenWithTheView) {
    const WidthCase& c = GetParam();
    Timeline timeline;
    timeline.setViewWidth(c.viewWidth);
    EXPECT_EQ(timeline.laneWidth(), c.laneWidth);
    EXPECT_EQ(timeline.waveformWidth(), c.waveformWidth);
    EXPECT_EQ(timeline.lanesLeft(), Timeline::kRulerWidth + c.waveformWidth);
    EXPECT_EQ(timeline.width(), timeline.lanesLeft() + 6 * c.laneWidth);
    // A view narrower than kWidth, such as 300, still gets the narrowest layout, so there the
    // columns may extend past the view.
    EXPECT_LE(timeline.width(), std::max(c.viewWidth, Timeline::kWidth));
    // Every column of the lanes belongs to the lane drawn there, and the nearest lane to it.
    for (int lane = 0; lane < 6; ++lane) {
        const int left = timeline.laneX(lane);
        EXPECT_EQ(timeline.laneForX(left), lane);
        EXPECT_EQ(timeline.laneForX(left + c.laneWidth - 1), lane);
        EXPECT_EQ(timeline.nearestLane(left + c.laneWidth / 2), lane);
    }
    EXPECT_EQ(timeline.laneForX(timeline.lanesLeft() - 1), std::nullopt);
    EXPECT_EQ(timeline.laneForX(timeline.width()), std::nullopt);
    // Unlike laneForX, nearestLane clamps, so a column outside the lanes gives the first or last
    // lane instead of nothing.
    EXPECT_EQ(timeline.nearestLane(0), 0);
    EXPECT_EQ(timeline.nearestLane(timeline.width() + 500), 5);
    // A drag crosses a lane once it has gone half a lane's width.
    EXPECT_EQ(timeline.lanesForDx(c.laneWidth / 2 - 1), 0);
    EXPECT_EQ(timeline.lanesForDx(c.laneWidth), 1);
    EXPECT_EQ(timeline.lanesForDx(-2 * c.laneWidth), -2);
}

// The expected waveform is 1.6 times the lane width, rounded down: 83 gives 132.8, hence 132. One
// more pixel per lane therefore needs 6 + 1.6 = 7.6 more columns, which is why 7 extra change
// nothing and 8 give 61. The names become part of the test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(
    Widths, TimelineWidthTest,
    ::testing::Values(WidthCase{"Narrowest", Timeline::kWidth, 60, 96},
                      WidthCase{"NarrowerStillNarrowest", 300, 60, 96},
                      WidthCase{"JustShortOfTheNextPixel", Timeline::kWidth + 7, 60, 96},
                      WidthCase{"OnePixelMore", Timeline::kWidth + 8, 61, 97},
                      WidthCase{"Between", 700, 83, 132}, WidthCase{"Widest", 824, 100, 160},
                      WidthCase{"MaximisedStaysWidest", 1920, 100, 160}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
} // namespace zuvalo::editor
