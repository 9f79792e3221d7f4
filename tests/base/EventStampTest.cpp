#include "base/EventStamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zuvalo {
namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kMs = 1'000'000;   // ns
constexpr std::int64_t kWrap = 1LL << 32; // ms

struct Case {
    const char* name;
    std::uint64_t stampMs;
    std::int64_t nowNs;
    std::int64_t instantNs; // expected
    bool fallback;
};

class EventStampTable : public ::testing::TestWithParam<Case> {};

TEST_P(EventStampTable, ConvertsOrFallsBack) {
    const Case& c = GetParam();
    const EventInstant got = EventStampToInstant(c.stampMs, nanoseconds(c.nowNs));
    EXPECT_EQ(got.instant.count(), c.instantNs);
    EXPECT_EQ(got.fallback, c.fallback);
}

// now = 5 000 000.3 ms since boot unless said otherwise.
constexpr std::int64_t kNow = 5'000'000 * kMs + 300'000;

INSTANTIATE_TEST_SUITE_P(
    Stamps, EventStampTable,
    ::testing::Values(
        // A normal lag: the centre of the stamped millisecond.
        Case{"lag_12ms", 4'999'988, kNow, 4'999'988 * kMs + kMs / 2, false},
        // The current millisecond: its centre is not reached yet, so now.
        Case{"same_ms", 5'000'000, kNow, kNow, false},
        Case{"same_ms_past_centre", 5'000'000, kNow + 400'000, 5'000'000 * kMs + kMs / 2, false},
        // Exactly the longest lag accepted, and one millisecond more.
        Case{"lag_1000ms", 4'999'000, kNow, 4'999'000 * kMs + kMs / 2, false},
        Case{"lag_1001ms", 4'998'999, kNow, kNow, true},
        Case{"two_seconds_old", 4'998'000, kNow, kNow, true},
        Case{"from_the_future", 5'000'001, kNow, kNow, true},
        // No stamp at all.
        Case{"missing", 0, kNow, kNow, true},
        // The upper bits of a 64-bit stamp are ignored: only the low 32 bits are the time.
        Case{"high_bits", (7ULL << 32) + 4'999'990, kNow, 4'999'990 * kMs + kMs / 2, false},
        // Across the wrap at 2^32 ms: the server's stamp is just below it, now just past it.
        Case{"across_wrap", kWrap - 3, (kWrap + 5) * kMs + 100, (kWrap - 3) * kMs + kMs / 2, false},
        // A stamp just past the wrap while now is just before it: the future.
        Case{"future_across_wrap", 2, (kWrap - 1) * kMs, (kWrap - 1) * kMs, true}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(EventStamp, CountsTheFallbacks) {
    const EventStampCounts before = CountedEventStamps();
    EventInstantNow(0);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto stamp = static_cast<std::uint64_t>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) -
                       5;
    EventInstantNow(stamp);
    EventInstantNow(stamp + 1); // a second good stamp: only the one without a stamp falls back
    const EventStampCounts after = CountedEventStamps();
    EXPECT_EQ(after.events - before.events, 3U);
    EXPECT_EQ(after.fallbacks - before.fallbacks, 1U);
}

} // namespace
} // namespace zuvalo
