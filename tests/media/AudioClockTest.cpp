#include "media/AudioClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

namespace zuvalo {
namespace {

using std::chrono::nanoseconds;

constexpr double kRate = 48000;
constexpr double kPeriod = 256;

nanoseconds At(double seconds) {
    return nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

// A simulated sound card: it consumes frames at `deviceRate` and calls back each time a period has
// been consumed, late by `lateness(k)` seconds. Between callbacks the clock is read every `poll`.
struct SimulatedSoundCard {
    double deviceRate = kRate;
    std::function<double(int)> lateness = [](int) {
        return 0.0;
    };
    double latencyFrames = kPeriod;
    // Frames a report is off by (a sound server that is still starting up).
    std::function<double(int)> reportError = [](int) {
        return 0.0;
    };

    // The frames the listener has heard at `t` (the device started at 0).
    double truth(double t) const { return deviceRate * t - latencyFrames; }

    struct Sample {
        double t;
        double frames;
    };

    // Runs the device for `seconds`, reading the clock every `poll` seconds.
    std::vector<Sample> run(AudioClock& clock, double seconds, double poll = 0.001,
                            double stallFrom = -1, double stallFor = 0) const {
        std::vector<Sample> samples;
        double nextPoll = 0;
        for (int k = 0;; ++k) {
            double due = k * kPeriod / deviceRate + lateness(k);
            if (stallFrom >= 0 && due >= stallFrom) {
                due += stallFor;
            }
            while (nextPoll < due && nextPoll < seconds) {
                samples.push_back({nextPoll, clock.frames(At(nextPoll))});
                nextPoll += poll;
            }
            if (due >= seconds) {
                return samples;
            }
            // The callback reports the frames handed over before it, minus what is queued.
            clock.observe(At(due), k * kPeriod - latencyFrames + reportError(k));
        }
    }
};

// The least-squares line (slope, intercept) through the samples between `from` and `to`.
std::pair<double, double> LineThrough(const std::vector<SimulatedSoundCard::Sample>& samples,
                                      double from, double to) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& s : samples) {
        if (s.t >= from && s.t <= to) {
            n += 1;
            sx += s.t;
            sy += s.frames;
            sxx += s.t * s.t;
            sxy += s.t * s.frames;
        }
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {slope, (sy - slope * sx) / n};
}

struct TrackingCase {
    const char* name;
    double rateOffset;                   // device rate vs nominal
    std::function<double(int)> lateness; // callback lateness in seconds
    double maxLateness;
    AudioClock::Tuning tuning = {};
    std::function<double(int)> reportError = [](int) {
        return 0.0;
    };
    friend void PrintTo(const TrackingCase& c, std::ostream* os) { *os << c.name; }
};

class AudioClockTracking : public ::testing::TestWithParam<TrackingCase> {};

TEST_P(AudioClockTracking, FollowsTheDeviceSmoothlyAndNeverBackwards) {
    const TrackingCase& c = GetParam();
    SimulatedSoundCard device;
    device.deviceRate = kRate * (1 + c.rateOffset);
    device.lateness = c.lateness;
    device.reportError = c.reportError;
    AudioClock clock(kRate, c.tuning);
    clock.reset(0);
    const auto samples = device.run(clock, 5.0);

    const auto [slope, intercept] = LineThrough(samples, 1.0, 5.0);
    double worstError = 0;
    double worstResidual = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        ASSERT_GE(samples[i].frames, samples[i - 1].frames) << "went backwards at " << samples[i].t;
        ASSERT_GE(samples[i].frames, 0.0);
        if (samples[i].t >= 1.0) {
            worstError =
                std::max(worstError, std::abs(samples[i].frames - device.truth(samples[i].t)));
            worstResidual = std::max(
                worstResidual, std::abs(samples[i].frames - (intercept + slope * samples[i].t)));
        }
    }
    // Late reports can only make it lag, by no more than they are late.
    EXPECT_LT(worstError / kRate * 1e3, c.maxLateness * 1e3 + 0.1);
    // Smooth: within 50 us of a straight line.
    EXPECT_LT(worstResidual / kRate * 1e6, 50.0);
    // The slope is the device's, not the nominal rate's: within 0.01 %.
    EXPECT_NEAR(slope / device.deviceRate, 1.0, 1e-4);
}

double Jitter(int k, double amplitude) {
    // Deterministic pseudo-random lateness in [0, amplitude).
    const auto x = static_cast<std::uint32_t>(k) * 2654435761U;
    return amplitude * static_cast<double>(x >> 8U) / static_cast<double>(1U << 24U);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioClockTracking,
    ::testing::Values(
        TrackingCase{"Exact", 0.0, [](int) { return 0.0; }, 0.0},
        TrackingCase{"FastDeviceWithJitter", 0.001, [](int k) { return Jitter(k, 0.0005); },
                     0.0005},
        TrackingCase{"SlowDeviceWithJitter", -0.002, [](int k) { return Jitter(k, 0.002); }, 0.002},
        TrackingCase{"EveryFourthLate", 0.0005, [](int k) { return k % 4 == 0 ? 0.003 : 0.0; },
                     0.003},
        TrackingCase{"OneLateCallback", 0.0, [](int k) { return k == 300 ? 0.004 : 0.0; }, 0.004},
        // A sound server's clock: tiny scatter, now and then one report far off.
        TrackingCase{"ServerClockWithSpikes", 0.0008,
                     [](int k) { return Jitter(k, 0.0001) + (k % 250 == 7 ? 0.004 : 0.0); }, 0.0001,
                     AudioClock::tuningForJitter(0.0001)},
        // A sound server that takes its first block at once: the first reports lag 10 ms
        // behind the pace it keeps from then on.
        TrackingCase{"ServerStartingWithAJump", 0.0002, [](int k) { return Jitter(k, 0.0001); },
                     0.0001, AudioClock::tuningForJitter(0.0001),
                     [](int k) {
                         return k < 2 ? -0.010 * kRate : 0.0;
                     }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AudioClock, StaysAtTheStartUntilTheDeviceHasPlayedWhatWasQueued) {
    AudioClock clock(kRate);
    clock.reset(1000);
    EXPECT_EQ(clock.frames(At(0.0)), 1000);
    clock.observe(At(0.0), 1000 - kPeriod);
    EXPECT_EQ(clock.frames(At(0.002)), 1000);
    // Once the queued period has played, the position moves at the device rate.
    EXPECT_NEAR(clock.frames(At(0.010)), 1000 + kRate * 0.010 - kPeriod, 1.0);
}

TEST(AudioClock, HoldKeepsThePositionAndResetSetsIt) {
    AudioClock clock(kRate);
    SimulatedSoundCard device;
    device.run(clock, 1.0);
    const double held = clock.frames(At(1.0));
    clock.hold(At(1.0));
    EXPECT_EQ(clock.frames(At(3.0)), held);
    clock.reset(200);
    EXPECT_EQ(clock.frames(At(4.0)), 200);
}

TEST(AudioClock, DoesNotRunAheadOfAStalledDeviceNorJumpBackAfterIt) {
    AudioClock clock(kRate);
    SimulatedSoundCard device;
    // The device consumes nothing for 200 ms starting at 1 s.
    const auto samples = device.run(clock, 3.0, 0.001, 1.0, 0.2);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        ASSERT_GE(samples[i].frames, samples[i - 1].frames);
    }
    // During the stall the position stops shortly after the last report.
    const auto during =
        std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.t >= 1.15; });
    ASSERT_NE(during, samples.end());
    EXPECT_LT(during->frames,
              device.truth(1.0) + (AudioClock::Tuning{}.maxExtrapolationSeconds + 0.01) * kRate);
    // A good second after the stall it is locked again to what is heard.
    const auto after =
        std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.t >= 2.9; });
    ASSERT_NE(after, samples.end());
    EXPECT_NEAR(after->frames, device.truth(2.9) - 0.2 * kRate, 0.003 * kRate);
}

