// Onsets on rendered hits placed at known samples: each found, none made up, and each placed
// within a fraction of a ms of where its hit starts, through noise and a reverb tail.
#include "analysis/Onsets.h"
#include "fakes/RenderedHits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace zuvalo;
using namespace zuvalo::analysis;

namespace {

// A kick at `rate`: a 60 Hz thump dying away over 80 ms (a time constant), 200 ms long.
std::vector<float> Thump(int rate) {
    std::vector<float> kick(static_cast<std::size_t>(rate / 5));
    for (std::size_t i = 0; i < kick.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        kick[i] = static_cast<float>(std::exp(-t / 0.08) * std::sin(2 * M_PI * 60 * t));
    }
    return kick;
}

// Each of `notesMs` has an onset within `toleranceMs` of it.
void ExpectEachFound(const std::vector<Onset>& onsets, const std::vector<double>& notesMs,
                     double toleranceMs) {
    for (const double ms : notesMs) {
        const std::optional<Onset> found = NearestOnset(onsets, ms, 25);
        ASSERT_TRUE(found.has_value()) << "note at " << ms;
        EXPECT_NEAR(found->ms, ms, toleranceMs) << "note at " << ms;
    }
}

struct HitsCase {
    const char* name;
    int rate;
    float noise;  // peak level of white noise over the whole track
    float reverb; // wet level of the room's tail (0: none)
    double decayMs;
};

class RefinedHits : public testing::TestWithParam<HitsCase> {};

TEST_P(RefinedHits, EachHitFoundOnItsSample) {
    const HitsCase& c = GetParam();
    const std::vector<float> hit = fakes::NoiseHit(c.rate, c.decayMs);
    std::vector<float> track(static_cast<std::size_t>(c.rate * 8), 0.0F);
    // Uneven gaps (120 to 520 ms) and levels, starting at odd samples.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> gap(120, 520);
    std::uniform_real_distribution<float> level(0.2F, 0.9F);
    std::vector<std::int64_t> hits;
    for (double ms = 300.37; ms < 7600; ms += gap(random)) {
        hits.push_back(fakes::SampleAt(ms, c.rate));
        fakes::PlaceHit(track, hit, hits.back(), level(random));
    }
    if (c.reverb > 0) {
        fakes::AddReverb(track, c.rate, c.reverb);
    }
    fakes::AddNoise(track, c.noise);

    std::vector<Onset> onsets = FindOnsets({track, c.rate});
    // The noise itself starts at the first sample, which is an onset too.
    if (c.noise > 0) {
        ASSERT_FALSE(onsets.empty());
        EXPECT_LT(onsets.front().ms, 1.0);
        onsets.erase(onsets.begin());
    }
    ASSERT_EQ(onsets.size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const double hitMs = static_cast<double>(hits[i]) * 1000.0 / c.rate;
        EXPECT_NEAR(onsets[i].ms, hitMs, 0.25) << "hit " << i;
        EXPECT_GT(onsets[i].strength, 0.0F);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Onsets, RefinedHits,
    testing::Values(HitsCase{"clean44k", 44100, 0.0F, 0.0F, 30},
                    HitsCase{"noise44k", 44100, 0.01F, 0.0F, 30},
                    HitsCase{"noiseAndReverb44k", 44100, 0.01F, 0.3F, 30},
                    HitsCase{"noiseAndReverb48kShortHits", 48000, 0.01F, 0.3F, 8},
                    HitsCase{"longHits22k", 22050, 0.005F, 0.2F, 50}),
    [](const testing::TestParamInfo<HitsCase>& row) { return std::string(row.param.name); });

TEST(Onsets, SoundSwellingInBurstsPlacedOnItsFirst) {
    // A ride-like sound: a burst at the note, a dip, then a louder burst 12 ms later. Its attack
    // is the first burst, not the loudest.
    constexpr int kRate = 44100;
    const std::vector<float> burst = fakes::NoiseHit(kRate, 3);
    std::vector<float> track(static_cast<std::size_t>(4 * kRate), 0.0F);
    std::vector<double> notes;
    for (double ms = 300.3; ms < 3700; ms += 450) {
        fakes::PlaceHit(track, burst, fakes::SampleAt(ms, kRate), 0.4F);
        fakes::PlaceHit(track, burst, fakes::SampleAt(ms + 12, kRate), 0.5F);
        notes.push_back(static_cast<double>(fakes::SampleAt(ms, kRate)) * 1000.0 / kRate);
    }
    fakes::AddNoise(track, 0.002F);
    ExpectEachFound(FindOnsets({track, kRate}), notes, 0.5);
}

TEST(Onsets, LowBandOfAKickButNotOfAHat) {
    // A kick (a 60 Hz thump dying away) and a hat (white noise dying away) in turn: the kick's
    // attack lies nearly all below 150 Hz, the hat's hardly at all.
    constexpr int kRate = 44100;
    std::mt19937 random(3);
    std::uniform_real_distribution<float> noise(-1.0F, 1.0F);
    const std::vector<float> kick = Thump(kRate);
    std::vector<float> hat(kick.size());
    for (std::size_t i = 0; i < hat.size(); ++i) {
        hat[i] =
            static_cast<float>(std::exp(-static_cast<double>(i) / kRate / 0.03)) * noise(random);
    }
    std::vector<float> track(static_cast<std::size_t>(4 * kRate), 0.0F);
    for (int k = 0; k < 6; ++k) {
        fakes::PlaceHit(track, k % 2 == 0 ? kick : hat, fakes::SampleAt(300 + k * 500.0, kRate),
                        0.5F);
    }
    const std::vector<Onset> onsets = FindOnsets({track, kRate});
    ASSERT_EQ(onsets.size(), 6U);
    for (std::size_t k = 0; k < onsets.size(); ++k) {
        const float share = onsets[k].low / onsets[k].strength;
        if (k % 2 == 0) {
            EXPECT_GT(share, 0.7F) << "kick " << k;
        } else {
            EXPECT_LT(share, 0.15F) << "hat " << k;
        }
    }
}

TEST(Onsets, KicksUnderLoudNoiseFoundInTheLowBand) {
    // A kick (a 60 Hz thump) every 500 ms under white noise as loud as the kicks: above 150 Hz
    // the noise hides them, below it they stand out. Each is found, within a quarter of the
    // thump's period.
    constexpr int kRate = 44100;
    const std::vector<float> kick = Thump(kRate);
    std::vector<float> track(static_cast<std::size_t>(12 * kRate), 0.0F);
    std::vector<double> kicks;
    for (double ms = 400.5; ms < 11500; ms += 500) {
        fakes::PlaceHit(track, kick, fakes::SampleAt(ms, kRate), 0.4F);
        kicks.push_back(ms);
    }
    fakes::AddNoise(track, 0.4F);
    ExpectEachFound(FindOnsets({track, kRate}), kicks, 4.0);
}

TEST(Onsets, LongSongSearchedInPartsLosesNone) {
    // A song long enough to be searched in parts side by side, with a hit every 97 ms and two
    // more 40 and 10 ms before the middle, where two parts meet: aubio reports an onset a few
    // hops after it, so the first part must look on past its end.
    constexpr int kRate = 22050;
    const std::vector<float> hit = fakes::NoiseHit(kRate, 8);
    std::vector<float> track(static_cast<std::size_t>(62 * kRate), 0.0F);
    std::vector<double> times;
    for (double ms = 100; ms < 61900; ms += 97) {
        times.push_back(ms);
    }
    const double middle = 31000;
    times.erase(std::remove_if(times.begin(), times.end(),
                               [&](double ms) { return std::abs(ms - middle) < 100; }),
                times.end());
    times.push_back(middle - 40);
    times.push_back(middle - 10);
    std::sort(times.begin(), times.end());
    std::vector<double> hits;
    for (const double ms : times) {
        const std::int64_t at = fakes::SampleAt(ms, kRate);
        fakes::PlaceHit(track, hit, at, 0.5F);
        hits.push_back(static_cast<double>(at) * 1000.0 / kRate);
    }
    OnsetSettings twoParts;
    twoParts.threads = 2;
    const std::vector<Onset> onsets = FindOnsets({track, kRate}, twoParts);
    ASSERT_EQ(onsets.size(), hits.size());
    for (std::size_t i = 0; i < hits.size(); ++i) {
        ASSERT_NEAR(onsets[i].ms, hits[i], 0.25) << "hit " << i;
    }
}

TEST(Onsets, RollsAndShortClicksEachFound) {
    // A roll of even hits 40 ms apart (32nd notes at 187 BPM), and clicks that die away in 3 ms
    // with silence between them.
    struct Case {
        double decayMs;
        double gapMs;
    } cases[] = {{8, 40}, {5, 40}, {3, 100}, {3, 40}};
    for (const Case& c : cases) {
        const std::vector<float> hit = fakes::NoiseHit(44100, c.decayMs);
        std::vector<float> track(44100 * 3, 0.0F);
        std::vector<double> hits;
        for (double ms = 100; ms < 2900; ms += c.gapMs) {
            const std::int64_t at = fakes::SampleAt(ms, 44100);
            fakes::PlaceHit(track, hit, at, 0.4F);
            hits.push_back(static_cast<double>(at) / 44.1);
        }
        const std::vector<Onset> onsets = FindOnsets({track, 44100});
        ASSERT_EQ(onsets.size(), hits.size()) << c.decayMs << " ms clicks " << c.gapMs << " apart";
        for (std::size_t i = 0; i < hits.size(); ++i) {
            ASSERT_NEAR(onsets[i].ms, hits[i], 0.25) << c.decayMs << " ms clicks, hit " << i;
        }
    }
}

TEST(Onsets, SilenceAndNoiseAloneHaveNone) {
    std::vector<float> silence(44100 * 3, 0.0F);
    EXPECT_TRUE(FindOnsets({silence, 44100}).empty());
    std::vector<float> noise(44100 * 3, 0.0F);
    fakes::AddNoise(noise, 0.01F);
    // Steady noise from the first sample on: only the one onset where it starts.
    const std::vector<Onset> onsets = FindOnsets({noise, 44100});
    ASSERT_EQ(onsets.size(), 1U);
    EXPECT_LT(onsets.front().ms, 1.0);
    EXPECT_TRUE(FindOnsets({{}, 44100}).empty());
    EXPECT_TRUE(FindOnsets({{0.5F, -0.5F}, 0}).empty());
}

TEST(Onsets, RefinementStaysNearWhereItWasAskedOnSilence) {
    const std::vector<float> silence(44100, 0.0F);
    EXPECT_DOUBLE_EQ(RefineOnsetFrame(silence, 44100, 22050.0), 22050.0);
    EXPECT_DOUBLE_EQ(RefineOnsetFrame(silence, 44100, 3.0), 3.0);
}

TEST(Onsets, NearestWithinAWindow) {
    const std::vector<Onset> onsets{{100, 1}, {140, 0.5F}, {200, 1}};
    struct Case {
        double ms;
        double within;
        std::optional<double> found;
    } cases[] = {
        {100, 30, 100},         {119.9, 30, 100}, {120, 30, 100}, // equally near: the earlier
        {120.1, 30, 140},       {170, 30, 140},   {230, 30, 200},   {230.5, 30, std::nullopt},
        {69, 30, std::nullopt}, {0, 1e9, 100},    {1000, 1e9, 200},
    };
    for (const Case& c : cases) {
        const std::optional<Onset> found = NearestOnset(onsets, c.ms, c.within);
        EXPECT_EQ(found.has_value(), c.found.has_value()) << c.ms;
        if (found && c.found) {
            EXPECT_DOUBLE_EQ(found->ms, *c.found) << c.ms;
        }
    }
    EXPECT_FALSE(NearestOnset({}, 100, 30));
}

TEST(Onsets, CancelledSearchStopsEarly) {
    std::vector<float> track(44100 * 4, 0.0F);
    const std::vector<float> hit = fakes::NoiseHit(44100);
    for (int k = 0; k < 16; ++k) {
        fakes::PlaceHit(track, hit, 11025 * k + 100, 0.5F);
    }
    const std::atomic<bool> cancel{true};
    EXPECT_LT(FindOnsets({track, 44100}, {}, &cancel).size(), 16U);
}

} // namespace
