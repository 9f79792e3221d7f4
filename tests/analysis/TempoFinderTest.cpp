// The tempo finder on short rendered tracks whose beats are known to the sample: the tempo within
// 0.05 BPM and a grid line within 2 ms of every beat, a tempo change as a second segment, and
// nothing for music with no steady beat.
#include "analysis/TempoFinder.h"
#include "analysis/Onsets.h"
#include "fakes/RenderedHits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>

using namespace zuvalo;
using namespace zuvalo::analysis;

namespace {

constexpr int kRate = 44100;

// The distance from `ms` to the nearest line of the segment's grid.
double OffGrid(const tempo::TempoSegment& segment, double ms) {
    const double period = 60000.0 / segment.bpm;
    return std::abs(std::remainder(ms - segment.beatMs, period));
}

std::optional<TempoFound> Find(const std::vector<float>& track) {
    const MusicSamples music{track, kRate};
    return FindTempo(FindOnsets(music), music.durationMs());
}

struct SteadyCase {
    const char* name;
    double bpm;
    double firstBeatMs;
    double seconds;
};

class SteadyTempo : public testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyTempo, FoundToTheSample) {
    const SteadyCase& c = GetParam();
    std::vector<float> track(static_cast<std::size_t>(c.seconds * kRate), 0.0F);
    std::vector<double> beats;
    fakes::AddBeats(track, kRate, c.bpm, c.firstBeatMs, c.seconds * 1000, fakes::NoiseHit(kRate),
                    &beats);
    fakes::AddReverb(track, kRate);
    fakes::AddNoise(track, 0.005F);

    const std::optional<TempoFound> found = Find(track);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->segments.size(), 1U);
    const tempo::TempoSegment& segment = found->segments.front();
    EXPECT_NEAR(segment.bpm, c.bpm, 0.05);
    EXPECT_EQ(segment.beatsPerBar, 4);
    for (const double beat : beats) {
        ASSERT_LT(OffGrid(segment, beat), 2.0) << "beat at " << beat << " ms";
    }
    // The first beat is a beat of the music, not one before the music starts.
    EXPECT_NEAR(segment.beatMs, beats.front(), 2.0);
    // Twice and half the tempo are among the alternatives.
    const auto offered = [&](double bpm) {
        return std::any_of(found->alternatives.begin(), found->alternatives.end(),
                           [&](const auto& map) { return std::abs(map[0].bpm - bpm) < 0.05; });
    };
    EXPECT_TRUE(offered(c.bpm * 2) || c.bpm * 2 > 240);
    EXPECT_TRUE(offered(c.bpm / 2) || c.bpm / 2 < 60);
}

INSTANTIATE_TEST_SUITE_P(TempoFinder, SteadyTempo,
                         testing::Values(SteadyCase{"bpm128", 128, 512.37, 16},
                                         SteadyCase{"bpm87_3", 87.3, 1203.9, 20},
                                         SteadyCase{"bpm174", 174, 250.11, 12},
                                         SteadyCase{"bpm100Late", 100, 4321.5, 20},
                                         SteadyCase{"bpm140AtZero", 140, 0, 12}),
                         [](const testing::TestParamInfo<SteadyCase>& row) {
                             return std::string(row.param.name);
                         });

TEST(TempoFinder, TempoChangeGivesTwoSegments) {
    const std::vector<float> hit = fakes::NoiseHit(kRate);
    std::vector<float> track(static_cast<std::size_t>(36 * kRate), 0.0F);
    std::vector<double> first;
    std::vector<double> second;
    // 120 BPM for 32 beats from 500 ms, then 140 BPM from where the next beat would have been.
    const double change = 500 + 32 * 500.0;
    fakes::AddBeats(track, kRate, 120, 500, change, hit, &first);
    fakes::AddBeats(track, kRate, 140, change, 36000, hit, &second);
    fakes::AddNoise(track, 0.005F);

    const std::optional<TempoFound> found = Find(track);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->segments.size(), 2U);
    const tempo::TempoSegment& before = found->segments[0];
    const tempo::TempoSegment& after = found->segments[1];
    EXPECT_NEAR(before.bpm, 120, 0.05);
    EXPECT_NEAR(after.bpm, 140, 0.05);
    EXPECT_NEAR(after.beatMs, change, 60000.0 / 140); // within a beat of the change
    for (const double beat : first) {
        ASSERT_LT(OffGrid(before, beat), 2.0) << "beat at " << beat << " ms";
    }
    for (const double beat : second) {
        ASSERT_LT(OffGrid(after, beat), 2.0) << "beat at " << beat << " ms";
    }
    // One tempo over the whole is offered as an alternative.
    ASSERT_FALSE(found->alternatives.empty());
    EXPECT_EQ(found->alternatives.front().size(), 1U);
}

