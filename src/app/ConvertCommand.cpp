/*
 * Carries one --convert run from reading to writing and turns its outcome into the exit code. The
 * output's ending, the choice of chart and the need for a tempo map are settled before the save,
 * and an Error thrown on the way ends as one line on err.
 */
#include "app/ConvertCommand.h"

#include "base/Error.h"
#include "base/ProgramInfo.h"
#include "charts/ChartFiles.h"

#include <vector>

namespace zuvalo::app {
namespace {

// "  2  Challenge 12 K. Author  (412 notes)"
std::string EntryLine(std::size_t number, const charts::ChartEntry& entry) {
    // Empty parts are left out with their space: "Challenge", "" and "K" give "Challenge K".
    std::string named;
    for (const std::string* part : {&entry.difficulty, &entry.meter, &entry.name}) {
        if (!part->empty()) {
            named += (named.empty() ? "" : " ") + *part;
        }
    }
    return "  " + std::to_string(number) + "  " + (named.empty() ? "" : named + "  ") + "(" +
           std::to_string(entry.notes) + (entry.notes == 1 ? " note)\n" : " notes)\n");
}

} // namespace

int ConvertCommand(const std::string& input, const std::string& output, long chartNumber,
                   std::FILE* out, std::FILE* err) {
    try {
        const charts::ChartFormat format = charts::RequireChartFormat(output);
        const std::vector<charts::ChartEntry> entries = charts::ListChartFile(input);
        // Only an open choice stops here; a file with a single chart needs no number.
        if (chartNumber == 0 && entries.size() > 1) {
            std::fprintf(err, "%s: %s holds %zu six-lane charts; choose one with --chart N.\n",
                         kProgramName, input.c_str(), entries.size());
            for (std::size_t i = 0; i < entries.size(); ++i) {
                std::fputs(EntryLine(i + 1, entries[i]).c_str(), out);
            }
            return 1;
        }
        // Numbers count from 1 and indexes from 0: --chart 3 gives 2, and no number gives 0, the
        // first chart.
        const std::size_t index = chartNumber > 0 ? static_cast<std::size_t>(chartNumber - 1) : 0;
        charts::ReadChart read = charts::LoadChartFile(input, index);
        if (read.chart.title.empty()) {
            read.chart.title = charts::ChartNameOf(input);
        }
        // Comes before the save, so that a chart without the map it needs leaves no output behind.
        if (read.chart.map.empty() && charts::NeedsTempoMap(format)) {
            throw Error("A tempo map is needed for " + charts::FormatEnding(format) +
                        ": --tempo MUSIC CHART finds one for a step file");
        }
        const charts::MoveReport moves = charts::SaveChartFile(read.chart, output);
        const std::string counts = charts::DescribeCounts(read.counts);
        if (!counts.empty()) {
            std::fprintf(err, "%s: %s\n", kProgramName, counts.c_str());
        }
        const std::string moved = charts::DescribeMoves(moves, charts::FormatEnding(format));
        if (!moved.empty()) {
            std::fprintf(err, "%s: %s\n", kProgramName, moved.c_str());
        }
        return 0;
    } catch (const Error& error) {
        std::fprintf(err, "%s: %s.\n", kProgramName, error.what());
        return 1;
    }
}

} // namespace zuvalo::app
