/*
 * Turns step-chart text into timed six-lane charts and lays such charts back out as text, for the
 * .sm and .ssc readers and writers alike. Reading goes from ReadSimfileTags to ReadTimingTag,
 * which fills a BeatTiming, and to ReadNoteData, which gives each note an exact beat;
 * ChartFromNoteData then joins the two through a BeatClock to get milliseconds. Writing goes the
 * other way: LayOutRows snaps millisecond times to rows, while the Format functions and TagValue
 * make the text around them. Nothing is kept between calls, and unreadable timing values or charts
 * other than dance-solo are refused with an Error.
 */
#include "charts/Simfile.h"

#include "base/Error.h"
#include "charts/ChartText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace zuvalo::charts {
namespace {

// Beats no chart reaches (about 2 days at 1000 BPM): a list item past them is refused.
constexpr double kMaxBeat = 1e7;
// The finest grid of a four-beat measure. Each entry of kMeasureRows has to divide it evenly and
// the last has to equal it, so that LayOutRows finds a line for every row.
constexpr std::int64_t kRowsPerMeasure = 4 * kRowsPerBeat;
// The rows a measure may be written with, fewest first.
constexpr std::array<std::int64_t, 10> kMeasureRows{4, 8, 12, 16, 24, 32, 48, 64, 96, 192};

bool IsLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// Cuts from `//` up to the line end, which is kept because it can close a value that has no `;`.
// Values are cut too: `#TITLE:a//b;` loses its `;` along with the `b`, which TagValue prevents on
// writing by splitting `//`.
std::string WithoutComments(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && !IsLineEnd(text[i])) {
                ++i;
            }
            // A comment at the very end of the text has no line end after it, so there is no
            // character left to copy.
            if (i == text.size()) {
                break;
            }
        }
        clean += text[i];
    }
    return clean;
}

// Whether a line starting at `at` (after spaces) begins with '#'.
bool TagLineAt(const std::string& text, std::size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    return at < text.size() && text[at] == '#';
}

// std::to_chars ignores the locale, so the decimal mark is a point everywhere. A small negative
// such as -0.0004 comes out as "-0.000" and loses its sign; a number too long for the buffer gives
// an empty text.
std::string Fixed3(double value) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, 3);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    return text == "-0.000" ? "0.000" : text;
}

} // namespace

