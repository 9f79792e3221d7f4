/*
 * Reads and writes Keys6 .qua charts with a small line-based reader for the part of YAML they
 * need. ReadYaml sorts the text into top-level fields and lists of items, all still as strings,
 * and RequireKeys6 then refuses other modes before ReadQuaChart or QuaChartEntry uses them.
 * Numbers are parsed only when the chart is built, where a missing field and an unreadable one can
 * mean different things. The writer puts out the same layout the reader expects, with quoted text
 * going through Quoted and back through Scalar.
 */
#include "charts/QuaFile.h"

#include "base/Error.h"
#include "charts/ChartText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zuvalo::charts {
namespace {

using Fields = std::map<std::string, std::string>;

// The parts of a .qua the charts need: the top-level fields and the items of its lists, each a
// map of its own fields (deeper lists, such as an item's key sounds, are passed over).
struct QuaText {
    Fields top;
    // A list key with nothing under it is present with no items, while one written as "[]" is a
    // top-level field instead, so lookups here must handle a missing list.
    std::map<std::string, std::vector<Fields>> lists;
};

std::size_t Indent(std::string_view line) {
    std::size_t indent = 0;
    while (indent < line.size() && line[indent] == ' ') {
        ++indent;
    }
    return indent;
}

// A scalar as written: quotes taken off ('' stands for ' inside single quotes).
std::string Scalar(std::string_view text) {
    text = Trimmed(text);
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string value;
        // The loop stops before the closing quote. A doubled quote adds one character and skips
        // its twin: 'It''s' gives It's.
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            value += text[i];
            if (text[i] == '\'' && text[i + 1] == '\'') {
                ++i;
            }
        }
        return value;
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string value;
        for (std::size_t i = 1; i + 1 < text.size(); ++i) {
            // The backslash is dropped and the next character taken as it stands, so \" gives a
            // quote. The bound keeps the closing quote from being taken as an escaped character.
            if (text[i] == '\\' && i + 2 < text.size()) {
                ++i;
            }
            value += text[i];
        }
        return value;
    }
    return std::string(text);
}

// "Key: value" -> (Key, value); false for a line without a key.
bool KeyValue(std::string_view text, std::string& key, std::string& value) {
    // Splits at the first colon, so a value may hold more of them. A line that fails leaves both
    // outputs untouched.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    key = Trimmed(text.substr(0, colon));
    value = Scalar(text.substr(colon + 1));
    return true;
}

// Follows one list at a time by indentation. A top-level key closes the open list, a dash at the
// list's own indent starts an item, and a field two spaces further in belongs to that item.
// Anything else, such as a nested list under an item, is passed over.
QuaText ReadYaml(std::string_view text) {
    QuaText qua;
    std::string list;                           // the list being read, or empty
    std::size_t itemIndent = std::string::npos; // the indent of its items' dashes
    Fields* item = nullptr;
    for (const std::string_view line : SplitLines(WithoutBom(text))) {
        const std::string_view content = Trimmed(line);
        if (content.empty() || content.front() == '#') {
            continue;
        }
        const std::size_t indent = Indent(line);
        // The dash must stand alone or be followed by a space, so a value like "-1" is not taken
        // for an item.
        const bool dash = content.front() == '-' && (content.size() == 1 || content[1] == ' ');
        std::string key;
        std::string value;
        // Dashes may stand at indent 0 as well, so indent alone does not end a list.
        if (indent == 0 && !dash) {
            list.clear();
            item = nullptr;
            itemIndent = std::string::npos;
            if (KeyValue(content, key, value)) {
                // An empty value opens a list, since its items would follow on the next lines. A
                // value of '' lands here too; Get then finds no such top-level field and still
                // gives an empty string.
                if (value.empty()) {
                    list = key;
                    qua.lists[list];
                } else {
                    qua.top[key] = value;
                }
            }
            continue;
        }
        if (list.empty()) {
            continue;
        }
        // The first dash fixes the indent of the list's items. With items at 0, a dash at 2 under
        // "KeySounds:" belongs to a deeper list and starts no item here.
        if (dash && (itemIndent == std::string::npos || indent == itemIndent)) {
            itemIndent = indent;
            qua.lists[list].emplace_back();
            // Adding an item can move the vector's contents, so the pointer is set anew after each
            // one is added.
            item = &qua.lists[list].back();
            // The first field often shares the line with the dash: "- StartTime: 5" stores
            // StartTime here, and later fields come through the branch below.
            if (KeyValue(content.substr(1), key, value)) {
                (*item)[key] = value;
            }
        } else if (item != nullptr && !dash && indent == itemIndent + 2 &&
                   KeyValue(content, key, value)) {
            (*item)[key] = value;
        }
    }
    return qua;
}

std::string Get(const Fields& fields, const std::string& key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

void RequireKeys6(const QuaText& qua) {
    const std::string mode = Get(qua.top, "Mode");
    if (mode == "Keys6") {
        return;
    }
    // "Keys4" gives "4" for the message. A bare "Keys" has no number to show and falls to the
    // general error.
    if (mode.size() > 4 && mode.substr(0, 4) == "Keys") {
        throw Error("This chart has " + mode.substr(4) + " lanes (" + mode +
                    "); only six-lane charts can be opened");
    }
    throw Error("The chart's mode \"" + mode +
                "\" is not Keys6; only six-lane charts can be opened");
}

// The counterpart of Scalar: quotes are doubled, and line breaks become spaces because the reader
// takes a value from a single line.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            quoted += ' ';
            continue;
        }
        quoted += c;
        if (c == '\'') {
            quoted += '\'';
        }
    }
    return quoted + "'";
}

} // namespace

