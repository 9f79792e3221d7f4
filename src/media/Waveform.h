#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo {

// A track's loudness outline for drawing beside a chart: for every `msPerBucket` of song time,
// the lowest and highest sample of the mixed-down track, in -1..1.
struct Waveform {
    std::int32_t msPerBucket = 1;
    std::vector<float> low;
    std::vector<float> high;
};

// Decodes the whole file at `path` and summarises it. Runs on any thread (meant for a worker);
// returns early with what it has when `cancel` becomes true. Throws Error when the file cannot
// be opened or decoded.
Waveform ComputeWaveform(const std::string& path, std::int32_t msPerBucket,
                         const std::atomic<bool>& cancel);

} // namespace zuvalo
