#pragma once

#include <cstdint>

namespace zuvalo {

// Which song frame each output frame of a play carries. A play from song frame `start` at a rate
// of `num`/`den` song frames per output frame (1/4, 1/2, 3/4 or 1 of the music's own speed) has
// its output frame o carry song frame start + o * num / den. Output frames count from the first
// one heard (a stretcher's start delay already dropped). Plain value; any thread.
struct SongFrameMap {
    std::int64_t start = 0;
    std::int64_t num = 1;
    std::int64_t den = 1;

    // The song frame output frame `output` carries (fractional between song frames).
    double songFrameAt(double output) const noexcept {
        return static_cast<double>(start) +
               output * static_cast<double>(num) / static_cast<double>(den);
    }

    // The first output frame carrying song frame `song` or a later one: ceil((song - start) *
    // den / num). Negative for song frames before the start.
    std::int64_t firstOutputFor(std::int64_t song) const noexcept {
        const std::int64_t scaled = (song - start) * den;
        return scaled >= 0 ? (scaled + num - 1) / num : -(-scaled / num);
    }
};

} // namespace zuvalo
