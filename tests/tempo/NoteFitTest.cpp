#include "tempo/NoteFit.h"

#include "fakes/SimulatedTake.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

// Exact notes (whole ms) on the beats of a tempo, and on some of the lines between them.
enum class Fill {
    Beats,     // every beat, nothing between
    Halves,    // every beat, and the half-beat after every other one
    Thirds,    // every beat, and both thirds of every fourth beat
    Quarters,  // every beat, and the three quarters of every fourth beat
    EveryHalf, // every beat and every half-beat
};

struct RegularCase {
    double bpm;
    int beats;
    double latenessMs;
    Fill fill;
};

std::vector<std::int32_t> RegularNotes(const RegularCase& c) {
    constexpr double kFirstMs = 1000.0;
    const double beatMs = 60000.0 / c.bpm;
    const auto at = [&](double beat) {
        return static_cast<std::int32_t>(std::lround(kFirstMs + c.latenessMs + beat * beatMs));
    };
    std::vector<std::int32_t> times;
    for (int beat = 0; beat < c.beats; ++beat) {
        times.push_back(at(beat));
        const bool last = beat + 1 == c.beats;
        const auto between = [&](int lines, int everyNth) {
            for (int line = 1; line < lines && !last && beat % everyNth == everyNth - 1; ++line) {
                times.push_back(at(beat + static_cast<double>(line) / lines));
            }
        };
        switch (c.fill) {
        case Fill::Beats:
            break;
        case Fill::Halves:
            between(2, 2);
            break;
        case Fill::Thirds:
            between(3, 4);
            break;
        case Fill::Quarters:
            between(4, 4);
            break;
        case Fill::EveryHalf:
            between(2, 1);
            break;
        }
    }
    return times;
}

std::vector<RegularCase> RegularCases() {
    std::vector<RegularCase> cases;
    for (const double bpm :
         {60.0, 61.5, 64.0, 72.0, 80.0, 90.0, 100.0, 128.0, 150.0, 180.0, 200.0, 239.0}) {
        for (const int beats : {16, 24, 64}) {
            for (const double lateness : {0.0, 37.0}) {
                for (const Fill fill :
                     {Fill::Beats, Fill::Halves, Fill::Thirds, Fill::Quarters, Fill::EveryHalf}) {
                    // Lines between beats at 16 and 24 beats only: a 64-beat fit costs tens
                    // of ms in a debug build.
                    if (beats <= 24 || fill == Fill::Beats) {
                        cases.push_back(RegularCase{bpm, beats, lateness, fill});
                    }
                }
            }
        }
    }
    return cases;
}

std::string RegularCaseName(const ::testing::TestParamInfo<RegularCase>& info) {
    const RegularCase& c = info.param;
    static constexpr std::array<const char*, 5> kFills{"Beats", "Halves", "Thirds", "Quarters",
                                                       "EveryHalf"};
    std::string bpm = std::to_string(std::lround(c.bpm * 10));
    bpm.insert(bpm.size() - 1, "_");
    return "Bpm" + bpm + "Beats" + std::to_string(c.beats) + "Late" +
           std::to_string(std::lround(c.latenessMs)) + kFills.at(static_cast<std::size_t>(c.fill));
}

class RegularNotesTest : public ::testing::TestWithParam<RegularCase> {};

// Notes with nothing between their beats fold as well on a fifth or a seventh of the beat as on
// the beat (64 BPM once came back as 149.33 and 224); the beat is found all the same, and the
// lines between beats that some notes are on do not change it.
// Only notes on every half-beat may give twice the tempo: they are notes on every beat at twice
// the tempo, nothing in them tells the two apart, and ChooseTempo takes the music's candidate at
// x2 or x1/2 of the fit.
TEST_P(RegularNotesTest, GiveTheirTempoWithinAHundredthOfABeatAMinute) {
    const RegularCase& c = GetParam();
    const std::vector<std::int32_t> notes = RegularNotes(c);
    const auto fit = FitTempoToNotes(notes);
    ASSERT_TRUE(fit.has_value());
    ASSERT_EQ(fit->segments.size(), 1U);
    const TempoSegment& found = fit->segments.front();
    const bool twice = c.fill == Fill::EveryHalf && c.bpm * 2 <= kFitMaxBpm;
    EXPECT_NEAR(found.bpm, twice ? c.bpm * 2 : c.bpm, 0.05);
    const double beatMs = 60000.0 / found.bpm;
    EXPECT_LT(std::abs(std::remainder(found.beatMs - (1000.0 + c.latenessMs), beatMs)), 1.0)
        << "the first note on a beat line";
    // Every beat at least (the fit folds no line finer than half a beat at kFitMaxBpm).
    EXPECT_GE(fit->onGridShare, c.beats / static_cast<double>(notes.size()));
}

INSTANTIATE_TEST_SUITE_P(Sweep, RegularNotesTest, ::testing::ValuesIn(RegularCases()),
                         RegularCaseName);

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

    // Taps 35 ms late on the last beats lie beyond kFitOutlierMs: left out of the fit, they
    // would tilt the tempo and pull the first beat early.
    for (int i = 36; i < 40; ++i) {
        times.push_back(1000 + 500 * i + 35);
    }
    const auto withLate = FitTempoToNotes(times);
    ASSERT_TRUE(withLate.has_value());
    ASSERT_EQ(withLate->segments.size(), 1U);
    EXPECT_NEAR(withLate->segments.front().bpm, 120.0, 1e-9);
    EXPECT_NEAR(withLate->segments.front().beatMs, 1000.0, 1e-6);
    EXPECT_NEAR(withLate->onGridShare, 40.0 / 44.0, 1e-9);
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

    // Notes at random times, as many as a busy take has. Sparser ones (150 in a minute) still
    // fold onto some grid by chance for about half the seeds, mostly as a tempo change.
    for (const std::uint32_t seed : {7U, 8U, 9U}) {
        std::mt19937 random(seed);
        std::uniform_int_distribution<std::int32_t> anywhere(0, 60000);
        std::vector<std::int32_t> scattered;
        for (int i = 0; i < 400; ++i) {
            scattered.push_back(anywhere(random));
        }
        EXPECT_FALSE(FitTempoToNotes(scattered).has_value()) << "seed " << seed;
    }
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
