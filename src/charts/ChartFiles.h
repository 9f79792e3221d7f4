#pragma once

#include "charts/ChartData.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The chart files the program reads and writes, by their ending: its own step files (.zvl, with
// the .tempo file beside them) and the other games' .sm, .ssc, .osu and .qua.
namespace zuvalo::charts {

enum class ChartFormat { Zvl, Sm, Ssc, Osu, Qua };

// The format of a file by its name's ending (any case); nothing for any other ending.
std::optional<ChartFormat> ChartFormatOf(const std::string& fileName);

// The format of a file by its name's ending; throws Error("\"x.txt\" is not a chart file: its
// name must end in .zvl, .sm, .ssc, .osu or .qua") for any other ending.
ChartFormat RequireChartFormat(const std::string& fileName);

// The ending with its dot: ".zvl", ".sm", ...
std::string FormatEnding(ChartFormat format);

// Whether the format needs a tempo map to hold a chart (.sm and .ssc place notes on beats).
bool NeedsTempoMap(ChartFormat format);

// The six-lane charts of another game's chart text, in file order (.osu and .qua hold one).
// Throws Error when there is none (naming the lanes of the chart there is). Not for .zvl.
std::vector<ChartEntry> ListCharts(ChartFormat format, std::string_view text);

// The `index`-th six-lane chart of the text. Throws Error when it cannot be read. Not for .zvl.
ReadChart ReadChartText(ChartFormat format, std::string_view text, std::size_t index);

// The chart as a text of `format`; `moves` says what moved to fit the format's rows. Throws
// Error when the format cannot hold it (.sm and .ssc need a map). Not for .zvl.
std::string WriteChartText(ChartFormat format, const SongChart& chart, MoveReport& moves);

// The six-lane charts of a chart file (a .zvl holds one). Throws Error when the file cannot be
// read, its ending is none of the five, or it holds no six-lane chart.
std::vector<ChartEntry> ListChartFile(const std::string& fileName);

// The `index`-th six-lane chart of a chart file: a .zvl's notes (lines that are no note left
// out) with the map of the .tempo file beside it, when there is one. Throws Error when it cannot.
ReadChart LoadChartFile(const std::string& fileName, std::size_t index);

// Writes the chart in the format of `fileName`'s ending, atomically like every save (a failure
// leaves any file of that name as it was): a .zvl with its map beside it as .tempo when it has
// one. Every text is made before anything is written, so a chart the format cannot hold writes
// nothing. Returns what moved; throws Error when it cannot.
MoveReport SaveChartFile(const SongChart& chart, const std::string& fileName);

// The name of the file without its folder and its last ending ("/a/song.sm" -> "song").
std::string ChartNameOf(const std::string& fileName);

} // namespace zuvalo::charts
