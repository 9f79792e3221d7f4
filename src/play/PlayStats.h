#pragma once

#include "play/Judge.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zuvalo::play {

// One judged note for the results' scatter: its time, its error (none for a note never pressed)
// and its judgement.
struct ErrorPoint {
    std::int32_t noteMs = 0;
    std::optional<std::int32_t> errorMs;
    Judgement judgement = Judgement::Miss;
};

// What the results window shows of a judged run (all times in song ms).
struct PlayStats {
    // Per judgement (index: the Judgement's value): notes Perfect..Miss, and strays.
    std::array<std::size_t, kJudgementCount> counts{};
    std::size_t notReached = 0;

    // Over the errors of the notes judged Perfect..Bad (every Miss left out, whether pressed in
    // the Miss band or not); none when there are no such errors. The standard deviation is the
    // population's (divided by the count).
    std::optional<double> meanMs;
    std::optional<double> medianMs; // of an even count: the mean of the two middle errors
    std::optional<double> stdDevMs;
    // What "Move the chart by the median" moves every note by: the median rounded to the nearest
    // whole ms (halves away from zero); 0 when there is no median. Positive: later.
    std::int32_t moveByMs = 0;

    // The histogram of every pressed note's error (Miss-band presses too) in kBinMs bins across
    // the outermost window, rounded out to whole bins (180 ms: -180..180; 90 ms at 0.5x:
    // -92..92): bin i holds [histogramFromMs + i * kBinMs, ... + kBinMs), the last also its upper
    // edge.
    static constexpr std::int32_t kBinMs = 4;
    std::int32_t histogramFromMs = 0;
    std::int32_t histogramToMs = 0;
    std::vector<std::size_t> histogram;
    // The window bands to draw over it: Perfect..Bad's limits, then the outermost (song ms, at
    // the run's rate).
    std::array<double, 5> bandsMs{};

    // The scatter: every judged note, in the notes' order (notes not reached left out).
    std::vector<ErrorPoint> scatter;
    // The chart's note density under it: density[i] notes in [densityFromMs + i * bucket, + bucket)
    // for every note given, reached or not; empty when there are no notes.
    std::int32_t densityFromMs = 0;
    std::int32_t densityBucketMs = 0;
    std::vector<std::size_t> density;
};

// The results of `judged`, a judgement of `notes` under `settings` (pure). `densityBucketMs`
// (> 0) is the width of the density's time buckets.
PlayStats StatsOf(const std::vector<PlayNote>& notes, const Judged& judged,
                  const JudgeSettings& settings, std::int32_t densityBucketMs = 1000);

} // namespace zuvalo::play
