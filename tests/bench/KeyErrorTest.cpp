#include "recorder/SentKey.h"

#include <gtest/gtest.h>

namespace zuvalo::bench {
namespace {

TEST(KeyToWholeMsNoteError, TheNotesMillisecondAgainstTheUnroundedPositions) {
    // Positions 1000.3 and 1000.8 ms were read around the key.
    SentKey key{1000, 1000, std::chrono::steady_clock::now(), 1000.3, 1000.8};
    struct Case {
        double noteMs;
        double error;
    };
    for (const Case& c : {
             Case{1000, 0},   // its millisecond holds both positions
             Case{999, -0.3}, // ends 0.3 ms before the first
             Case{998, -1.3}, //
             Case{1001, 0.2}, // starts 0.2 ms after the second
             Case{1003, 2.2}, //
         }) {
        EXPECT_NEAR(KeyToWholeMsNoteError(key, c.noteMs), c.error, 1e-9) << c.noteMs;
    }
    // A millisecond that reaches a position exactly at one of its ends meets it.
    const SentKey onTheMs{1000, 1001, std::chrono::steady_clock::now(), 1000.0, 1001.0};
    EXPECT_NEAR(KeyToWholeMsNoteError(onTheMs, 999), 0, 1e-9);
    EXPECT_NEAR(KeyToWholeMsNoteError(onTheMs, 1001), 0, 1e-9);
    EXPECT_NEAR(KeyToWholeMsNoteError(onTheMs, 998), -1, 1e-9);
}

} // namespace
} // namespace zuvalo::bench
