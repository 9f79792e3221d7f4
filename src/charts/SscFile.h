#pragma once

#include "charts/ChartData.h"

#include <string>
#include <string_view>
#include <vector>

// StepMania 5's .ssc: the song's tags and timing, then from each #NOTEDATA one chart's tags, its
// own timing tags taking the place of the song's.
namespace zuvalo::charts {

// The six-lane (dance-solo) charts of a .ssc text in file order. Throws Error when it holds no
// chart, or none with six lanes (naming the first one's lanes and steps type).
std::vector<ChartEntry> ListSscCharts(std::string_view text);

// The `index`-th six-lane chart (0 = first) with its timing (the song's where it has none of
// its own), the song's title and music. Throws Error for a chart that is not there or timing
// that cannot be read.
ReadChart ReadSscChart(std::string_view text, std::size_t index);

// The chart as a .ssc text with one dance-solo chart; `moves` says what moved to fit the rows.
// Throws Error("A tempo map is needed for .ssc") for a chart without a map.
std::string WriteSscChart(const SongChart& chart, MoveReport& moves);

} // namespace zuvalo::charts
