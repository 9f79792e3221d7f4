#include "ModuleTracks.h"
#include "SoundBank.h"
#include "TrackWriter.h"
#include "WrittenTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace zuvalo::temposet {
namespace {

TEST(TempoSet, ASoundIsPlacedAtItsSampleAndNowhereEarlier) {
    SoundBank bank(ZUVALO_GM_SOUNDFONT);
    const Sound kick{kDrumChannel, 0, 36, 100, kSampleRate / 10};
    const std::vector<float>& sound = bank.render(kick);
    ASSERT_GT(sound.size(), 100U);
    EXPECT_GE(std::abs(sound[0]), 1e-4f)
        << "the rendered sound starts with its first audible sample";

    const std::vector<float> mix = MixNotes({{1001, kick, 0.5f}}, bank, 4000);
    EXPECT_TRUE(std::all_of(mix.begin(), mix.begin() + 1001, [](float x) { return x == 0.0f; }));
    for (std::size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(mix[1001 + i], 0.5f * sound[i]) << i;
    }
}

TEST(TempoSet, EveryWrittenBeatHasANoteOnItsSample) {
    // A fractional tempo with a change, so both rounding and the change are exercised.
    TrackSpec spec{"tiny", 128.37, 4, 731.29, 7.0, Style::Rock};
    spec.changeBeat = 8;
    spec.bpm2 = 141.5;
    const Truth truth = WrittenTruth(spec);
    std::set<std::int64_t> noteSamples;
    for (const Note& note : WrittenNotes(spec)) {
        noteSamples.insert(note.sample);
    }
    ASSERT_GT(truth.beatsMs.size(), 12U);
    for (const double ms : truth.beatsMs) {
        const double sample = ms * kSampleRate / 1000.0;
        EXPECT_NEAR(sample, std::round(sample), 1e-6) << ms;
        EXPECT_EQ(noteSamples.count(std::llround(sample)), 1U) << ms;
    }
    ASSERT_EQ(truth.segments.size(), 2U);
    EXPECT_DOUBLE_EQ(truth.segments[0].beatMs, 731.29);
    EXPECT_NEAR(truth.segments[1].beatMs, 731.29 + 8 * 60000.0 / 128.37, 1e-9);
    EXPECT_NEAR(truth.beatsMs[8], truth.segments[1].beatMs, 0.012);
    EXPECT_NEAR(truth.beatsMs[10] - truth.beatsMs[9], 60000.0 / 141.5, 0.025);
    EXPECT_NEAR(truth.beatsMs[2] - truth.beatsMs[1], 60000.0 / 128.37, 0.025);
}

// Row starts as a player gives them: ticks of fractional length make a row a sample longer now
// and then, a shuffle changes the speed every two rows, a change of speed starts a stretch.
TEST(ModuleRows, SteadyStretchesAndTheirCycles) {
    std::vector<std::int64_t> rows{0};
    const auto add = [&rows](std::int64_t length) {
        rows.push_back(rows.back() + length);
    };
    for (int r = 0; r < 40; ++r) {
        add(r % 3 == 0 ? 5293 : 5292);
    }
    for (int r = 0; r < 64; ++r) {
        add(r % 4 < 2 ? 3264 : 1632);
    }
    const std::vector<RowRun> runs = SteadyRows(rows);
    ASSERT_GE(runs.size(), 2U);
    EXPECT_EQ(runs.front().firstRow, 0U);
    EXPECT_EQ(runs.front().cycle, 1U);
    EXPECT_NEAR(runs.front().rowSamples, 5292.33, 0.05);
    EXPECT_GE(runs.front().endRow, 40U - 1);
    EXPECT_LE(runs.front().endRow, 40U + kLongestCycle);
    EXPECT_EQ(runs.back().cycle, 4U);
    EXPECT_EQ(runs.back().endRow, rows.size() - 1);
    EXPECT_LE(runs.back().firstRow, 40U);
    EXPECT_DOUBLE_EQ(runs.back().rowSamples, 2448.0);
    // Every row in some stretch, the stretches in order.
    for (std::size_t k = 1; k < runs.size(); ++k) {
        EXPECT_LE(runs[k].firstRow, runs[k - 1].endRow);
        EXPECT_GT(runs[k].firstRow, runs[k - 1].firstRow);
    }
    EXPECT_TRUE(SteadyRows({0, 100, 200, 300}).empty());
}

} // namespace
} // namespace zuvalo::temposet
