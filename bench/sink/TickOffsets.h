#pragma once

// Where assist ticks were heard, read from a capture of the frame-index track played with ticks.
#include "sink/FrameIndexSignal.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace zuvalo::bench {

// A tick added to the frame-index signal breaks it from the tick's first frame on (a click at
// half scale changes every sample it lands on), so the track frame just after an unbroken stretch
// of the capture is where a tick began. For each tick expected at track frame `ticks[i]`, the
// frame it began at minus that frame: the nearest such break within `window` frames, or nothing
// when no break is that near (the tick was not heard).
inline std::vector<std::optional<std::int64_t>> TickOffsets(const std::vector<Segment>& segments,
                                                            const std::vector<std::int64_t>& ticks,
                                                            std::int64_t window) {
    std::vector<std::optional<std::int64_t>> offsets;
    for (const std::int64_t tick : ticks) {
        std::optional<std::int64_t> nearest;
        for (const Segment& segment : segments) {
            const std::int64_t offset = segment.trackFrame + segment.length - tick;
            if (std::llabs(offset) <= window &&
                (!nearest || std::llabs(offset) < std::llabs(*nearest))) {
                nearest = offset;
            }
        }
        offsets.push_back(nearest);
    }
    return offsets;
}

} // namespace zuvalo::bench
