#include "tempo/NoteFit.h"

#include "fakes/SimulatedTake.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zuvalo::tempo {
namespace {

struct TakeCase {
    const char* name;
    double bpm;
    double seconds;
    double latenessMs;
    bool triplets;
    std::uint32_t seed;
};

class SimulatedTakeTest : public ::testing::TestWithParam<TakeCase> {};

// A take (σ 15 ms, 10 % strays) gives its tempo within ±0.05 BPM, and a grid whose beats lie
// where the author pressed them: on the beat plus the lateness.
TEST_P(SimulatedTakeTest, TempoWithinAHundredthOfABeatAMinute) {
    const TakeCase& c = GetParam();
    fakes::TakeShape shape;
    shape.bpm = c.bpm;
    shape.seconds = c.seconds;
    shape.latenessMs = c.latenessMs;
    shape.triplets = c.triplets;
    const auto take = fakes::SimulateTake(shape, c.seed);
    const auto fit = FitTempoToNotes(take.timesMs);
    ASSERT_TRUE(fit.has_value());
    ASSERT_EQ(fit->segments.size(), 1U);
    EXPECT_NEAR(fit->segments.front().bpm, c.bpm, 0.05);
    const TempoMap found(fit->segments);
    const double firstBeat = shape.firstBeatMs + c.latenessMs;
    const double beats = found.beatAt(firstBeat);
    EXPECT_NEAR(beats, std::round(beats), 8.0 / (60000.0 / c.bpm)) << "within 8 ms of a beat";
    EXPECT_GT(fit->onGridShare, 0.4);      // at least the pressed beats
    EXPECT_NEAR(fit->spreadMs, 13.0, 3.0); // σ 15 ms with the tails beyond 25 ms left out
}

INSTANTIATE_TEST_SUITE_P(Takes, SimulatedTakeTest,
                         ::testing::Values(TakeCase{"Mid", 128.0, 60.0, 0.0, false, 1},
                                           TakeCase{"SlowAndLate", 75.5, 60.0, 40.0, false, 2},
                                           TakeCase{"Fast", 200.0, 60.0, 20.0, false, 3},
                                           TakeCase{"Triplets", 96.0, 60.0, 30.0, true, 4},
                                           TakeCase{"SlowestTempo", 60.5, 75.0, 10.0, false, 5},
                                           TakeCase{"FastestTempo", 239.0, 60.0, 5.0, false, 6},
                                           TakeCase{"FastTriplets", 170.0, 60.0, 25.0, true, 7}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(NoteFit, ATempoChangeGivesASecondSegment) {
    fakes::TakeShape shape;
    shape.bpm = 120.0;
    shape.seconds = 90.0;
    shape.latenessMs = 15.0;
    shape.changeAtBeat = 90; // 45 s in
    shape.changedBpm = 140.0;
    const auto take = fakes::SimulateTake(shape, 11);
    const auto fit = FitTempoToNotes(take.timesMs);
    ASSERT_TRUE(fit.has_value());
    ASSERT_EQ(fit->segments.size(), 2U);
    EXPECT_NEAR(fit->segments[0].bpm, 120.0, 0.05);
    EXPECT_NEAR(fit->segments[1].bpm, 140.0, 0.05);
    EXPECT_NEAR(fit->segments[1].beatMs, take.truth[1].beatMs + 15.0, 60000.0 / 140.0);
}

TEST(NoteFit, ExactNotesGiveTheExactGrid) {
    std::vector<std::int32_t> times;
    for (int i = 0; i < 40; ++i) {
        times.push_back(1000 + 500 * i);
    }
    const auto fit = FitTempoToNotes(times);
    ASSERT_TRUE(fit.has_value());
    ASSERT_EQ(fit->segments.size(), 1U);
    EXPECT_NEAR(fit->segments.front().bpm, 120.0, 1e-9);
    EXPECT_NEAR(fit->segments.front().beatMs, 1000.0, 1e-6);
    EXPECT_EQ(fit->onGridShare, 1.0);
}

TEST(NoteFit, TooFewNotesOrNoSteadyBeatGiveNothing) {
    std::vector<std::int32_t> fifteen;
    for (int i = 0; i < 15; ++i) {
        fifteen.push_back(1000 + 500 * i);
    }
    EXPECT_FALSE(FitTempoToNotes(fifteen).has_value());
    fifteen.push_back(1000 + 500 * 15);
    EXPECT_TRUE(FitTempoToNotes(fifteen).has_value()); // 16 is enough

    const std::vector<std::int32_t> chord(20, 1000);
    EXPECT_FALSE(FitTempoToNotes(chord).has_value());
    std::vector<std::int32_t> short16ths;
    for (int i = 0; i < 30; ++i) {
        short16ths.push_back(1000 + 125 * i); // 3.6 s
    }
    EXPECT_FALSE(FitTempoToNotes(short16ths).has_value());

    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> anywhere(0, 60000);
    std::vector<std::int32_t> scattered;
    for (int i = 0; i < 150; ++i) {
        scattered.push_back(anywhere(random));
    }
    EXPECT_FALSE(FitTempoToNotes(scattered).has_value());
}

TEST(NoteFit, NotesOnGridShareTakesOffTheCommonLateness) {
    const TempoMap map({{0.0, 120.0, 4}});
    std::vector<std::int32_t> late;
    for (int i = 0; i < 20; ++i) {
        late.push_back(500 * i + 40 + (i % 2 == 0 ? 5 : -5));
    }
    late.push_back(250 + 40 + 120); // a stray, off every eighth
    EXPECT_NEAR(NotesOnGridShare(map, late, 2), 20.0 / 21.0, 1e-9);
    EXPECT_EQ(NotesOnGridShare(TempoMap(), late, 2), 0.0);
    EXPECT_EQ(NotesOnGridShare(map, {}, 2), 0.0);
}

} // namespace
} // namespace zuvalo::tempo
