/*
 * Checks the figures StatsOf draws from a judged play: counts, error figures, histogram, scatter
 * and density. Notes and presses go through JudgeRun, and its outcome into StatsOf with the same
 * settings, so the expected numbers rest on both. One play shared by the fixture covers the
 * ordinary figures; the later tests build small plays of their own for rounding, bin edges, a
 * slowed rate, negative times and empty input.
 */
#include "play/PlayStats.h"
#include "base/Error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace zuvalo::play {
namespace {

// The offset is 0, so an error here is simply the press minus the note.
JudgeSettings Standard(double rate = 1.0) {
    return JudgeSettings{*WindowSetNamed("Standard"), rate, 0};
}

std::size_t Count(const PlayStats& stats, Judgement j) {
    // The enum's value is the index, and Stray has a place in counts too.
    return stats.counts[static_cast<std::size_t>(j)];
}

// Six notes of lane 0 at 1000, 2000, ... : hit +10, -20, +30, in the Miss band at +150, never
// pressed, and not reached (play ended at 6100); two strays.
class PlayStatsTest : public ::testing::Test {
protected:
    // Members are initialised in the order declared, and the last two are computed from those
    // above them, so the order has to stay.
    const std::vector<PlayNote> m_notes{{1000, 0}, {2000, 0}, {3000, 0},
                                        {4000, 0}, {5000, 0}, {6000, 0}};
    // The press at 4500 is 500 ms from both neighbours and lane 3 has no notes, which makes the
    // two strays.
    const std::vector<PlayPress> m_presses{{0, 1010}, {0, 1980}, {0, 3030},
                                           {0, 4150}, {0, 4500}, {3, 5000}};
    // At 6100 the note at 6000 could still be hit until 6180, so it is not reached; the one at
    // 5000 ran out at 5180 and is a Miss.
    const Judged m_judged = JudgeRun(m_notes, m_presses, Standard(), 6100);
    const PlayStats m_stats = StatsOf(m_notes, m_judged, Standard());
};

TEST_F(PlayStatsTest, CountsEachJudgementTheStraysAndTheNotesNotReached) {
    EXPECT_EQ(Count(m_stats, Judgement::Perfect), 2U);
    EXPECT_EQ(Count(m_stats, Judgement::Great), 1U);
    EXPECT_EQ(Count(m_stats, Judgement::Good), 0U);
    EXPECT_EQ(Count(m_stats, Judgement::Bad), 0U);
    EXPECT_EQ(Count(m_stats, Judgement::Miss), 2U);
    EXPECT_EQ(Count(m_stats, Judgement::Stray), 2U);
    EXPECT_EQ(m_stats.notReached, 1U);
}

TEST_F(PlayStatsTest, ErrorFiguresLeaveEveryMissOut) {
    // Over +10, -20, +30: the Miss band's +150 is left out.
    ASSERT_TRUE(m_stats.meanMs && m_stats.medianMs && m_stats.stdDevMs);
    EXPECT_NEAR(*m_stats.meanMs, 20.0 / 3, 1e-9);
    EXPECT_EQ(*m_stats.medianMs, 10);
    // Deviations 10/3, -80/3, 70/3: the mean square is (100 + 6400 + 4900) / 27.
    EXPECT_NEAR(*m_stats.stdDevMs, std::sqrt(11400.0 / 27), 1e-9);
    EXPECT_EQ(m_stats.moveByMs, 10);
}

TEST_F(PlayStatsTest, TheHistogramHoldsEveryPressedNoteIn4MsBinsAcrossTheOutermostWindow) {
    EXPECT_EQ(m_stats.histogramFromMs, -180);
    EXPECT_EQ(m_stats.histogramToMs, 180);
    ASSERT_EQ(m_stats.histogram.size(), 90U);
    std::vector<std::size_t> expected(90, 0);
    // The index is the distance from -180 in whole bins: (10 + 180) / 4 = 47, and bin 47 starts at
    // -180 + 188 = 8.
    expected[(10 + 180) / 4] = 1;  // [8, 12)
    expected[(-20 + 180) / 4] = 1; // [-20, -16)
    expected[(30 + 180) / 4] = 1;  // [28, 32)
    expected[(150 + 180) / 4] = 1; // the Miss band's press
    EXPECT_EQ(m_stats.histogram, expected);
    EXPECT_EQ(m_stats.bandsMs, (std::array<double, 5>{22, 45, 90, 135, 180}));
}

TEST_F(PlayStatsTest, TheScatterHasEveryJudgedNoteAndTheDensityEveryNote) {
    // The note not reached has no point. Points follow the order of the notes, so [3] is the press
    // at +150 and [4] the note never pressed, which has no error.
    ASSERT_EQ(m_stats.scatter.size(), 5U);
    EXPECT_EQ(m_stats.scatter[1].noteMs, 2000);
    EXPECT_EQ(m_stats.scatter[1].errorMs, -20);
    EXPECT_EQ(m_stats.scatter[1].judgement, Judgement::Perfect);
    EXPECT_EQ(m_stats.scatter[3].errorMs, 150);
    EXPECT_EQ(m_stats.scatter[3].judgement, Judgement::Miss);
    EXPECT_EQ(m_stats.scatter[4].noteMs, 5000);
    EXPECT_EQ(m_stats.scatter[4].errorMs, std::nullopt);
    EXPECT_EQ(m_stats.scatter[4].judgement, Judgement::Miss);

    EXPECT_EQ(m_stats.densityFromMs, 1000);
    EXPECT_EQ(m_stats.densityBucketMs, 1000);
    EXPECT_EQ(m_stats.density, (std::vector<std::size_t>(6, 1)));
}

// The median and what the chart moves by, over small sets of hit errors.
struct MedianCase {
    std::vector<std::int32_t> errors;
    std::optional<double> median;
    std::int32_t moveBy;
};

TEST(PlayStatsMedianTest, TheMedianAndTheMoveRoundHalvesAwayFromZero) {
    // The errors stay within 135 ms, so none drops out as a Miss. An even count takes the mean of
    // the middle two: 3 and 8 give 5.5, which moves the chart by 6.
    const std::vector<MedianCase> cases{
        {{12}, 12, 12},
        {{3, 8}, 5.5, 6},
        {{-3, -8}, -5.5, -6},
        {{-1, 2}, 0.5, 1},
        {{40, -5, 7, 7, 100}, 7, 7},
        {{}, std::nullopt, 0},
    };
    for (const MedianCase& c : cases) {
        std::vector<PlayNote> notes;
        std::vector<PlayPress> presses;
        for (std::size_t i = 0; i < c.errors.size(); ++i) {
            // Notes 1000 ms apart keep a press, at most 100 ms off, from matching a neighbour.
            const std::int32_t at = 1000 * std::int32_t(i + 1);
            notes.push_back({at, 1});
            presses.push_back({1, at + c.errors[i]});
        }
        const auto settings = Standard();
        const PlayStats stats =
            StatsOf(notes, JudgeRun(notes, presses, settings, 99'999), settings);
        EXPECT_EQ(stats.medianMs, c.median) << ::testing::PrintToString(c.errors);
        EXPECT_EQ(stats.moveByMs, c.moveBy) << ::testing::PrintToString(c.errors);
        EXPECT_EQ(stats.meanMs.has_value(), !c.errors.empty());
    }
}

TEST(PlayStatsHistogramTest, SlowedTheBinsSpanTheSlowedWindowAndItsEdgesFallInside) {
    // At 0.5x the outermost window is 90 ms of song time: bins from -92 to 92.
    const std::vector<PlayNote> notes{{1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}};
    const std::vector<PlayPress> presses{{0, 910}, {0, 2090}, {0, 3000}, {0, 3999}};
    const auto settings = Standard(0.5);
    const PlayStats stats = StatsOf(notes, JudgeRun(notes, presses, settings, 9000), settings);
    // 90 is no multiple of 4, so both ends go outwards to 92. That makes 184 / 4 = 46 bins, with
    // -90 in bin 0 and +90 in bin (90 + 92) / 4 = 45.
    EXPECT_EQ(stats.histogramFromMs, -92);
    EXPECT_EQ(stats.histogramToMs, 92);
    ASSERT_EQ(stats.histogram.size(), 46U);
    EXPECT_EQ(stats.histogram.front(), 1U); // -90
    EXPECT_EQ(stats.histogram.back(), 1U);  // +90
    EXPECT_EQ(stats.histogram[23], 1U);     // 0 starts the bin [0, 4)
    EXPECT_EQ(stats.histogram[22], 1U);     // -1 ends [-4, 0)
    EXPECT_EQ(std::accumulate(stats.histogram.begin(), stats.histogram.end(), std::size_t{0}), 4U);
    EXPECT_EQ(stats.bandsMs, (std::array<double, 5>{11, 22.5, 45, 67.5, 90}));
}

TEST(PlayStatsDensityTest, BucketsStartOnAWholeBucketBeforeTheFirstNote) {
    const std::vector<PlayNote> notes{{2500, 0}, {-300, 1}, {900, 2}, {-1, 3}, {2999, 4}};
    // The play ends at -10000, before any note, so none is judged; the density counts them all the
    // same, and they need not be sorted.
    const PlayStats stats =
        StatsOf(notes, JudgeRun(notes, {}, Standard(), -10'000), Standard(), 1000);
    // -300 rounds down to -1000, not towards 0. The buckets hold -300 and -1, then 900, then
    // nothing, then 2500 and 2999; the empty one keeps its place.
    EXPECT_EQ(stats.densityFromMs, -1000);
    EXPECT_EQ(stats.density, (std::vector<std::size_t>{2, 1, 0, 2}));
    EXPECT_EQ(stats.notReached, 5U);
    EXPECT_TRUE(stats.scatter.empty());

    // Without hits the mean is absent and not 0, which would read as perfect timing.
    const PlayStats none = StatsOf({}, Judged{}, Standard());
    EXPECT_TRUE(none.density.empty());
    EXPECT_FALSE(none.meanMs);
    EXPECT_THROW(StatsOf(notes, Judged{}, Standard(), 0), Error);
}

} // namespace
} // namespace zuvalo::play