// Onsets at `before` BPM for `beats` beats from `fromMs`, then at `after` from where the next
// beat would have been for `beatsAfter` beats: one of strength 0.9 on each beat and one of
// `offBeat` half way, each spread by `spreadMs` (seeded by `seed`). `changeMs` is set to where
// the second tempo starts.
std::vector<Onset> ChangingOnsets(double fromMs, double before, int beats, double after,
                                  int beatsAfter, float offBeat, double spreadMs, unsigned seed,
                                  double& changeMs) {
    std::mt19937 random(seed);
    std::normal_distribution<double> spread(0, spreadMs);
    std::vector<Onset> onsets;
    const auto add = [&](double from, double bpm, int count) {
        const double period = 60000.0 / bpm;
        for (int k = 0; k < count; ++k) {
            onsets.push_back({from + k * period + spread(random), 0.9F, 0.8F});
            onsets.push_back({from + (k + 0.5) * period + spread(random), offBeat, 0.3F});
        }
        return from + count * period;
    };
    changeMs = add(fromMs, before, beats);
    add(changeMs, after, beatsAfter);
    std::sort(onsets.begin(), onsets.end(),
              [](const Onset& a, const Onset& b) { return a.ms < b.ms; });
    return onsets;
}

TEST(TempoFinder, ChangeBetweenCloseTempiOnItsBeat) {
    // Onsets (no sound): strong beats and soft off-beats with 2 ms of spread, one tempo for a
    // number of beats, then the other from where its next beat would have been. (Off-beats
    // nearly as strong as the beats would make the same onsets a tempo twice as fast.)
    struct Case {
        double before;
        double after;
        int beats;
    } cases[] = {{128, 132, 24}, {100, 97, 40}, {120, 140, 32}};
    for (const Case& c : cases) {
        double change = 0;
        const std::vector<Onset> onsets =
            ChangingOnsets(600, c.before, c.beats, c.after, c.beats + 8, 0.15F, 2, 3, change);
        const std::optional<TempoFound> found = FindTempo(onsets, onsets.back().ms + 500);
        ASSERT_TRUE(found.has_value()) << c.before;
        ASSERT_EQ(found->segments.size(), 2U) << c.before;
        EXPECT_NEAR(found->segments[0].bpm, c.before, 0.05);
        EXPECT_NEAR(found->segments[1].bpm, c.after, 0.05);
        EXPECT_NEAR(found->segments[1].beatMs, change, 3.0) << c.before << " to " << c.after;
        EXPECT_LT(OffGrid(found->segments[0], 600), 3.0);
    }
}

TEST(TempoFinder, BreakThatMovesTheBeatGivesASecondSegmentAtTheSameTempo) {
    // 125 BPM, then a pause of about 1.3 beats, then 125 BPM again: the beat
    // after the pause is off the grid before it, so one grid is right on neither side.
    double change = 0;
    std::vector<Onset> onsets = ChangingOnsets(600, 125, 48, 125, 48, 0.15F, 2, 5, change);
    constexpr double kPauseMs = 620;
    for (Onset& onset : onsets) {
        onset.ms += onset.ms > change - 100 ? kPauseMs : 0.0;
    }
    const std::optional<TempoFound> found = FindTempo(onsets, onsets.back().ms + 500);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->segments.size(), 2U);
    EXPECT_NEAR(found->segments[0].bpm, 125, 0.05);
    EXPECT_NEAR(found->segments[1].bpm, 125, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 600), 3.0);
    EXPECT_NEAR(found->segments[1].beatMs, change + kPauseMs, 3.0);

    const auto without =
        FindTempo(onsets, onsets.back().ms + 500, TempoSettings().without(TempoRule::MovedBeat));
    EXPECT_TRUE(!without || without->segments.size() == 1U);
}

