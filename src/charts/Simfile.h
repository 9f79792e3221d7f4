#pragma once

#include "charts/BeatTiming.h"
#include "charts/ChartData.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What .sm and .ssc share: `#TAG:value;` text, beat=value lists, and note data as measures of
// rows with one character a column.
namespace zuvalo::charts {

// One `#TAG:value;`: the tag's name in capitals and its value as written (comments removed).
struct SimfileTag {
    std::string name;
    std::string value;
};

// The tags in file order. `//` starts a comment to the end of its line; a value ends at its `;`,
// or where a line starting with `#` begins when the `;` is missing, or at the end of the text.
std::vector<SimfileTag> ReadSimfileTags(std::string_view text);

// `value` split at `separator`, each part trimmed.
std::vector<std::string> SplitParts(std::string_view value, char separator);

// A list `BEAT=VALUE,BEAT=VALUE,...` (extra `=` fields ignored; empty items skipped). Throws
// Error naming the tag for an item that is not two numbers, or a beat beyond any chart.
std::vector<std::pair<double, double>> ReadBeatValues(const SimfileTag& tag);

// Takes a timing tag into `timing` (#OFFSET, #BPMS, #STOPS or #FREEZES, #DELAYS, #WARPS,
// #FAKES; a later one replaces an earlier one of its kind): false for any other tag. Throws Error
// for a value that is not a number or list.
bool ReadTimingTag(const SimfileTag& tag, BeatTiming& timing);

// The timing tags #OFFSET, #BPMS, #STOPS, #DELAYS and #WARPS as written for `timing` (only
// those it needs past #BPMS), each `#TAG:value;` on its own lines.
std::string FormatTimingTags(const BeatTiming& timing, bool withDelaysAndWarps);

// The list as the formats write it: beats with 3 decimals, values with at least `decimals`
// (more when needed to read back the same number).
std::string FormatBeatValues(const std::vector<std::pair<double, double>>& items, int decimals);

// One note character of the note data: its exact beat (measures of 4 beats, rows spread evenly
// over the measure), its column (0 = first) and its character ('1' tap, '2' hold, '4' roll,
// 'M' mine, 'L' lift, 'F' fake).
struct SimfileNote {
    double beat = 0.0;
    int column = 0;
    char kind = '1';
};

struct NoteData {
    std::vector<SimfileNote> notes; // in file order
    int columns = 0;                // the width of the first row
};

// Reads the measures of note data: `,` ends a measure, `;` or `&` (a second player's part) the
// data; blank lines are skipped and `[...]` / `{...}` after a note character ignored.
NoteData ReadNoteData(std::string_view data);

// The lanes of a steps type ("dance-solo" 6), or 0 when it is not known.
int LanesOfStepsType(std::string_view stepsType);

// Refuses a chart that is not six-lane: Error("This chart has 4 lanes (dance-single); only
// six-lane charts can be opened").
void RequireSixLanes(std::string_view stepsType, const NoteData& data);

// The presses of a six-lane chart under `timing`: taps, holds and rolls (at their heads) in
// columns 1-6, each time worked out from its exact beat and rounded once; mines, lifts, fakes and
// notes inside warps or fake stretches counted and left out.
ReadChart ChartFromNoteData(const NoteData& data, const BeatTiming& timing);

// How many presses of the note data would open (taps, hold and roll heads).
std::size_t PressCount(const NoteData& data);

// One chart of a .sm or .ssc as read, with the timing it plays by, and the song around it.
struct SimfileChart {
    std::string stepsType;
    std::string description;
    std::string difficulty;
    std::string meter;
    std::string notes; // its note data
    BeatTiming timing;
};

struct SimfileSong {
    std::string title;
    std::string music;
    std::vector<SimfileChart> charts;
};

// The song's six-lane charts for choosing among them, in file order. Throws Error when it has no
// chart, or none with six lanes (RequireSixLanes on the first).
std::vector<ChartEntry> SixLaneEntries(const SimfileSong& song);

// The song's `index`-th six-lane chart (0 = first) with the song's title and music. Throws Error
// as SixLaneEntries does, or when there is no such chart.
ReadChart ReadSixLaneChart(const SimfileSong& song, std::size_t index);

// A chart laid out on rows for writing: its timing, its note data (measures with the fewest rows
// of 4, 8, 12, 16, 24, 32, 48, 64, 96, 192 that hold their notes) and what moved to fit.
struct RowLayout {
    BeatTiming timing;
    std::string noteData; // measures, ending with the `;`
    MoveReport moves;
};

// Lays the chart out for `format` (".sm" or ".ssc"). Throws Error("A tempo map is needed for
// .sm") when the chart has no map.
RowLayout LayOutRows(const SongChart& chart, const std::string& format);

// `text` fit for a tag's value: `;` becomes `,`, line ends spaces and `//` "/ /".
std::string TagValue(std::string_view text);

} // namespace zuvalo::charts
