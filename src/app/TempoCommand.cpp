/*
 * Finds the tempo of a music file and prints it as tempo lines. The music is decoded to samples,
 * the samples give onsets, the onsets give candidate maps, and the chart's note times help to
 * choose among them. The chart is read first, so one that cannot be loaded ends the command before
 * the music is decoded.
 */
#include "app/TempoCommand.h"

#include "analysis/MusicSamples.h"
#include "analysis/Onsets.h"
#include "base/Error.h"
#include "base/ProgramInfo.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"
#include "tempo/NoteFit.h"
#include "tempo/TempoChoice.h"
#include "tempo/TempoFile.h"

#include <algorithm>

namespace zuvalo::app {

std::string FormatTempoSegments(const std::vector<tempo::TempoSegment>& segments) {
    const std::string text = tempo::FormatTempoText(tempo::TempoMap(segments));
    std::string lines;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline makes find return npos, which the minimum cuts to the last
        // character. In "#a\n1 2 4" the second line starts at 3 and ends at 7, giving "1 2 4".
        const std::size_t end = std::min(text.find('\n', at), text.size() - 1);
        if (text[at] != '#') {
            lines += text.substr(at, end - at + 1);
        }
        at = end + 1;
    }
    return lines;
}

std::vector<std::vector<tempo::TempoSegment>>
MusicTempoCandidates(const std::optional<analysis::TempoFound>& found) {
    std::vector<std::vector<tempo::TempoSegment>> candidates;
    // The order carries the ranking, so the main map goes in before its alternatives. Nothing
    // found gives an empty list, not a list holding an empty map.
    if (found) {
        candidates.push_back(found->segments);
        candidates.insert(candidates.end(), found->alternatives.begin(), found->alternatives.end());
    }
    return candidates;
}

int TempoCommand(const std::string& music, const std::string& chart, std::FILE* out,
                 std::FILE* err) {
    try {
        std::vector<std::int32_t> notes;
        if (!chart.empty()) {
            StepList steps;
            LoadStepFile(chart, steps);
            for (const std::string& line : steps) {
                try {
                    notes.push_back(ParseStepLine(line).timeMs);
                } catch (const Error&) {
                    // a line that is no note is left out, as the previewer leaves it out
                }
            }
        }
        const analysis::MusicSamples samples = analysis::DecodeMusic(music);
        const std::vector<analysis::Onset> onsets = analysis::FindOnsets(samples);
        const std::vector<tempo::TempoSegment> map =
            tempo::ChooseTempoForChart(
                MusicTempoCandidates(analysis::FindTempo(onsets, samples.durationMs())), notes)
                .chosen;
        // Finding no beat raises no Error, so it gets its own message and the same exit code 1.
        if (map.empty()) {
            std::fprintf(err, "%s: no steady beat found in %s\n", kProgramName, music.c_str());
            return 1;
        }
        std::fputs(FormatTempoSegments(map).c_str(), out);
        return 0;
    } catch (const Error& error) {
        std::fprintf(err, "%s: %s.\n", kProgramName, error.what());
        return 1;
    }
}

} // namespace zuvalo::app