TEST(TempoFinder, NoSteadyBeatGivesNothing) {
    // Silence, a few hits, and hits at random times (as speech or free time would give).
    EXPECT_FALSE(Find(std::vector<float>(static_cast<std::size_t>(10 * kRate), 0.0F)));
    EXPECT_FALSE(FindTempo({}, 10000));
    EXPECT_FALSE(FindTempo({{100, 1}, {600, 1}, {1100, 1}}, 10000));

    std::mt19937 random(5);
    std::exponential_distribution<double> gap(4.0 / 1000); // four a second
    std::uniform_real_distribution<float> level(0.1F, 1.0F);
    for (int trial = 0; trial < 10; ++trial) {
        std::vector<Onset> onsets;
        for (double ms = gap(random); ms < 30000; ms += gap(random)) {
            onsets.push_back({ms, level(random)});
        }
        EXPECT_FALSE(FindTempo(onsets, 30000)) << "trial " << trial;
    }
}

TEST(TempoFinder, BeatHeardThroughLoudNoise) {
    // Hits on the beat under steady white noise a few dB below them, as in a noisy recording
    // (the high-frequency content that finds onsets in clean music hears only a few of them):
    // the beat is still found.
    constexpr double kBpm = 140;
    constexpr double kSeconds = 20;
    std::vector<float> track(static_cast<std::size_t>(kSeconds * kRate), 0.0F);
    std::vector<double> beats;
    fakes::AddBeats(track, kRate, kBpm, 277, kSeconds * 1000, fakes::NoiseHit(kRate, 60), &beats);
    fakes::AddNoise(track, 0.25F);

    const std::optional<TempoFound> found = Find(track);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, kBpm, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], beats[beats.size() / 2]), 2.0);
}

TEST(TempoFinder, OnsetsOnBeatsWithHumanSpread) {
    // Onsets as a drummer plays them: 3 ms of spread about each beat, strong beats and soft
    // off-beats, and a few stray ones.
    std::mt19937 random(9);
    std::normal_distribution<double> spread(0, 3);
    std::uniform_real_distribution<double> anywhere(0, 60000);
    std::vector<Onset> onsets;
    const double period = 60000.0 / 96.5;
    for (int k = 0; 800 + k * period < 60000; ++k) {
        onsets.push_back({800 + k * period + spread(random), 0.9F});
        onsets.push_back({800 + (k + 0.5) * period + spread(random), 0.3F});
    }
    for (int i = 0; i < 20; ++i) {
        onsets.push_back({anywhere(random), 0.5F});
    }
    std::sort(onsets.begin(), onsets.end(),
              [](const Onset& a, const Onset& b) { return a.ms < b.ms; });
    const std::optional<TempoFound> found = FindTempo(onsets, 60000);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->segments.size(), 1U);
    EXPECT_NEAR(found->segments[0].bpm, 96.5, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 800), 2.0);
}

TEST(TempoFinder, SparseHitsOncePerBarAreASteadyBeat) {
    // A rendered track with one hit a bar (as a pad or a kick on the one would give) and a soft
    // one on the third beat of every other bar: most beats are empty, but every hit is on one.
    constexpr double kBpm = 72;
    constexpr double kFirstMs = 900.4;
    const double period = 60000.0 / kBpm;
    const std::vector<float> hit = fakes::NoiseHit(kRate, 60);
    std::vector<float> track(static_cast<std::size_t>(40 * kRate), 0.0F);
    std::vector<double> hits;
    for (int bar = 0; kFirstMs + (bar * 4 + 3) * period < 40000; ++bar) {
        const double ms = kFirstMs + bar * 4 * period;
        fakes::PlaceHit(track, hit, fakes::SampleAt(ms, kRate), 0.8F);
        hits.push_back(static_cast<double>(fakes::SampleAt(ms, kRate)) * 1000.0 / kRate);
        if (bar % 2 == 1) {
            fakes::PlaceHit(track, hit, fakes::SampleAt(ms + 2 * period, kRate), 0.4F);
        }
    }
    fakes::AddNoise(track, 0.003F);

    const std::optional<TempoFound> found = Find(track);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments.front().bpm, kBpm, 0.05);
    for (const double ms : hits) {
        ASSERT_LT(OffGrid(found->segments.front(), ms), 2.0) << "hit at " << ms << " ms";
    }
}

