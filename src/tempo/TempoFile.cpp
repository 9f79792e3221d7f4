/*
 * Turns tempo maps into lines of text and back, and keeps them in a file beside the chart. Saving
 * formats the map and passes the text to the step file's writer; loading reads lines through the
 * step file's reader, splits them into fields and checks each segment before building the map. The
 * checks stop at the first bad line, and the error gains the file's path on its way out of
 * LoadTempoFile.
 */
#include "tempo/TempoFile.h"

#include "base/Error.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace zuvalo::tempo {
namespace {

constexpr std::string_view kTempoSuffix = ".tempo";
constexpr std::string_view kFieldsComment = "# BEAT_MS BPM BEATS_PER_BAR";
// Far beyond any tempo file; keeps a huge file from filling memory.
constexpr std::size_t kMaxTempoFileBytes = std::size_t{4} * 1024 * 1024;
// Song times a first beat may have, in ms (the step file's signed 32-bit range).
constexpr double kMaxBeatMs = 2147483647.0;

// `value` with `decimals` decimals, trailing zeros dropped down to `kept` decimals.
std::string Fixed(double value, int decimals, int kept) {
    // With 3 decimals and 2 kept, 1234.56 is printed as "1234.560" and cut to "1234.56"; with 6
    // and 3, 128 ends as "128.000". With 0 decimals there is no point in the text, so the zeros of
    // a whole number such as 300 stay.
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed, decimals);
    std::string text(buffer.data(), error == std::errc{} ? end : buffer.data());
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        const std::size_t shortest = point + 1 + static_cast<std::size_t>(kept);
        while (text.size() > shortest && text.back() == '0') {
            text.pop_back();
        }
    }
    // A tiny negative time such as -0.0004 rounds to "-0.000" and is trimmed to "-0.00"; the sign
    // is dropped.
    return text == "-0.00" ? "0.00" : text;
}

// The fields are views into `line`, which must outlive them. Blanks at either end give no empty
// field, so ParseTempoLines can look at the first character of the first field once it knows there
// is one.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') {
            ++end;
        }
        if (end > at) {
            fields.push_back(line.substr(at, end - at));
        }
        at = end;
    }
    return fields;
}

// from_chars takes no leading '+', so one is removed first. The whole text must be used up: for a
// whole number, "4.5" stops at the point and is refused.
template <typename Number> bool ParseNumber(std::string_view text, Number& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

[[noreturn]] void Refuse(std::size_t lineNumber, const std::string& why) {
    throw Error("Line " + std::to_string(lineNumber) + ": " + why);
}

} // namespace

std::string TempoFileNameFor(const std::string& chartFileName) {
    const std::string stem =
        HasStepFileSuffix(chartFileName)
            ? chartFileName.substr(0, chartFileName.size() - kStepFileSuffix.size() - 1)
            : chartFileName;
    return stem + std::string(kTempoSuffix);
}

std::string FormatTempoText(const TempoMap& map) {
    std::string text(kFieldsComment);
    text += '\n';
    for (const TempoSegment& segment : map.segments()) {
        text += Fixed(segment.beatMs, 3, 2) + ' ' + Fixed(segment.bpm, 6, 3) + ' ' +
                std::to_string(segment.beatsPerBar) + '\n';
    }
    return text;
}

TempoMap ParseTempoLines(const StepList& lines) {
    std::vector<TempoSegment> segments;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Counted from 1 and with skipped lines included, so the number matches what an editor
        // shows.
        const std::size_t number = i + 1;
        const auto fields = Fields(lines[i]);
        if (fields.empty() || fields.front().front() == '#') {
            continue;
        }
        TempoSegment segment;
        if (fields.size() != 3 || !ParseNumber(fields[0], segment.beatMs) ||
            !ParseNumber(fields[1], segment.bpm) || !ParseNumber(fields[2], segment.beatsPerBar)) {
            Refuse(number, "\"" + lines[i] + "\" is not BEAT_MS BPM BEATS_PER_BAR");
        }
        // Written as a negated comparison so that "nan", which from_chars reads as a number, is
        // refused too; the tempo check below does the same.
        if (!(std::abs(segment.beatMs) <= kMaxBeatMs)) {
            Refuse(number, "the first beat " + std::string(fields[0]) + " is not a song time");
        }
        if (!(segment.bpm >= kMinBpm && segment.bpm <= kMaxBpm)) {
            Refuse(number, "the tempo " + std::string(fields[1]) + " is not between " +
                               Fixed(kMinBpm, 0, 0) + " and " + Fixed(kMaxBpm, 0, 0) + " BPM");
        }
        if (segment.beatsPerBar < 1 || segment.beatsPerBar > kMaxBeatsPerBar) {
            Refuse(number, "beats per bar " + std::string(fields[2]) + " is not between 1 and " +
                               std::to_string(kMaxBeatsPerBar));
        }
        // The same gap the TempoMap constructor asks for. The constructor would silently drop a
        // closer segment; refusing it here tells the author which line is at fault.
        if (!segments.empty() && segment.beatMs - segments.back().beatMs < 2 * kSameLineMs) {
            Refuse(number, "the first beat " + std::string(fields[0]) +
                               " is not after the segment before it");
        }
        segments.push_back(segment);
    }
    return TempoMap(std::move(segments));
}

std::optional<TempoMap> LoadTempoFile(const std::string& fileName) {
    // Only a file that does not exist means "no map". After other stat failures the load is still
    // tried, so that they are not mistaken for a chart without a tempo file.
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0 && errno == ENOENT) {
        return std::nullopt;
    }
    StepList lines;
    LoadStepFile(fileName, lines, kMaxTempoFileBytes);
    try {
        return ParseTempoLines(lines);
    } catch (const Error& error) {
        throw Error("Cannot read tempo file \"" + FullPath(fileName) + "\". " + error.what());
    }
}

void SaveTempoFile(const TempoMap& map, const std::string& fileName, const WriteFunction& write) {
    SaveTextFile(FormatTempoText(map), fileName, write);
}

} // namespace zuvalo::tempo
