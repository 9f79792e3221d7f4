/*
 * Checks how a song's time is split into equal rows with a note count each, and how rows and times
 * convert both ways. Each test builds an overview from notes, the music's end and a number of
 * rows, then only reads it.
 */
#include "editor/Overview.h"

#include "ChartText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvalo::editor {
namespace {

std::vector<std::uint32_t> Counts(const Overview& overview) {
    std::vector<std::uint32_t> counts;
    for (int row = 0; row < overview.rowCount(); ++row) {
        counts.push_back(overview.count(row));
    }
    return counts;
}

TEST(Overview, RowsCountTheNotesOfTheWholeSong) {
    struct Case {
        const char* name;
        const char* chart;
        std::int32_t musicEndMs;
        int rows;
        std::vector<std::uint32_t> counts;
        double toMs;
    };
    // Four rows over 4000 ms take 1000 ms each: 0, 0 and 999 fall in row 0, 1000 opens row 1 and
    // 3999 is in row 3. A note exactly at the end counts in the last row, and an empty song still
    // spans 1 ms.
    const Case cases[] = {
        {"MusicLongerThanTheNotes", "L 0;A 0;X 999;Y 1000;B 3999", 4000, 4, {3, 1, 0, 1}, 4000},
        {"LastNoteAfterTheMusicInTheLastRow", "L 0;A 7999", 4000, 4, {1, 0, 0, 1}, 7999},
        {"NoMusicRowsEndAtTheLastNote", "L 499;A 500;B 1000", 0, 2, {1, 2}, 1000},
        {"NoNotes", "", 1000, 2, {0, 0}, 1000},
        {"NothingAtAll", "", 0, 3, {0, 0, 0}, 1},
        {"NoRowsIsOne", "L 10", 100, 0, {1}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Overview overview(Chart::fromLines(Lines(c.chart)).notes(), c.musicEndMs, c.rows);
        EXPECT_EQ(Counts(overview), c.counts);
        EXPECT_EQ(overview.busiest(), *std::max_element(c.counts.begin(), c.counts.end()));
        EXPECT_DOUBLE_EQ(overview.toMs(), c.toMs);
    }
}

TEST(Overview, ANoteBeforeZeroWidensTheSong) {
    // The span is -1000 to 1000, so each row takes 1000 ms and 500 falls in the second.
    const Overview overview(Chart::fromLines(Lines("L -1000;A 500")).notes(), 1000, 2);
    EXPECT_DOUBLE_EQ(overview.fromMs(), -1000.0);
    EXPECT_EQ(Counts(overview), (std::vector<std::uint32_t>{1, 1}));
}

TEST(Overview, PlacesAndTimesBothWays) {
    const Overview overview({}, 10'000, 100); // 100 ms a row
    EXPECT_EQ(overview.rowAt(0), 0);
    EXPECT_EQ(overview.rowAt(150), 1);
    EXPECT_EQ(overview.rowAt(-50), 0);
    EXPECT_EQ(overview.rowAt(20'000), 99);
    EXPECT_DOUBLE_EQ(overview.msAtRow(2.5), 250.0);
    EXPECT_DOUBLE_EQ(overview.msAtRow(-3), 0.0);
    EXPECT_DOUBLE_EQ(overview.msAtRow(500), 10'000.0);
    // 349 lies in row 3 and 1250 in row 12; both ends are included.
    const auto span = overview.visibleRows(1'250, 349); // either way round
    EXPECT_EQ(span.first, 3);
    EXPECT_EQ(span.last, 12);
}

} // namespace
} // namespace zuvalo::editor