// Swung eighths at 126 BPM: an onset of strength `beat` on each beat and one of `swung` two
// thirds of the way to the next, over `seconds` from 700 ms, with 1.5 ms of spread.
std::vector<Onset> SwungOnsets(double seconds, float beat, float swung) {
    std::mt19937 random(11);
    std::normal_distribution<double> spread(0, 1.5);
    std::vector<Onset> onsets;
    const double period = 60000.0 / 126;
    for (int k = 0; 700 + (k + 1) * period < seconds * 1000; ++k) {
        onsets.push_back({700 + k * period + spread(random), beat});
        onsets.push_back({700 + (k + 2.0 / 3) * period + spread(random), swung});
    }
    return onsets;
}

// Straight soft eighths at 126 BPM for 20 s, then swung ones on the same beat.
std::vector<Onset> StraightThenSwung() {
    std::vector<Onset> onsets;
    const double period = 60000.0 / 126;
    for (int k = 0; 700 + (k + 1) * period < 20000; ++k) {
        onsets.push_back({700 + k * period, 0.9F});
        onsets.push_back({700 + (k + 0.5) * period, 0.3F});
    }
    const double from = onsets[onsets.size() - 2].ms + period;
    for (Onset onset : SwungOnsets(20, 0.5F, 0.9F)) {
        onset.ms += from - 700;
        onsets.push_back(onset);
    }
    return onsets;
}

TEST(TempoFinder, SwingStartingHalfWayIsNoTempoChange) {
    const std::vector<Onset> onsets = StraightThenSwung();
    const std::optional<TempoFound> found = FindTempo(onsets, onsets.back().ms + 500);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->segments.size(), 1U);
    EXPECT_NEAR(found->segments[0].bpm, 126, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 700), 2.0);
}

// The rules are listed in the order they apply, each under its own name, and switching one off
// changes what the finder gives where that rule decides: without the swung-beat rule the
// swung half's grid lands on its louder off-beat.
TEST(TempoFinder, EachRuleCanBeSwitchedOff) {
    std::set<std::string> names;
    for (std::size_t k = 0; k < TempoRules().size(); ++k) {
        EXPECT_EQ(static_cast<std::size_t>(TempoRules()[k].rule), k);
        EXPECT_TRUE(names.insert(TempoRules()[k].name).second) << TempoRules()[k].name;
    }
    const std::vector<Onset> onsets = StraightThenSwung();
    const auto withRule = FindTempo(onsets, onsets.back().ms + 500);
    const auto without =
        FindTempo(onsets, onsets.back().ms + 500, TempoSettings().without(TempoRule::SwungBeat));
    ASSERT_TRUE(withRule.has_value());
    ASSERT_TRUE(without.has_value());
    EXPECT_NE(without->segments, withRule->segments);
}

TEST(TempoFinder, GridOnTheLoudAttacksNotOnSoundsThatStartLate) {
    // Loud notes on the beats and, on most beats, a soft sound whose attack is heard 10 to 20 ms
    // later (strings or a pad): the grid is on the loud notes.
    std::mt19937 random(4);
    std::uniform_real_distribution<double> late(10, 20);
    std::vector<Onset> onsets;
    const double period = 60000.0 / 90;
    for (int k = 0; 400 + k * period < 30000; ++k) {
        onsets.push_back({400 + k * period, 0.9F});
        if (k % 4 != 0) {
            onsets.push_back({400 + k * period + late(random), 0.35F});
        }
        onsets.push_back({400 + (k + 0.5) * period, 0.3F});
    }
    std::sort(onsets.begin(), onsets.end(),
              [](const Onset& a, const Onset& b) { return a.ms < b.ms; });
    const std::optional<TempoFound> found = FindTempo(onsets, 30000);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, 90, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 400), 2.0);
}

