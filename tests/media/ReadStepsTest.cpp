/*
 * Feeds runs of read positions to a fresh ReadSteps and checks the step it works out from the
 * moves between them.
 */
#include "media/ReadSteps.h"

#include <gtest/gtest.h>

#include <vector>

namespace zuvalo {
namespace {

TEST(ReadSteps, TheQuantumIsTheLargestStepEveryMoveIsMadeOf) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> reads;
        std::int64_t step;
    };
    // The smallest move is not enough: the first row moves by 512, 1024, 768, 2560 and 2560, whose
    // greatest common divisor is 256. In the last row, counting the move back from 512 to 256
    // would wrongly give 256.
    const std::vector<Case> cases = {
        {"quanta of 256, taken one to ten at a time", {256, 768, 1792, 2560, 5120, 7680}, 256},
        {"the first report sets no step", {7000, 7256, 7512, 8024, 9048}, 256},
        {"reports that did not move count for nothing",
         {0, 1024, 1024, 2048, 2048, 3072, 4096},
         1024},
        {"one move tells", {0, 512}, 512},
        {"a first move of two quanta, set right by the next", {0, 1024, 1536}, 512},
        {"no move yet", {4096, 4096}, 0},
        {"a read index that went back is only a new start", {0, 512, 256, 768, 1280, 1792}, 512},
    };
    for (const Case& c : cases) {
        ReadSteps steps;
        for (const std::int64_t read : c.reads) {
            steps.add(read);
        }
        EXPECT_EQ(steps.step(), c.step) << c.what;
    }
}

} // namespace
} // namespace zuvalo
