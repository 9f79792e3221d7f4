#pragma once

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace zuvalo {

// How many parts a whole-song pass (the waveform, the analysis's decoding) splits a song of
// `lengthFrames` at `rate` into: one per core, at most four, for a song of 30 s or more; else one.
inline unsigned SongPartCount(std::int64_t lengthFrames, int rate) {
    constexpr std::int64_t kSplitSeconds = 30;
    constexpr unsigned kMaxParts = 4;
    return lengthFrames >= kSplitSeconds * rate
               ? std::clamp(std::thread::hardware_concurrency(), 1U, kMaxParts)
               : 1U;
}

// Runs `part(k)` for every part k at once: parts 1.. on threads of their own, part 0 on the
// calling thread, which then waits for them all. What part 0 throws is thrown again once every
// thread has ended; the other parts must not throw (each marks its part unfinished instead).
template <typename Part> void RunSongParts(unsigned parts, const Part& part) {
    std::vector<std::thread> threads;
    threads.reserve(parts);
    for (unsigned k = 1; k < parts; ++k) {
        threads.emplace_back([&part, k] { part(k); });
    }
    const auto joinAll = [&threads] {
        for (std::thread& thread : threads) {
            thread.join();
        }
    };
    try {
        part(0U);
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();
}

} // namespace zuvalo