// Looking back from now to an earlier instant (a key that went down before it was handled):
// what the position was, or would have been had it been read, at that instant.
TEST(AudioClock, ReadsThePositionAtAnEarlierInstant) {
    AudioClock clock(kRate);
    clock.reset(0);
    SimulatedSoundCard device;
    device.deviceRate = kRate * 1.002; // the device's own rate, not the nominal one
    const auto samples = device.run(clock, 2.0, 0.001);
    const auto readAt = [&](double t) {
        const auto sample = std::min_element(samples.begin(), samples.end(), [&](auto a, auto b) {
            return std::abs(a.t - t) < std::abs(b.t - t);
        });
        return sample->frames;
    };
    const double now = clock.frames(At(2.0));
    for (const double t : {1.999, 1.980, 1.700, 1.000}) {
        EXPECT_NEAR(clock.framesAt(At(t), At(2.0)), readAt(t), 0.0001 * kRate) << t;
    }
    // Never past now, never before the start of the play.
    EXPECT_EQ(clock.framesAt(At(2.5), At(2.0)), now);
    EXPECT_EQ(clock.framesAt(At(-5.0), At(2.0)), 0);
    // Held: before the hold the music still ran; after it, the held position.
    clock.hold(At(2.0));
    EXPECT_NEAR(clock.framesAt(At(1.9), At(3.0)), readAt(1.9), 0.0001 * kRate);
    EXPECT_EQ(clock.framesAt(At(2.5), At(3.0)), now);
}

