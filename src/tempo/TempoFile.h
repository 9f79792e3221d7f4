#pragma once

#include "stepdata/StepFile.h"
#include "stepdata/StepText.h"
#include "tempo/TempoMap.h"

#include <optional>
#include <string>

namespace zuvalo::tempo {

// The name of the tempo file kept beside a chart: the chart's name with its ".zvl" ending (any
// case) replaced by ".tempo", or ".tempo" appended when it has none (`song.zvl` -> `song.tempo`).
std::string TempoFileNameFor(const std::string& chartFileName);

// The text of a tempo file: a comment line naming the fields, then one segment a line in time
// order, `BEAT_MS BPM BEATS_PER_BAR` (e.g. `1234.56 128.000 4`), LF line ends. The first beat is
// written to 0.001 ms and the tempo to 0.000001 BPM (trailing zeros dropped past 2 and 3
// decimals), so a map read back lies within 0.01 ms of the one written over 10 minutes.
std::string FormatTempoText(const TempoMap& map);

// Reads the lines of a tempo file: blank lines and lines starting with `#` are skipped; every
// other line is a segment. Throws Error("Line N: <why>") for the first line that is not a
// segment in time order with a tempo of kMinBpm..kMaxBpm and 1..kMaxBeatsPerBar beats a bar.
TempoMap ParseTempoLines(const StepList& lines);

// Reads the tempo file `fileName`: nothing when there is no such file. Throws Error with the
// file's full path (and for a bad line its number) when it cannot be read or is not a map.
std::optional<TempoMap> LoadTempoFile(const std::string& fileName);

// Writes the map to `fileName` with the step file's writer (atomic; see SaveTextFile). Throws
// Error and leaves any earlier file as it was when it cannot. `write` (tests): the writing call,
// empty for the system's own.
void SaveTempoFile(const TempoMap& map, const std::string& fileName,
                   const WriteFunction& write = {});

} // namespace zuvalo::tempo
