#pragma once

#include "charts/ChartData.h"

#include <string>
#include <string_view>
#include <vector>

// StepMania's .sm: the song's tags and its timing, then one #NOTES tag a chart.
namespace zuvalo::charts {

// The six-lane (dance-solo) charts of a .sm text in file order. Throws Error when it holds no
// chart, or none with six lanes (naming the first one's lanes and steps type).
std::vector<ChartEntry> ListSmCharts(std::string_view text);

// The `index`-th six-lane chart (0 = first) with the song's timing, title and music. Throws
// Error for a chart that is not there or timing that cannot be read.
ReadChart ReadSmChart(std::string_view text, std::size_t index);

// The chart as a .sm text with one dance-solo chart; `moves` says what moved to fit the rows.
// Throws Error("A tempo map is needed for .sm") for a chart without a map.
std::string WriteSmChart(const SongChart& chart, MoveReport& moves);

} // namespace zuvalo::charts
