/*
 * Turns a judged run into the figures and series of its results. StatsOf goes through the outcomes
 * once, counting them and gathering two lists of errors, one of hits and one of all presses; the
 * Add functions then fill their own fields of the same PlayStats. AddHistogram takes its range
 * from bandsMs, so that must be set before it runs.
 */
#include "play/PlayStats.h"

#include "base/Error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zuvalo::play {
namespace {

// Rounds down where C++ division rounds towards zero, so times below 0 fall in the right bucket:
// -5 / 4 is -1 with remainder -1, and becomes -2. b must not be 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Takes its own copy of the errors because it sorts them for the median. With none, the optional
// figures stay unset.
void AddErrorFigures(std::vector<std::int32_t> errors, PlayStats& stats) {
    if (errors.empty()) {
        return;
    }
    const double n = double(errors.size());
    double sum = 0;
    for (const std::int32_t e : errors) {
        sum += e;
    }
    const double mean = sum / n;
    double squares = 0;
    for (const std::int32_t e : errors) {
        squares += (e - mean) * (e - mean);
    }
    std::sort(errors.begin(), errors.end());
    // For the errors 1 and 4, middle is 1, the median 2.5 and moveByMs 3.
    const std::size_t middle = errors.size() / 2;
    const double median = errors.size() % 2 == 1
                              ? double(errors[middle])
                              : (double(errors[middle - 1]) + double(errors[middle])) / 2;
    stats.meanMs = mean;
    stats.medianMs = median;
    stats.stdDevMs = std::sqrt(squares / n);
    stats.moveByMs = static_cast<std::int32_t>(std::lround(median));
}

void AddHistogram(const std::vector<std::int32_t>& errors, PlayStats& stats) {
    const double outer = stats.bandsMs[4];
    const auto bins = static_cast<std::int64_t>(std::ceil(outer / PlayStats::kBinMs));
    stats.histogramToMs = static_cast<std::int32_t>(bins * PlayStats::kBinMs);
    stats.histogramFromMs = -stats.histogramToMs;
    stats.histogram.assign(static_cast<std::size_t>(2 * bins), 0);
    // An outermost window of 0 gives no bins, and the clamp below needs at least one.
    if (stats.histogram.empty()) {
        return;
    }
    for (const std::int32_t e : errors) {
        // With a range of -180..180, an error of 180 comes to 360 / 4 = 90, one past the last bin,
        // so the clamp puts it in 89. Errors beyond either edge land in the end bins.
        const std::int64_t bin = std::clamp<std::int64_t>(
            FloorDiv(std::int64_t{e} - stats.histogramFromMs, PlayStats::kBinMs), 0,
            std::int64_t(stats.histogram.size()) - 1);
        ++stats.histogram[static_cast<std::size_t>(bin)];
    }
}

void AddDensity(const std::vector<PlayNote>& notes, std::int32_t bucketMs, PlayStats& stats) {
    stats.densityBucketMs = bucketMs;
    if (notes.empty()) {
        return;
    }
    const auto [first, last] =
        std::minmax_element(notes.begin(), notes.end(), [](const PlayNote& a, const PlayNote& b) {
            return a.timeMs < b.timeMs;
        });
    // Buckets start on multiples of bucketMs: at 1000, notes from -300 to 2500 start at -1000 and
    // need 3500 / 1000 + 1 = 4 buckets.
    const std::int64_t from = FloorDiv(first->timeMs, bucketMs) * bucketMs;
    stats.densityFromMs = static_cast<std::int32_t>(from);
    stats.density.assign(static_cast<std::size_t>(FloorDiv(last->timeMs - from, bucketMs) + 1), 0);
    for (const PlayNote& note : notes) {
        ++stats.density[static_cast<std::size_t>(FloorDiv(note.timeMs - from, bucketMs))];
    }
}

} // namespace

PlayStats StatsOf(const std::vector<PlayNote>& notes, const Judged& judged,
                  const JudgeSettings& settings, std::int32_t densityBucketMs) {
    if (densityBucketMs <= 0) {
        throw Error("the note density's time buckets must be wider than " +
                    std::to_string(densityBucketMs) + " ms");
    }
    PlayStats stats;
    stats.bandsMs = SongWindowsMs(settings);
    std::vector<std::int32_t> hits;    // Perfect..Bad
    std::vector<std::int32_t> pressed; // every pressed note, the Miss band's too
    for (std::size_t i = 0; i < judged.notes.size(); ++i) {
        const std::optional<Outcome>& outcome = judged.notes[i];
        if (!outcome) {
            ++stats.notReached;
            continue;
        }
        ++stats.counts[static_cast<std::size_t>(outcome->judgement)];
        // Outcomes and notes are paired by index, so both must be in the same order.
        ErrorPoint point{i < notes.size() ? notes[i].timeMs : 0, std::nullopt, outcome->judgement};
        // A Miss that was pressed joins the histogram but not the mean, median or deviation.
        if (outcome->press) {
            point.errorMs = outcome->errorMs;
            pressed.push_back(outcome->errorMs);
            if (outcome->judgement != Judgement::Miss) {
                hits.push_back(outcome->errorMs);
            }
        }
        stats.scatter.push_back(point);
    }
    stats.counts[static_cast<std::size_t>(Judgement::Stray)] = judged.strays.size();
    AddErrorFigures(std::move(hits), stats);
    AddHistogram(pressed, stats);
    AddDensity(notes, densityBucketMs, stats);
    return stats;
}

} // namespace zuvalo::play
