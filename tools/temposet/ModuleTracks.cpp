#include "ModuleTracks.h"

#include <cmath>
#include <cstdlib>

namespace zuvalo::temposet {

std::vector<RowRun> SteadyRows(const std::vector<std::int64_t>& rowStarts) {
    std::vector<RowRun> runs;
    const std::size_t window = kLongestCycle;
    if (rowStarts.size() <= window) {
        return runs;
    }
    // spans[i]: rows i to i + window together, the same all along a steady stretch whatever
    // its cycle. A row may be a sample longer or shorter than its like (ticks of fractional
    // length), so `window` rows may differ by a few samples.
    std::vector<std::int64_t> spans;
    for (std::size_t i = 0; i + window < rowStarts.size(); ++i) {
        spans.push_back(rowStarts[i + window] - rowStarts[i]);
    }
    constexpr std::int64_t kSlack = 2;
    std::size_t from = 0;
    for (std::size_t i = 1; i <= spans.size(); ++i) {
        if (i < spans.size() && std::abs(spans[i] - spans[from]) <= kSlack) {
            continue;
        }
        // The spans from..i-1 hold the rows from..i-1+window; the last row's length is
        // unknown, so the stretch ends at its start.
        const std::size_t end = i - 1 + window;
        RowRun run{from, end, 1, 0};
        // The shortest cycle the rows' lengths repeat with.
        const auto length = [&](std::size_t r) {
            return rowStarts[r + 1] - rowStarts[r];
        };
        for (std::size_t cycle = 1; cycle <= window; cycle *= 2) {
            bool repeats = true;
            for (std::size_t r = from; r + cycle < end && repeats; ++r) {
                repeats = std::abs(length(r + cycle) - length(r)) <= 1;
            }
            if (repeats) {
                run.cycle = cycle;
                break;
            }
        }
        run.rowSamples =
            static_cast<double>(rowStarts[end] - rowStarts[from]) / static_cast<double>(end - from);
        runs.push_back(run);
        from = i;
    }
    return runs;
}

Truth ModuleTruth(const RenderedModule& module) {
    Truth truth;
    truth.toleranceMs = 2.0;
    const auto ms = [](double samples) {
        return samples * 1000.0 / kSampleRate;
    };
    for (const RowRun& run : SteadyRows(module.rowStarts)) {
        const double cycleMs = ms(run.rowSamples * static_cast<double>(run.cycle));
        truth.segments.push_back({ms(static_cast<double>(module.rowStarts[run.firstRow])),
                                  60000.0 / cycleMs, static_cast<int>(run.cycle)});
    }
    for (const std::int64_t start : module.rowStarts) {
        truth.beatsMs.push_back(ms(static_cast<double>(start)));
    }
    return truth;
}

} // namespace zuvalo::temposet
