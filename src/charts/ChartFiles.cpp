/*
 * Chooses a reader or writer by the ending of a file name and carries charts between disk and
 * memory through it. ListChartFile, LoadChartFile and SaveChartFile each settle the format with
 * RequireChartFormat before they touch the file. Step files then take their own path, line by
 * line, while the other four formats pass as one text through ListCharts, ReadChartText or
 * WriteChartText. Those three throw for the step format, so callers have to branch on it first.
 * Chart indexes count from 0, but error messages show them from 1.
 */
#include "charts/ChartFiles.h"

#include "base/Error.h"
#include "charts/ChartText.h"
#include "charts/OsuFile.h"
#include "charts/QuaFile.h"
#include "charts/SmFile.h"
#include "charts/SscFile.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"
#include "tempo/TempoFile.h"

namespace zuvalo::charts {
namespace {

std::string BaseName(const std::string& fileName) {
    const std::size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Joins the loaded lines into one text with a '\n' after each, the last included, so the text
// readers get the same line ends whatever the file used. The size limit is passed here because
// these files are read whole into memory.
std::string ReadText(const std::string& fileName) {
    StepList lines;
    LoadStepFile(fileName, lines, kMaxChartFileBytes);
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

ReadChart LoadStepChart(const std::string& fileName) {
    StepList lines;
    LoadStepFile(fileName, lines);
    ReadChart read;
    for (const std::string& line : lines) {
        // The try sits inside the loop so that a bad line costs only itself; around the loop it
        // would drop every note after the first bad line.
        try {
            const ParsedStep step = ParseStepLine(line);
            // A line that parses but whose letter belongs to no lane gives a null pointer and is
            // left out too.
            if (const Lane* lane = LaneForLetter(step.letter)) {
                // Indicators count from 1 and chart lanes from 0, so indicator 1 becomes lane 0.
                read.chart.notes.push_back(
                    {step.timeMs, static_cast<std::uint8_t>(lane->indicator - 1)});
            }
        } catch (const Error&) {
            // a line that is no note is left out, as the previewer leaves it out
        }
    }
    SortNotes(read.chart.notes);
    // Without a tempo file the result holds no value and the chart keeps the map it was made with.
    if (auto map = tempo::LoadTempoFile(tempo::TempoFileNameFor(fileName))) {
        read.chart.map = std::move(*map);
    }
    return read;
}

} // namespace

ChartFormat RequireChartFormat(const std::string& fileName) {
    const auto format = ChartFormatOf(fileName);
    if (!format) {
        throw Error("\"" + BaseName(fileName) +
                    "\" is not a chart file: its name must end in .zvl, .sm, .ssc, .osu or .qua");
    }
    return *format;
}

std::optional<ChartFormat> ChartFormatOf(const std::string& fileName) {
    const std::string name = BaseName(fileName);
    const std::size_t dot = name.find_last_of('.');
    // A dot at the front is part of the name, not an ending: ".osu" alone has no format, while
    // "a.osu" has one. Working on the base name keeps a dot in a folder name from counting.
    if (dot == std::string::npos || dot == 0) {
        return std::nullopt;
    }
    const std::string ending = Lowered(name.substr(dot));
    for (const ChartFormat format : {ChartFormat::Zvl, ChartFormat::Sm, ChartFormat::Ssc,
                                     ChartFormat::Osu, ChartFormat::Qua}) {
        if (ending == FormatEnding(format)) {
            return format;
        }
    }
    return std::nullopt;
}

std::string FormatEnding(ChartFormat format) {
    switch (format) {
    case ChartFormat::Zvl:
        return ".zvl";
    case ChartFormat::Sm:
        return ".sm";
    case ChartFormat::Ssc:
        return ".ssc";
    case ChartFormat::Osu:
        return ".osu";
    case ChartFormat::Qua:
        return ".qua";
    }
    return {};
}

bool NeedsTempoMap(ChartFormat format) {
    return format == ChartFormat::Sm || format == ChartFormat::Ssc;
}

std::vector<ChartEntry> ListCharts(ChartFormat format, std::string_view text) {
    switch (format) {
    case ChartFormat::Sm:
        return ListSmCharts(text);
    case ChartFormat::Ssc:
        return ListSscCharts(text);
    case ChartFormat::Osu:
        return {OsuChartEntry(text)};
    case ChartFormat::Qua:
        return {QuaChartEntry(text)};
    case ChartFormat::Zvl:
        break;
    }
    throw Error("A step file is not read as text of another game");
}

ReadChart ReadChartText(ChartFormat format, std::string_view text, std::size_t index) {
    switch (format) {
    case ChartFormat::Sm:
        return ReadSmChart(text, index);
    case ChartFormat::Ssc:
        return ReadSscChart(text, index);
    case ChartFormat::Osu:
    case ChartFormat::Qua:
        // These formats hold one chart, so only index 0 is valid; index 1 gives "not 2" in the
        // message.
        if (index > 0) {
            throw Error("The file holds 1 six-lane chart, not " + std::to_string(index + 1));
        }
        return format == ChartFormat::Osu ? ReadOsuChart(text) : ReadQuaChart(text);
    case ChartFormat::Zvl:
        break;
    }
    throw Error("A step file is not read as text of another game");
}

std::string WriteChartText(ChartFormat format, const SongChart& chart, MoveReport& moves) {
    // Clears whatever the caller's report held from an earlier write. The .osu and .qua writers
    // take no report, so for them it stays empty.
    moves = {};
    switch (format) {
    case ChartFormat::Sm:
        return WriteSmChart(chart, moves);
    case ChartFormat::Ssc:
        return WriteSscChart(chart, moves);
    case ChartFormat::Osu:
        return WriteOsuChart(chart);
    case ChartFormat::Qua:
        return WriteQuaChart(chart);
    case ChartFormat::Zvl:
        break;
    }
    throw Error("A step file is not written as text of another game");
}

std::vector<ChartEntry> ListChartFile(const std::string& fileName) {
    const ChartFormat format = RequireChartFormat(fileName);
    if (format == ChartFormat::Zvl) {
        // The whole step file is parsed just to list it, so the count covers the notes kept and
        // not the lines left out.
        const ReadChart read = LoadStepChart(fileName);
        return {ChartEntry{{}, {}, ChartNameOf(fileName), read.chart.notes.size()}};
    }
    return ListCharts(format, ReadText(fileName));
}

ReadChart LoadChartFile(const std::string& fileName, std::size_t index) {
    const ChartFormat format = RequireChartFormat(fileName);
    if (format == ChartFormat::Zvl) {
        if (index > 0) {
            throw Error("A step file holds 1 chart, not " + std::to_string(index + 1));
        }
        return LoadStepChart(fileName);
    }
    return ReadChartText(format, ReadText(fileName), index);
}

MoveReport SaveChartFile(const SongChart& chart, const std::string& fileName) {
    const ChartFormat format = RequireChartFormat(fileName);
    MoveReport moves;
    if (format == ChartFormat::Zvl) {
        StepList lines;
        lines.reserve(chart.notes.size());
        for (const ChartNote& note : chart.notes) {
            // at() throws for a lane outside the table, and since all lines are built before the
            // save, such a note stops it before anything is written.
            lines.push_back(FormatStepLine(kLanes.at(note.lane), note.timeMs));
        }
        SaveStepFile(lines, fileName);
        if (!chart.map.empty()) {
            tempo::SaveTempoFile(chart.map, tempo::TempoFileNameFor(fileName));
        }
        return moves;
    }
    // The text is made as an argument, so it is complete before SaveTextFile runs; a writer that
    // throws leaves the disk untouched.
    SaveTextFile(WriteChartText(format, chart, moves), fileName, {});
    return moves;
}

std::string ChartNameOf(const std::string& fileName) {
    const std::string name = BaseName(fileName);
    const std::size_t dot = name.find_last_of('.');
    // Only the last ending goes: "song.v2.sm" gives "song.v2". A name such as ".osu" is kept
    // whole, so the result is not empty for it.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace zuvalo::charts
