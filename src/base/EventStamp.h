#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace zuvalo {

// When an input event happened, from the millisecond stamp the window system put on it.
//
// On X11 the stamp is the server's time in milliseconds on CLOCK_MONOTONIC, cut to 32 bits (it
// wraps every 49.7 days); a Wayland compositor stamps on the same clock. Instants here are
// nanoseconds since the steady clock's epoch, which on Linux is CLOCK_MONOTONIC too, so a stamp
// becomes an instant by finding the latest millisecond at or before `now` whose low 32 bits are
// the stamp. The event happened somewhere within that millisecond: its centre is taken.
//
// A stamp that cannot be right is not used: 0 (no stamp), one ahead of `now` (another clock),
// or one older than kMaxEventLag (another clock, or a wrap). Then the moment of handling, `now`,
// stands in, as it did before events were stamped.
inline constexpr std::chrono::milliseconds kMaxEventLag{1000};

struct EventInstant {
    std::chrono::nanoseconds instant; // steady clock
    bool fallback = false;            // the stamp was not usable: `instant` is the handling
};

// Pure conversion; any thread. `stampMs`: the event's stamp (only its low 32 bits count).
// `now`: the steady clock at handling.
constexpr EventInstant EventStampToInstant(std::uint64_t stampMs,
                                           std::chrono::nanoseconds now) noexcept {
    using std::chrono::nanoseconds;
    constexpr std::int64_t kNsPerMs = 1'000'000;
    const auto stamp = static_cast<std::uint32_t>(stampMs);
    const std::int64_t nowNs = now.count();
    if (stamp == 0 || nowNs < 0) {
        return {now, true};
    }
    const std::int64_t nowMs = nowNs / kNsPerMs;
    // Wrap-safe: the difference of the low 32 bits, read as a signed lag.
    const auto lag = static_cast<std::int32_t>(static_cast<std::uint32_t>(nowMs) - stamp);
    if (lag < 0 || lag > kMaxEventLag.count()) {
        return {now, true};
    }
    const std::int64_t centreNs = (nowMs - lag) * kNsPerMs + kNsPerMs / 2;
    // Within the current millisecond its centre may not have come yet.
    return {nanoseconds(centreNs < nowNs ? centreNs : nowNs), false};
}

// How many stamped events were converted and how many of them fell back to their handling
// moment, over the whole program; any thread.
struct EventStampCounts {
    std::uint64_t events = 0;
    std::uint64_t fallbacks = 0;
};

namespace detail {
inline std::atomic<std::uint64_t> gStampedEvents{0};
inline std::atomic<std::uint64_t> gStampFallbacks{0};
} // namespace detail

inline EventStampCounts CountedEventStamps() noexcept {
    return {detail::gStampedEvents.load(std::memory_order_relaxed),
            detail::gStampFallbacks.load(std::memory_order_relaxed)};
}

// The instant of an event being handled now, with the fallbacks counted. The windows call this
// with the event's stamp (QKeyEvent::timestamp()) as the first thing they do with a key.
inline std::chrono::nanoseconds EventInstantNow(std::uint64_t stampMs) noexcept {
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    const EventInstant converted = EventStampToInstant(stampMs, now);
    detail::gStampedEvents.fetch_add(1, std::memory_order_relaxed);
    if (converted.fallback) {
        detail::gStampFallbacks.fetch_add(1, std::memory_order_relaxed);
    }
    return converted.instant;
}

} // namespace zuvalo
