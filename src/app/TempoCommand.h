#pragma once

#include "analysis/TempoFinder.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zuvalo::app {

// The tempo map as a .tempo file holds it: one segment a line, `BEAT_MS BPM BEATS_PER_BAR`
// (e.g. "1234.56 128.000 4").
std::string FormatTempoSegments(const std::vector<tempo::TempoSegment>& segments);

// The maps the music shows, best first (none: no steady beat), as tempo::ChooseTempo takes them.
std::vector<std::vector<tempo::TempoSegment>>
MusicTempoCandidates(const std::optional<analysis::TempoFound>& found);

// --tempo MUSIC [CHART]: finds the tempo map of `music` (with the notes of `chart` when it is
// not empty) and prints it on `out`. Returns 0, or 1 with a one-line reason on `err` ("no steady
// beat found" when the music has none).
int TempoCommand(const std::string& music, const std::string& chart, std::FILE* out,
                 std::FILE* err);

} // namespace zuvalo::app