ReadChart ReadQuaChart(std::string_view text) {
    const QuaText qua = ReadYaml(text);
    RequireKeys6(qua);
    ReadChart read;
    read.chart.title = Get(qua.top, "Title");
    read.chart.musicFile = Get(qua.top, "AudioFile");

    std::vector<tempo::TempoSegment> segments;
    const auto timing = qua.lists.find("TimingPoints");
    for (const Fields& point : timing == qua.lists.end() ? std::vector<Fields>{} : timing->second) {
        double start = 0.0;
        double bpm = 0.0;
        const std::string startText = Get(point, "StartTime");
        // A missing StartTime counts as 0, but one that is there and unreadable drops the point.
        // Bpm has no such default: missing, unreadable, zero or negative, it drops the point as
        // well.
        if ((!startText.empty() && !ParseDecimal(startText, start)) ||
            !ParseDecimal(Get(point, "Bpm"), bpm) || !(bpm > 0.0)) {
            continue;
        }
        std::int64_t beats = 4;
        const std::string signature = Get(point, "Signature");
        // The signature can be the word "Triple" or a number of beats; any other word, or none,
        // means 4. The clamp below holds a number such as 0 to 1.
        if (signature == "Triple") {
            beats = 3;
        } else if (!ParseWhole(signature, beats)) {
            beats = 4;
        }
        segments.push_back(
            {start, bpm,
             static_cast<int>(std::clamp<std::int64_t>(beats, 1, tempo::kMaxBeatsPerBar))});
    }
    read.chart.map = tempo::TempoMap(std::move(segments));

    const auto objects = qua.lists.find("HitObjects");
    for (const Fields& object :
         objects == qua.lists.end() ? std::vector<Fields>{} : objects->second) {
        double start = 0.0;
        std::int64_t lane = 0;
        const std::string startText = Get(object, "StartTime");
        // The lane has to be present and within 1 to 6; the check comes before the cast below,
        // which would wrap larger numbers into other lanes.
        if ((!startText.empty() && !ParseDecimal(startText, start)) ||
            !ParseWhole(Get(object, "Lane"), lane) || lane < 1 || lane > kChartLanes) {
            continue;
        }
        double end = 0.0;
        // A missing EndTime fails to parse and one of 0 means no hold, so neither is counted.
        if (ParseDecimal(Get(object, "EndTime"), end) && end > 0.0) {
            ++read.counts.holds;
        }
        read.chart.notes.push_back({RoundMs(start), static_cast<std::uint8_t>(lane - 1)});
    }
    // The items may come in any order in the file, so the notes are sorted once all are in.
    SortNotes(read.chart.notes);
    return read;
}

ChartEntry QuaChartEntry(std::string_view text) {
    const QuaText qua = ReadYaml(text);
    RequireKeys6(qua);
    const auto objects = qua.lists.find("HitObjects");
    // Counts the items of the list without checking their fields; a text without the list gives 0.
    return {std::string(), std::string(), Get(qua.top, "DifficultyName"),
            objects == qua.lists.end() ? 0 : objects->second.size()};
}

std::string WriteQuaChart(const SongChart& chart) {
    std::string text = "AudioFile: " + Quoted(chart.musicFile) + "\n";
    text += "SongPreviewTime: 0\nBackgroundFile: ''\nMapId: -1\nMapSetId: -1\nMode: Keys6\n";
    text += "Title: " + Quoted(chart.title) + "\n";
    text += "Artist: ''\nSource: ''\nTags: ''\nCreator: ''\nDifficultyName: ''\n"
            "Description: ''\nBPMDoesNotAffectScrollVelocity: true\nInitialScrollVelocity: 1\n"
            "EditorLayers: []\nCustomAudioSamples: []\nSoundEffects: []\nTimingPoints:\n";
    // The reader would take a text without timing points as having no map, so a chart without one
    // gains this 120 BPM point when written and read back.
    if (chart.map.empty()) {
        text += "- StartTime: 0\n  Bpm: 120\n";
    }
    for (const tempo::TempoSegment& segment : chart.map.segments()) {
        // Start times keep their fractions here, so a segment at 10.5 ms is written as 10.5.
        text += "- StartTime: " + FormatDecimal(segment.beatMs, 0) + "\n";
        text += "  Bpm: " + FormatDecimal(segment.bpm, 0) + "\n";
        // Only 3 beats a bar is written out; a point without a signature is read back as 4.
        if (segment.beatsPerBar == 3) {
            text += "  Signature: Triple\n";
        }
    }
    // This top-level key also ends the timing point list for ReadYaml, and HitObjects opens the
    // next one.
    text += "SliderVelocities: []\nHitObjects:\n";
    for (const ChartNote& note : chart.notes) {
        // Lanes count from 1 in the file, so lane 0 is written as 1 and the reader takes the 1 off
        // again.
        text += "- StartTime: " + std::to_string(note.timeMs) +
                "\n  Lane: " + std::to_string(note.lane + 1) + "\n  KeySounds: []\n";
    }
    return text;
}

} // namespace zuvalo::charts