TEST(AudioClock, JumpsForwardWhenReportsShowItFarBehind) {
    AudioClock clock(kRate);
    clock.observe(At(0.0), 0);
    clock.observe(At(0.005), kPeriod);
    // The device reports 100 ms more than expected (reports were lost): catch up at once.
    clock.observe(At(0.010), 2 * kPeriod + 0.1 * kRate);
    EXPECT_NEAR(clock.frames(At(0.010)), 2 * kPeriod + 0.1 * kRate, 1.0);
}

// A device whose graph missed a cycle: from 2 s on it plays one quantum (512 frames) later.
// Reports come once a quantum. How long the position stays more than 1 ms ahead of what is
// heard after the fall, and how far it ever falls behind, for the loop of reports with strays
// left out and for the loop that waits to tell a stray from a move.
TEST(AudioClock, FollowsAFallBackAtOnceWhenTheReportsHoldNoStrays) {
    struct Case {
        bool straysLeftOut;
        double longestAheadMs;  // at most
        double shortestAheadMs; // at least
    };
    for (const Case c : {Case{true, 25, 0}, Case{false, 1000, 60}}) {
        AudioClock clock(kRate, AudioClock::tuningForJitter(0.0001, c.straysLeftOut));
        constexpr double kQuantum = 512;
        constexpr double kFallAt = 2.0;
        const auto heard = [&](double t) {
            return kRate * t - (t >= kFallAt ? kQuantum : 0.0);
        };
        double lastAhead = 0;
        double worstBehind = 0;
        double previous = 0;
        int report = 0;
        for (int ms = 0; ms < 3000; ++ms) {
            const double t = ms / 1000.0;
            while (report * kQuantum / kRate <= t) {
                const double at = report * kQuantum / kRate;
                clock.observe(At(at), heard(at));
                ++report;
            }
            const double frames = clock.frames(At(t));
            ASSERT_GE(frames, previous);
            previous = frames;
            if (t >= kFallAt && frames - heard(t) > 0.001 * kRate) {
                lastAhead = t;
            }
            if (t >= 0.5) {
                worstBehind = std::max(worstBehind, heard(t) - frames);
            }
        }
        const double aheadMs = (lastAhead - kFallAt) * 1000;
        EXPECT_LE(aheadMs, c.longestAheadMs) << "strays left out: " << c.straysLeftOut;
        EXPECT_GE(aheadMs, c.shortestAheadMs) << "strays left out: " << c.straysLeftOut;
        // Slowing down for the fall, it does not overshoot behind what is heard.
        EXPECT_LT(worstBehind / kRate * 1000, 1.0) << "strays left out: " << c.straysLeftOut;
    }
}

TEST(AudioClock, ForgetsTheLearntRateForANewDevice) {
    AudioClock clock(kRate);
    SimulatedSoundCard device;
    device.deviceRate = kRate * 1.01;
    device.run(clock, 3.0);
    EXPECT_NEAR(clock.rate(), kRate * 1.01, 1.0);
    clock.setNominalRate(44100);
    EXPECT_EQ(clock.rate(), 44100);
}

} // namespace
} // namespace zuvalo
