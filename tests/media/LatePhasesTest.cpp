#include "media/LatePhases.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvalo {
namespace {

using std::chrono::milliseconds;

// Reports every 20 ms at 48 kHz, each `off` frames from the sink's true line (960 frames per
// report), with the graph's quantum at 512 frames or not known yet (0); the position is read
// 10 ms after the last one.
TEST(LatePhases, LateReportsArePassedOverAndARealFallBackIsFollowed) {
    struct Case {
        const char* what;
        double quantum;
        std::vector<double> off;
        double expectedOff;
    };
    const std::vector<Case> cases = {
        {"reports on the line", 512, {0, 0, 0, 0}, 0},
        {"one report 8 ms late", 512, {0, 0, 0, -384}, 0},
        {"two late reports in a row, then back", 512, {0, -384, -200, 0}, 0},
        {"two late reports near a quantum but not on one", 512, {0, 0, -540, -480}, 0},
        {"a fall back of one quantum that one report says", 512, {0, 0, 0, -512}, 0},
        {"a fall back of one quantum that two reports say", 512, {0, 0, -514, -508}, -508},
        {"a fall back of two quanta, its first report late too",
         512,
         {0, 0, -1300, -1022, -1019},
         -1019},
        {"a late report after a fall taken does not bring back what came before",
         512,
         {0, 0, -512, -512, -900},
         -512},
        {"a fall back of no whole quanta, younger than the span", 512, {0, 0, -300, -300}, 0},
        {"a fall back of no whole quanta that every report of the span says",
         512,
         {0, 0, -300, -300, -300, -300},
         -300},
        {"a fall back while the quantum is not known waits for the span", 0, {0, 0, -512, -512}, 0},
        {"a step forward is taken at once", 512, {0, 0, 0, 256}, 256},
        {"scatter: the highest of the span", 512, {-10, 12, -5, 3}, 12},
        {"one report alone", 512, {-100}, -100},
    };
    for (const Case& c : cases) {
        LatePhases phases(48000, milliseconds(60));
        milliseconds at{1000};
        for (const double off : c.off) {
            phases.add(at, 48 * static_cast<double>(at.count()) + off, c.quantum);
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
    phases.add(milliseconds(0), 1000, 512);
    EXPECT_FALSE(phases.empty());
    phases.clear();
    EXPECT_TRUE(phases.empty());
    // A report far below the forgotten one is the whole truth after a clear.
    phases.add(milliseconds(100), 0, 512);
    EXPECT_NEAR(phases.framesAt(milliseconds(110)), 480, 1e-6);
}

} // namespace
} // namespace zuvalo