std::vector<SimfileTag> ReadSimfileTags(std::string_view text) {
    const std::string clean = WithoutComments(WithoutBom(text));
    std::vector<SimfileTag> tags;
    std::size_t at = clean.find('#');
    while (at != std::string::npos) {
        // A line end stops the name as well, so a `#WORD` without a colon becomes a tag with an
        // empty value and does not swallow the lines below it.
        const std::size_t nameEnd = clean.find_first_of(":;\r\n", at + 1);
        SimfileTag tag;
        tag.name = Trimmed(std::string_view(clean).substr(
            at + 1, (nameEnd == std::string::npos ? clean.size() : nameEnd) - at - 1));
        // Raises ASCII letters only, whatever the locale, so the readers can compare names with a
        // plain `==`.
        std::transform(tag.name.begin(), tag.name.end(), tag.name.begin(), [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        std::size_t end = nameEnd;
        if (nameEnd != std::string::npos && clean[nameEnd] == ':') {
            end = nameEnd + 1;
            // With "\r\n" the test fails at the `\r`, as `\n` follows it, and succeeds at the
            // `\n`, so the value merely keeps a trailing `\r`. A `#` in the middle of a line stays
            // part of the value.
            while (end < clean.size() && clean[end] != ';' &&
                   !(IsLineEnd(clean[end]) && TagLineAt(clean, end + 1))) {
                ++end;
            }
            tag.value = clean.substr(nameEnd + 1, end - nameEnd - 1);
        }
        tags.push_back(std::move(tag));
        // `end` is npos when the text ran out inside a name and the text's size when it ran out
        // inside a value; both must stop here, before clean[end] is read.
        if (end == std::string::npos || end >= clean.size()) {
            break;
        }
        at = clean.find('#', end + (clean[end] == ';' ? 1 : 0));
    }
    return tags;
}

// Gives at least one part: an empty value makes one empty part, and "a,,b" makes "a", "" and "b".
// For the last part `end` is npos, and substr cuts the oversized length down to what remains.
std::vector<std::string> SplitParts(std::string_view value, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = value.find(separator, start);
        parts.emplace_back(Trimmed(value.substr(start, end - start)));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::vector<std::pair<double, double>> ReadBeatValues(const SimfileTag& tag) {
    std::vector<std::pair<double, double>> items;
    for (const std::string& item : SplitParts(tag.value, ',')) {
        // Empty items come from a trailing comma or an empty tag such as `#STOPS:;`, which
        // therefore reads as an empty list.
        if (item.empty()) {
            continue;
        }
        const std::vector<std::string> fields = SplitParts(item, '=');
        double beat = 0.0;
        double value = 0.0;
        if (fields.size() < 2 || !ParseDecimal(fields[0], beat) ||
            !ParseDecimal(fields[1], value)) {
            throw Error("#" + tag.name + ": \"" + item + "\" is not BEAT=VALUE");
        }
        // The limit holds on both sides of beat 0: -20000000 is refused like 20000000, while -4
        // passes.
        if (std::abs(beat) > kMaxBeat) {
            throw Error("#" + tag.name + ": the beat " + fields[0] + " is beyond any chart");
        }
        items.emplace_back(beat, value);
    }
    return items;
}

// The tag's name picks the list to replace, and a tag of another kind leaves `timing` untouched,
// so callers can hand over the tags they do not handle themselves. Pauses are written in seconds
// and kept in milliseconds: `8=0.5` in #STOPS becomes a pause of 500 ms at beat 8.
bool ReadTimingTag(const SimfileTag& tag, BeatTiming& timing) {
    const auto pauses = [&tag] {
        std::vector<BeatPause> list;
        for (const auto& [beat, seconds] : ReadBeatValues(tag)) {
            list.push_back({beat, seconds * 1000.0});
        }
        return list;
    };
    const auto spans = [&tag] {
        std::vector<BeatSpan> list;
        for (const auto& [beat, length] : ReadBeatValues(tag)) {
            list.push_back({beat, length});
        }
        return list;
    };
    if (tag.name == "OFFSET") {
        double seconds = 0.0;
        if (!Trimmed(tag.value).empty() && !ParseDecimal(tag.value, seconds)) {
            throw Error("#OFFSET: \"" + std::string(Trimmed(tag.value)) + "\" is not a number");
        }
        // The sign is turned: `#OFFSET:-0.250` gives an offsetMs of 250. An empty value counts as
        // 0.
        timing.offsetMs = -seconds * 1000.0;
    } else if (tag.name == "BPMS") {
        timing.tempi.clear();
        for (const auto& [beat, bpm] : ReadBeatValues(tag)) {
            timing.tempi.push_back({beat, bpm});
        }
    } else if (tag.name == "STOPS" || tag.name == "FREEZES") {
        timing.stops = pauses();
    } else if (tag.name == "DELAYS") {
        timing.delays = pauses();
    } else if (tag.name == "WARPS") {
        timing.warps = spans();
    } else if (tag.name == "FAKES") {
        timing.fakes = spans();
    } else {
        return false;
    }
    return true;
}

// Undoes the conversions of ReadTimingTag: milliseconds go back to seconds and the offset's sign
// is turned again, so an offsetMs of 250 is written as minus a quarter of a second.
std::string FormatTimingTags(const BeatTiming& timing, bool withDelaysAndWarps) {
    std::vector<std::pair<double, double>> tempi;
    for (const TempoChange& change : timing.tempi) {
        tempi.emplace_back(change.beat, change.bpm);
    }
    std::vector<std::pair<double, double>> stops;
    for (const BeatPause& stop : timing.stops) {
        stops.emplace_back(stop.beat, stop.ms / 1000.0);
    }
    std::string text = "#OFFSET:" + FormatDecimal(-timing.offsetMs / 1000.0, 3) + ";\n";
    text += "#BPMS:" + FormatBeatValues(tempi, 3) + ";\n";
    text += "#STOPS:" + FormatBeatValues(stops, 3) + ";\n";
    if (withDelaysAndWarps) {
        text += "#DELAYS:;\n#WARPS:;\n";
    }
    return text;
}

std::string FormatBeatValues(const std::vector<std::pair<double, double>>& items, int decimals) {
    std::string text;
    for (const auto& [beat, value] : items) {
        // Every item writes at least its `=`, so the text is empty only before the first one.
        if (!text.empty()) {
            text += ",\n";
        }
        text += Fixed3(beat) + '=' + FormatDecimal(value, decimals);
    }
    return text;
}

// Cuts the data into rows and lets endMeasure turn each finished measure into notes. Beats can
// only be worked out there, since the spacing of the rows depends on how many the measure turns
// out to have. The rows are views into `data`, but the result holds none of them.
NoteData ReadNoteData(std::string_view data) {
    NoteData result;
    std::int64_t measure = 0;
    std::vector<std::string_view> rows;
    const auto endMeasure = [&] {
        const auto count = static_cast<std::int64_t>(rows.size());
        // In measure 2 with 8 rows, row 3 falls on beat 4 * (2 * 8 + 3) / 8 = 9.5. A measure
        // without rows adds no notes but still moves `measure` on, so it passes as four empty
        // beats.
        for (std::int64_t i = 0; i < count; ++i) {
            // One division of exact integers, so a note on a row has the very beat that row has.
            const double beat =
                static_cast<double>(4 * (measure * count + i)) / static_cast<double>(count);
            int column = 0;
            const std::string_view row = rows[static_cast<std::size_t>(i)];
            for (std::size_t c = 0; c < row.size(); ++c) {
                const char kind = row[c];
                // Bracketed text takes up no column: `c` jumps to the closing bracket and the loop
                // steps past it. Without a closing bracket the rest of the row is dropped.
                if (kind == '[' || kind == '{') {
                    const std::size_t close = row.find(kind == '[' ? ']' : '}', c);
                    c = close == std::string_view::npos ? row.size() : close;
                    continue;
                }
                if (kind == '1' || kind == '2' || kind == '4' || kind == 'M' || kind == 'L' ||
                    kind == 'F') {
                    result.notes.push_back({beat, column, kind});
                }
                // Characters that are not notes take up a column too, so the tap in `0010` is in
                // column 2.
                ++column;
            }
            if (result.columns == 0) {
                result.columns = column;
            }
        }
        rows.clear();
        ++measure;
    };
    std::size_t rowStart = std::string_view::npos;
    // The step past the end reads as a `;`, so a last row and measure without a closing `;` are
    // still taken in.
    for (std::size_t i = 0; i <= data.size(); ++i) {
        const char c = i < data.size() ? data[i] : ';';
        const bool space = c == ' ' || c == '\t' || IsLineEnd(c);
        const bool end = c == ',' || c == ';' || c == '&';
        if ((space || end) && rowStart != std::string_view::npos) {
            rows.push_back(data.substr(rowStart, i - rowStart));
            rowStart = std::string_view::npos;
        } else if (!space && !end && rowStart == std::string_view::npos) {
            rowStart = i;
        }
        if (c == ',') {
            endMeasure();
        } else if (c == ';' || c == '&') {
            if (!rows.empty()) {
                endMeasure();
            }
            break;
        }
    }
    return result;
}

int LanesOfStepsType(std::string_view stepsType) {
    struct Kind {
        std::string_view name;
        int lanes;
    };
    static constexpr std::array<Kind, 22> kKinds{{
        {"dance-single", 4},   {"dance-double", 8},     {"dance-couple", 8},
        {"dance-solo", 6},     {"dance-threepanel", 3}, {"dance-routine", 8},
        {"pump-single", 5},    {"pump-halfdouble", 6},  {"pump-double", 10},
        {"pump-couple", 10},   {"pump-routine", 10},    {"kb7-single", 7},
        {"ez2-single", 5},     {"ez2-double", 10},      {"para-single", 5},
        {"ds3ddx-single", 8},  {"beat-single5", 6},     {"beat-single7", 8},
        {"techno-single4", 4}, {"techno-single5", 5},   {"techno-single8", 8},
        {"lights-cabinet", 6},
    }};
    // The names in the table must stay in lower case, as the type is lowered before it is
    // compared.
    const std::string lowered = Lowered(Trimmed(stepsType));
    for (const Kind& kind : kKinds) {
        if (kind.name == lowered) {
            return kind.lanes;
        }
    }
    return 0;
}

void RequireSixLanes(std::string_view stepsType, const NoteData& data) {
    const std::string type(Trimmed(stepsType));
    if (Lowered(type) == "dance-solo") {
        return;
    }
    // A type in the table reports its own lanes; any other reports the width of the first row, so
    // an unknown type over rows like `00000` is refused as having 5 lanes.
    const int known = LanesOfStepsType(type);
    const int lanes = known > 0 ? known : data.columns;
    throw Error("This chart has " + std::to_string(lanes) + " lanes (" +
                (type.empty() ? std::string("no steps type") : type) +
                "); only six-lane charts can be opened");
}

// The first test that fits decides where a note goes: a mine inside a warp counts as a mine, and a
// tap in both a fake stretch and a warp counts as a fake. Holds and rolls are counted and also
// added to the chart, as a press at their head.
ReadChart ChartFromNoteData(const NoteData& data, const BeatTiming& timing) {
    const BeatClock clock(timing);
    ReadChart read;
    read.chart.notes.reserve(data.notes.size());
    for (const SimfileNote& note : data.notes) {
        // Skipped before the counting, so notes past the last lane do not show in the counts
        // either.
        if (note.column >= kChartLanes) {
            continue;
        }
        NoteCounts& counts = read.counts;
        if (note.kind == 'M') {
            ++counts.mines;
        } else if (note.kind == 'L') {
            ++counts.lifts;
        } else if (note.kind == 'F' || clock.inFake(note.beat)) {
            ++counts.fakes;
        } else if (clock.inWarp(note.beat)) {
            ++counts.warped;
        } else {
            counts.holds += note.kind == '2' ? 1 : 0;
            counts.rolls += note.kind == '4' ? 1 : 0;
            read.chart.notes.push_back(
                {RoundMs(clock.msAt(note.beat)), static_cast<std::uint8_t>(note.column)});
        }
    }
    SortNotes(read.chart.notes);
    // The map comes from the clock that timed the notes, so both rest on the same timing.
    read.chart.map = clock.tempoMap();
    return read;
}

// Works from the note data alone, with the column limit and the three kinds that ChartFromNoteData
// turns into presses.
std::size_t PressCount(const NoteData& data) {
    return static_cast<std::size_t>(
        std::count_if(data.notes.begin(), data.notes.end(), [](const SimfileNote& note) {
            return note.column < kChartLanes &&
                   (note.kind == '1' || note.kind == '2' || note.kind == '4');
        }));
}

namespace {

// Gives the positions of the dance-solo charts in song.charts. Listing and opening both go through
// here, so the n-th entry listed is the n-th chart opened. The types are compared untrimmed, as
// the .sm and .ssc readers store them trimmed.
std::vector<std::size_t> SixLaneCharts(const SimfileSong& song) {
    if (song.charts.empty()) {
        throw Error("The file holds no chart");
    }
    std::vector<std::size_t> six;
    for (std::size_t i = 0; i < song.charts.size(); ++i) {
        if (Lowered(song.charts[i].stepsType) == "dance-solo") {
            six.push_back(i);
        }
    }
    if (six.empty()) {
        // The first chart is not dance-solo at this point, so the call throws and names that
        // chart's lanes.
        RequireSixLanes(song.charts[0].stepsType, ReadNoteData(song.charts[0].notes));
    }
    return six;
}

} // namespace

std::vector<ChartEntry> SixLaneEntries(const SimfileSong& song) {
    std::vector<ChartEntry> entries;
    for (const std::size_t i : SixLaneCharts(song)) {
        const SimfileChart& chart = song.charts[i];
        entries.push_back({chart.difficulty, chart.meter, chart.description,
                           PressCount(ReadNoteData(chart.notes))});
    }
    return entries;
}

ReadChart ReadSixLaneChart(const SimfileSong& song, std::size_t index) {
    const std::vector<std::size_t> six = SixLaneCharts(song);
    // `index` counts six-lane charts from 0 and the message counts from 1: index 2 in a file with
    // one such chart gives "1 six-lane chart, not 3".
    if (index >= six.size()) {
        throw Error("The file holds " + std::to_string(six.size()) + " six-lane chart" +
                    (six.size() == 1 ? "" : "s") + ", not " + std::to_string(index + 1));
    }
    const SimfileChart& chart = song.charts[six[index]];
    ReadChart read = ChartFromNoteData(ReadNoteData(chart.notes), chart.timing);
    read.chart.title = song.title;
    read.chart.musicFile = song.music;
    return read;
}

// Snaps every note to the nearest row, sorts the rows, then writes them measure by measure in one
// sweep. `at` only moves forward in that sweep, so each measure has to use up all its own rows
// before the next begins.
RowLayout LayOutRows(const SongChart& chart, const std::string& format) {
    if (chart.map.empty()) {
        throw Error("A tempo map is needed for " + format);
    }
    RowLayout layout;
    // Every note is looked at, so the chart's notes need not be in time order here.
    double earliest = chart.map.segments().front().beatMs;
    for (const ChartNote& note : chart.notes) {
        earliest = std::min(earliest, static_cast<double>(note.timeMs));
    }
    layout.timing = TimingOfMap(chart.map, earliest);
    const BeatClock clock(layout.timing);

    std::vector<std::pair<std::int64_t, int>> rows; // row from beat 0, lane
    rows.reserve(chart.notes.size());
    for (const ChartNote& note : chart.notes) {
        // A note before beat 0 goes to row 0, as no row comes before it.
        const auto row =
            std::max<std::int64_t>(0, std::llround(clock.beatAt(note.timeMs) * kRowsPerBeat));
        // The row is turned back into a time to see how far the note shifted: one at 1003 ms whose
        // row falls at 1000 ms counts as moved by 3.
        const std::int32_t back = RoundMs(clock.msAt(static_cast<double>(row) / kRowsPerBeat));
        const std::int64_t moved = std::abs(static_cast<std::int64_t>(back) - note.timeMs);
        if (moved > 0) {
            ++layout.moves.moved;
            layout.moves.maxMs =
                std::max(layout.moves.maxMs, static_cast<std::int32_t>(std::min<std::int64_t>(
                                                 moved, std::numeric_limits<std::int32_t>::max())));
        }
        rows.emplace_back(row, note.lane);
    }
    std::sort(rows.begin(), rows.end());
    // Two notes of one lane that snapped to the same row become one. unique drops only neighbours,
    // so the sort has to come first.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    std::string& text = layout.noteData;
    // A chart without notes still gets one measure.
    const std::int64_t measures = rows.empty() ? 1 : rows.back().first / kRowsPerMeasure + 1;
    std::size_t at = 0;
    for (std::int64_t measure = 0; measure < measures; ++measure) {
        const std::int64_t first = measure * kRowsPerMeasure;
        std::size_t end = at;
        while (end < rows.size() && rows[end].first < first + kRowsPerMeasure) {
            ++end;
        }
        // The first candidate whose step meets every note wins: notes on whole beats need 4 rows,
        // one half a beat in needs 8, one a third of a beat in needs 12. An empty measure passes
        // at once with 4.
        std::int64_t count = kMeasureRows.back();
        for (const std::int64_t candidate : kMeasureRows) {
            const std::int64_t step = kRowsPerMeasure / candidate;
            if (std::all_of(rows.begin() + static_cast<std::ptrdiff_t>(at),
                            rows.begin() + static_cast<std::ptrdiff_t>(end),
                            [&](const auto& row) { return (row.first - first) % step == 0; })) {
                count = candidate;
                break;
            }
        }
        const std::int64_t step = kRowsPerMeasure / count;
        if (measure > 0) {
            text += ",\n";
        }
        for (std::int64_t line = 0; line < count; ++line) {
            std::string cells(kChartLanes, '0');
            // Sorting put the lanes of one row side by side, so notes struck together fill one
            // line. A lane is used as an index into `cells` and must be below kChartLanes.
            while (at < end && rows[at].first == first + line * step) {
                cells[static_cast<std::size_t>(rows[at].second)] = '1';
                ++at;
            }
            text += cells + '\n';
        }
    }
    // This `;` also closes the #NOTES tag that the writers open in front of the data.
    text += ";";
    return layout;
}

// A slash followed by another gets a space after it, so `a//b` becomes `a/ /b` and `///` becomes
// `/ / /`. With the line ends gone, a `#` in the text cannot begin a line and be taken for a new
// tag.
std::string TagValue(std::string_view text) {
    std::string value;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';') {
            value += ',';
        } else if (IsLineEnd(c)) {
            value += ' ';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            value += "/ ";
        } else {
            value += c;
        }
    }
    return value;
}

} // namespace zuvalo::charts