TEST(TempoFinder, GridOnTheBeatNotPulledByCloseLateSounds) {
    // A loud hit on every beat and, on every beat, a sound nearly as loud whose attack is heard 5
    // to 9 ms later (a swung ride, a bass that drags): too close to the beat to be told apart by
    // the window, they would pull a mean of the offsets late. The grid is on the loud attacks.
    std::mt19937 random(5);
    std::uniform_real_distribution<double> late(5, 9);
    std::vector<Onset> onsets;
    const double period = 60000.0 / 96;
    for (int k = 0; 300 + k * period < 30000; ++k) {
        onsets.push_back({300 + k * period, 0.9F});
        onsets.push_back({300 + k * period + late(random), 0.7F});
        onsets.push_back({300 + (k + 2.0 / 3) * period, 0.4F});
    }
    const std::optional<TempoFound> found = FindTempo(onsets, 30000);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, 96, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 300), 2.0);
}

TEST(TempoFinder, BusyPatternAtItsBeatNotTwice) {
    // A funk bar as onsets come out of it: kick and snare on every beat and on the "a" of 1 and
    // the "and" of 2, and one hat on the "and" of 4. Read at twice the tempo, a quarter of the
    // lines are empty; the beat is the bar's quarter notes, where every line sounds.
    constexpr double kBpm = 92.25;
    const double period = 60000.0 / kBpm;
    std::vector<Onset> onsets;
    for (int bar = 0; 500 + (bar + 1) * 4 * period < 34000; ++bar) {
        const double start = 500 + bar * 4 * period;
        for (const int sixteenth : {0, 3, 4, 6, 8, 12}) {
            onsets.push_back({start + sixteenth * period / 4, 0.9F});
        }
        onsets.push_back({start + 14 * period / 4, 0.5F});
    }
    const std::optional<TempoFound> found = FindTempo(onsets, 34000);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, kBpm, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 500), 2.0);
}

TEST(TempoFinder, EvenEighthsOnTheBeatTheBassPlays) {
    // Eighths all about as loud, the off-beats a little louder (a shuffle's hats, a run of equal
    // notes), and the bass and kick only on the beats: the grid is on the beats.
    constexpr double kBpm = 180;
    const double period = 60000.0 / kBpm;
    std::vector<Onset> onsets;
    for (int k = 0; 450 + (k + 1) * period < 30000; ++k) {
        onsets.push_back({450 + k * period, 0.8F, 0.7F});
        onsets.push_back({450 + (k + 0.5) * period, 0.9F, 0.05F});
    }
    const std::optional<TempoFound> found = FindTempo(onsets, 30000);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, kBpm, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 450), 2.0);
}

TEST(TempoFinder, SlowChordsLateByTheirOwnAmountsLeaveTheGridOnTheAttacks) {
    // A chord a bar at 72 BPM: two chords of the four-bar round are heard on the beat, one 17
    // and one 26 ms late (a pad swelling), always the same chord in the same bar. A fit through
    // them all tilts the tempo; the grid stays on the chords heard on the beat.
    constexpr double kBpm = 72;
    const double bar = 4 * 60000.0 / kBpm;
    const double lateness[] = {17, 0, 0, 26};
    std::vector<Onset> onsets;
    for (int k = 0; 950 + k * bar < 40000; ++k) {
        onsets.push_back({950 + k * bar + lateness[k % 4], 0.5F, 0.2F});
    }
    const std::optional<TempoFound> found = FindTempo(onsets, 40000);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, kBpm, 0.05);
    for (int k = 1; 950 + k * bar < 40000; k += 4) {
        ASSERT_LT(OffGrid(found->segments[0], 950 + k * bar), 2.0) << "bar " << k;
        ASSERT_LT(OffGrid(found->segments[0], 950 + (k + 1) * bar), 2.0) << "bar " << k + 1;
    }
}

