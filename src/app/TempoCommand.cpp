#include "app/TempoCommand.h"

#include "analysis/MusicSamples.h"
#include "analysis/Onsets.h"
#include "base/Error.h"
#include "base/ProgramInfo.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"

namespace zuvalo::app {

std::string FormatTempoSegments(const std::vector<tempo::TempoSegment>& segments) {
    std::string text;
    for (const tempo::TempoSegment& segment : segments) {
        char line[96];
        std::snprintf(line, sizeof line, "%.2f %.3f %d\n", segment.beatMs, segment.bpm,
                      segment.beatsPerBar);
        text += line;
    }
    return text;
}

std::optional<analysis::TempoFound> WithChartNotes(std::optional<analysis::TempoFound> fromMusic,
                                                   const std::vector<std::int32_t>& /*notesMs*/) {
    // The fit from notes and the choice between candidates come with the beat grid's own
    // rules; until then the music's map stands.
    return fromMusic;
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
        const std::optional<analysis::TempoFound> found =
            WithChartNotes(analysis::FindTempo(onsets, samples.durationMs()), notes);
        if (!found) {
            std::fprintf(err, "%s: no steady beat found in %s\n", kProgramName, music.c_str());
            return 1;
        }
        std::fputs(FormatTempoSegments(found->segments).c_str(), out);
        return 0;
    } catch (const Error& error) {
        std::fprintf(err, "%s: %s.\n", kProgramName, error.what());
        return 1;
    }
}

} // namespace zuvalo::app
