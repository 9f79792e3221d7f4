#include "tempo/BeatLineFit.h"

#include <gtest/gtest.h>

namespace zuvalo::tempo {
namespace {

TEST(BeatLineFit, LineThroughWeightedPoints) {
    // Exact beats of 120 BPM far from zero (a long song's late beats at its ms).
    BeatLineFit exact;
    for (int k = 100000; k < 100040; ++k) {
        exact.add(k, 1000.25 + 500.0 * k);
    }
    ASSERT_TRUE(exact.line().has_value());
    EXPECT_NEAR(exact.line()->periodMs, 500.0, 1e-9);
    EXPECT_NEAR(exact.line()->beat0Ms, 1000.25, 1e-6);
    EXPECT_EQ(exact.count(), 40U);
    EXPECT_EQ(exact.beatSpan(), 39.0);

    // Two points 10 ms late: weighted lightly they move the line far less.
    const auto withLate = [](double weight) {
        BeatLineFit fit;
        for (int k = 0; k < 20; ++k) {
            fit.add(k, 500.0 * k + (k >= 18 ? 10.0 : 0.0), k >= 18 ? weight : 1.0);
        }
        return fit.line()->periodMs - 500.0;
    };
    EXPECT_GT(withLate(1.0), 0.2);
    EXPECT_GT(withLate(0.1), 0.0);
    EXPECT_LT(withLate(0.1), withLate(1.0) / 2);
}

TEST(BeatLineFit, NoLineWithoutTwoBeatsOrAForwardPeriod) {
    BeatLineFit none;
    EXPECT_FALSE(none.line().has_value());
    BeatLineFit one;
    one.add(3, 1500);
    EXPECT_FALSE(one.line().has_value());
    BeatLineFit sameBeat;
    sameBeat.add(3, 1500);
    sameBeat.add(3, 1510);
    EXPECT_FALSE(sameBeat.line().has_value());
    BeatLineFit backwards;
    backwards.add(0, 1000);
    backwards.add(1, 500);
    EXPECT_FALSE(backwards.line().has_value());
    BeatLineFit weightless;
    weightless.add(0, 0, 0.0);
    weightless.add(1, 500, 0.0);
    EXPECT_FALSE(weightless.line().has_value());
}

} // namespace
} // namespace zuvalo::tempo
