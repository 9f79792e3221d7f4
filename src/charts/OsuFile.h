#pragma once

#include "charts/ChartData.h"

#include <string>
#include <string_view>

// osu!'s .osu (file format v14): one chart a file, `Key: Value` sections, timing points and hit
// objects as comma-separated lines.
namespace zuvalo::charts {

// The chart of an osu!mania 6K text: each hit object a press in column ⌊x × 6 / 512⌋ (held to
// 1-6) at its time, long notes at their heads; the uninherited timing points as the map. Throws
// Error for a chart of another mode or key count. Lines that cannot be read are skipped.
ReadChart ReadOsuChart(std::string_view text);

// The difficulty's name ("Version") as a chart entry, for listing.
ChartEntry OsuChartEntry(std::string_view text);

// The chart as an osu!mania 6K text: every note at its ms; a timing point a segment (whole ms),
// or one at 0 ms, 120 BPM, when the chart has no map.
std::string WriteOsuChart(const SongChart& chart);

// A tempo worked out from a beat length, with the binary noise of the division taken off
// (60000 / 428.57142857142856 gives 140, not 140.00000000000003).
double TempoOfBeatLength(double beatLengthMs);

} // namespace zuvalo::charts
