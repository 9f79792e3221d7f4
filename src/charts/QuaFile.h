#pragma once

#include "charts/ChartData.h"

#include <string>
#include <string_view>

// Quaver's .qua: YAML with the song's fields, then lists of timing points and hit objects.
namespace zuvalo::charts {

// The chart of a Keys6 .qua text: each hit object a press in its lane (1-6) at its StartTime,
// long notes at their heads; the timing points as the map. Throws Error for another mode.
// Items that cannot be read are skipped.
ReadChart ReadQuaChart(std::string_view text);

// The difficulty's name as a chart entry, for listing.
ChartEntry QuaChartEntry(std::string_view text);

// The chart as a Keys6 .qua text: every note at its ms, a timing point a segment, or one at
// 0 ms, 120 BPM, when the chart has no map.
std::string WriteQuaChart(const SongChart& chart);

} // namespace zuvalo::charts
