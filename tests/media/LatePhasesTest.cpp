#include "media/LatePhases.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvalo {
namespace {

using std::chrono::milliseconds;

// Reports every 20 ms at 48 kHz, each `off` frames from the sink's true line (960 frames per
// report); the position is read 10 ms after the last one.
TEST(LatePhases, LateReportsArePassedOverAndARealFallBackIsFollowedAfterTheSpan) {
    struct Case {
        const char* what;
        std::vector<double> off;
        double expectedOff;
    };
    const std::vector<Case> cases = {
        {"reports on the line", {0, 0, 0, 0}, 0},
        {"one report 8 ms late", {0, 0, 0, -384}, 0},
        {"two late reports in a row, then back", {0, -384, -200, 0}, 0},
        {"a fall back of one quantum, younger than the span", {0, 0, -512, -512}, 0},
        {"a fall back of one quantum that every report of the span says",
         {0, 0, -512, -512, -512, -512},
         -512},
        {"a step forward is taken at once", {0, 0, 0, 256}, 256},
        {"scatter: the highest of the span", {-10, 12, -5, 3}, 12},
        {"one report alone", {-100}, -100},
    };
    for (const Case& c : cases) {
        LatePhases phases(48000, milliseconds(60));
        milliseconds at{1000};
        for (const double off : c.off) {
            phases.add(at, 48 * static_cast<double>(at.count()) + off);
            at += milliseconds(20);
        }
        const milliseconds now = at - milliseconds(10);
        EXPECT_NEAR(phases.framesAt(now), 48 * static_cast<double>(now.count()) + c.expectedOff,
                    1e-6)
            << c.what;
    }
}

TEST(LatePhases, ClearedItHasNoReportAndStartsAfresh) {
    LatePhases phases(48000, milliseconds(60));
    EXPECT_TRUE(phases.empty());
    EXPECT_EQ(phases.framesAt(milliseconds(5)), 0);
    phases.add(milliseconds(0), 1000);
    EXPECT_FALSE(phases.empty());
    phases.clear();
    EXPECT_TRUE(phases.empty());
    // A report far below the forgotten one is the whole truth after a clear.
    phases.add(milliseconds(100), 0);
    EXPECT_NEAR(phases.framesAt(milliseconds(110)), 480, 1e-6);
}

} // namespace
} // namespace zuvalo