TEST(TempoFinder, BeatWhereTheStrongOnsetsAreNotOnTheEighths) {
    // Strong beats and eighths between them well under half as loud (hats and a bass on the
    // "and"s), with 2 ms of spread: read at twice the tempo every line sounds and explains more
    // of the music, but every other line is weak. The beat is where the strong onsets are.
    struct Case {
        double bpm;
        float between;
    } cases[] = {{80, 0.35F}, {92.25, 0.38F}, {78.5, 0.4F}};
    for (const Case& c : cases) {
        std::mt19937 random(8);
        std::normal_distribution<double> spread(0, 2);
        const double period = 60000.0 / c.bpm;
        std::vector<Onset> onsets;
        for (int k = 0; 600 + (k + 1) * period < 30000; ++k) {
            onsets.push_back({600 + k * period + spread(random), 0.9F, 0.6F});
            onsets.push_back({600 + (k + 0.5) * period + spread(random), c.between, 0.2F});
        }
        const std::optional<TempoFound> found = FindTempo(onsets, 30000);
        ASSERT_TRUE(found.has_value()) << c.bpm;
        EXPECT_NEAR(found->segments[0].bpm, c.bpm, 0.05);
        EXPECT_LT(OffGrid(found->segments[0], 600), 3.0) << c.bpm;
    }
}

TEST(TempoFinder, OnlyTheBarHeardIsReadAsFourBeats) {
    // A pad chord once a bar and nothing between (each chord found once on its bar and once
    // 80 ms before it, where the last one is let go): three or four beats to the bar fit alike,
    // and four is the common meter. A waltz whose second and third beats sound stays in three.
    constexpr double kBpm = 88.88;
    const double bar = 4 * 60000.0 / kBpm;
    std::vector<Onset> onsets;
    for (int k = 0; 120 + k * bar < 36000; ++k) {
        if (k > 0) {
            onsets.push_back({120 + k * bar - 80, 0.3F, 0.1F});
        }
        onsets.push_back({120 + k * bar, 0.5F, 0.3F});
    }
    const std::optional<TempoFound> found = FindTempo(onsets, 36000);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(found->segments[0].bpm, kBpm, 0.05);
    EXPECT_LT(OffGrid(found->segments[0], 120 + bar), 2.0);

    constexpr double kWaltz = 84;
    const double beat = 60000.0 / kWaltz;
    std::vector<Onset> waltz;
    for (int k = 0; 800 + k * beat < 30000; ++k) {
        waltz.push_back({800 + k * beat, k % 3 == 0 ? 0.9F : 0.4F, k % 3 == 0 ? 0.8F : 0.1F});
    }
    const std::optional<TempoFound> three = FindTempo(waltz, 30000);
    ASSERT_TRUE(three.has_value());
    EXPECT_NEAR(three->segments[0].bpm, kWaltz, 0.05);
}

TEST(TempoFinder, ChangeBetweenFarTempiAtTheChange) {
    // A dance pattern (a kick on every beat, hats and bass off the beat) at 96 BPM, then at 128
    // from where its next beat would have been. The two grids share a beat every three beats of
    // 96 around the change; the change is put at the one where it is, not one before.
    for (const float offBeat : {0.3F, 0.45F}) {
        double change = 0;
        const std::vector<Onset> onsets =
            ChangingOnsets(612.5, 96, 32, 128, 40, offBeat, 1, 6, change);
        const std::optional<TempoFound> found = FindTempo(onsets, onsets.back().ms + 500);
        ASSERT_TRUE(found.has_value()) << offBeat;
        ASSERT_EQ(found->segments.size(), 2U) << offBeat;
        EXPECT_NEAR(found->segments[0].bpm, 96, 0.05) << offBeat;
        EXPECT_NEAR(found->segments[1].bpm, 128, 0.05) << offBeat;
        EXPECT_NEAR(found->segments[1].beatMs, change, 3.0) << offBeat;
    }
}

TEST(TempoFinder, SwungEighthsAsLoudAsTheBeatOnTheBeat) {
    // Swung eighths as loud as the beats: the onsets' mean phase lies a sixth of a beat off the
    // beat, too far for the fit to come back from. The grid is on the beats.
    for (const float level : {0.5F, 0.8F}) {
        const std::optional<TempoFound> found = FindTempo(SwungOnsets(30, level, level), 30000);
        ASSERT_TRUE(found.has_value()) << level;
        EXPECT_NEAR(found->segments[0].bpm, 126, 0.05) << level;
        EXPECT_LT(OffGrid(found->segments[0], 700), 2.0) << level;
    }
}

} // namespace
