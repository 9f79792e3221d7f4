/*
 * Turns osu!mania 6K text into a chart and back. Both reading functions first split the text with
 * ReadSections and then call RequireSixKeys, so a chart of another mode or key count is refused
 * before its lines are used. Beat lengths in ms become tempos through TempoOfBeatLength on the way
 * in, and the writer divides the same way to get them back. Lanes are x positions in the file and
 * are worked out from the width of the playfield in both directions.
 */
#include "charts/OsuFile.h"

#include "base/Error.h"
#include "charts/ChartText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace zuvalo::charts {
namespace {

constexpr double kMsPerMinute = 60000.0;
constexpr double kPlayfieldWidth = 512.0;
constexpr int kHoldType = 128; // the hit object type's bit for an osu!mania long note

// The two line lists are views into the text given to ReadSections, so that text must live as long
// as this struct; the values are copies.
struct OsuText {
    std::map<std::string, std::string> values; // "Section.Key" -> value
    std::vector<std::string_view> timingPoints;
    std::vector<std::string_view> hitObjects;
};

// Keys are stored with their section, so equal keys in two sections do not clash; a key repeated
// within one section keeps its last value. The format line at the top has no colon and falls
// through.
OsuText ReadSections(std::string_view text) {
    OsuText osu;
    std::string section;
    for (const std::string_view raw : SplitLines(WithoutBom(text))) {
        const std::string_view line = Trimmed(raw);
        if (line.empty() || line.substr(0, 2) == "//") {
            continue;
        }
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (section == "TimingPoints") {
            osu.timingPoints.push_back(line);
        } else if (section == "HitObjects") {
            // Only the first colon splits, so "Title:Re:Start" keeps "Re:Start" as its value.
            osu.hitObjects.push_back(line);
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            osu.values[section + '.' + std::string(Trimmed(line.substr(0, colon)))] =
                Trimmed(line.substr(colon + 1));
        }
    }
    return osu;
}

std::string ValueOf(const OsuText& osu, const std::string& key) {
    const auto found = osu.values.find(key);
    return found == osu.values.end() ? std::string() : found->second;
}

// Empty fields are kept so that positions stay fixed: "0,,4" gives three fields. After the last
// comma the length passed to substr is larger than what remains, and substr stops at the end of
// the line.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(',', start);
        fields.emplace_back(Trimmed(line.substr(start, end - start)));
        if (end == std::string_view::npos) {
            return fields;
        }
        start = end + 1;
    }
}

void RequireSixKeys(const OsuText& osu) {
    // A missing or unreadable Mode leaves this at 0 and is refused, as 0 is not mania's 3. The key
    // count below works the same way.
    double mode = 0.0;
    ParseDecimal(ValueOf(osu, "General.Mode"), mode);
    if (mode != 3.0) {
        throw Error("This is an osu! chart for another mode (Mode: " + FormatDecimal(mode, 0) +
                    "); only osu!mania charts can be opened");
    }
    double keys = 0.0;
    ParseDecimal(ValueOf(osu, "Difficulty.CircleSize"), keys);
    if (keys != 6.0) {
        const std::string count = FormatDecimal(keys, 0);
        throw Error("This chart has " + count + " lanes (osu!mania " + count +
                    "K); only six-lane charts can be opened");
    }
}

std::string OsuTime(double ms) {
    return std::to_string(RoundMs(ms));
}

} // namespace

// Rounds to six decimals only when the result lies within a billionth of the tempo. A beat of 350
// ms gives 171.428571428..., which is about 4.3e-7 from its rounded form and over the limit of
// 1.7e-7, so it stays as it is. The beat length must not be 0.
double TempoOfBeatLength(double beatLengthMs) {
    const double bpm = kMsPerMinute / beatLengthMs;
    const double snapped = std::round(bpm * 1e6) / 1e6;
    return std::abs(bpm - snapped) < 1e-9 * bpm ? snapped : bpm;
}

ReadChart ReadOsuChart(std::string_view text) {
    const OsuText osu = ReadSections(text);
    RequireSixKeys(osu);
    ReadChart read;
    read.chart.title = ValueOf(osu, "Metadata.Title");
    read.chart.musicFile = ValueOf(osu, "General.AudioFilename");

    std::vector<tempo::TempoSegment> segments;
    for (const std::string_view line : osu.timingPoints) {
        const std::vector<std::string> fields = Fields(line);
        double time = 0.0;
        double beatLength = 0.0;
        if (fields.size() < 2 || !ParseDecimal(fields[0], time) ||
            !ParseDecimal(fields[1], beatLength)) {
            continue;
        }
        // Lines too short to have the seventh field are judged by the sign of the beat length;
        // where the field is there and readable, it decides.
        std::int64_t uninherited = beatLength > 0.0 ? 1 : 0;
        if (fields.size() >= 7) {
            ParseWhole(fields[6], uninherited);
        }
        std::int64_t meter = 4;
        if (fields.size() >= 3) {
            ParseWhole(fields[2], meter);
        }
        // The beat length is tested again because the field can say 1 beside a zero or negative
        // length, which gives no usable tempo.
        if (uninherited != 0 && beatLength > 0.0) {
            segments.push_back(
                {time, TempoOfBeatLength(beatLength),
                 static_cast<int>(std::clamp<std::int64_t>(meter, 1, tempo::kMaxBeatsPerBar))});
        }
    }
    read.chart.map = tempo::TempoMap(std::move(segments));

    read.chart.notes.reserve(osu.hitObjects.size());
    for (const std::string_view line : osu.hitObjects) {
        const std::vector<std::string> fields = Fields(line);
        double x = 0.0;
        double time = 0.0;
        std::int64_t type = 0;
        if (fields.size() < 4 || !ParseDecimal(fields[0], x) || !ParseDecimal(fields[2], time) ||
            !ParseWhole(fields[3], type)) {
            continue;
        }
        // x 213 gives 2.49 and so column 2; x 512 gives 6 and is held to 5. The clamp comes before
        // the cast because a double outside the range of the small integer type has no defined
        // conversion.
        const double column = std::clamp(std::floor(x * kChartLanes / kPlayfieldWidth), 0.0,
                                         static_cast<double>(kChartLanes - 1));
        // A long note is counted here, but only its start goes into the chart.
        read.counts.holds += (type & kHoldType) != 0 ? 1 : 0;
        read.chart.notes.push_back({RoundMs(time), static_cast<std::uint8_t>(column)});
    }
    SortNotes(read.chart.notes);
    return read;
}

ChartEntry OsuChartEntry(std::string_view text) {
    const OsuText osu = ReadSections(text);
    RequireSixKeys(osu);
    // The note count is the number of hit object lines, none of which is parsed for a listing.
    return {std::string(), ValueOf(osu, "Difficulty.OverallDifficulty"),
            ValueOf(osu, "Metadata.Version"), osu.hitObjects.size()};
}

std::string WriteOsuChart(const SongChart& chart) {
    std::string text = "osu file format v14\n\n[General]\n";
    text += "AudioFilename: " + chart.musicFile + "\n";
    text += "AudioLeadIn: 0\nPreviewTime: -1\nCountdown: 0\nSampleSet: Normal\n"
            "StackLeniency: 0.7\nMode: 3\nLetterboxInBreaks: 0\nSpecialStyle: 0\n"
            "WidescreenStoryboard: 0\n\n[Metadata]\n";
    text += "Title:" + chart.title + "\nTitleUnicode:" + chart.title + "\n";
    text += "Artist:\nArtistUnicode:\nCreator:\nVersion:6K\nSource:\nTags:\nBeatmapID:0\n"
            "BeatmapSetID:-1\n\n[Difficulty]\nHPDrainRate:5\nCircleSize:6\n"
            "OverallDifficulty:5\nApproachRate:5\nSliderMultiplier:1.4\nSliderTickRate:1\n\n"
            "[Events]\n//Background and Video events\n\n[TimingPoints]\n";
    if (chart.map.empty()) {
        text += "0,500,4,1,0,100,1,0\n";
    }
    for (const tempo::TempoSegment& segment : chart.map.segments()) {
        // A tempo of 120 is written as a beat of 500 ms. The beat length keeps all its decimals,
        // though the start time is rounded to a whole ms.
        text += OsuTime(segment.beatMs) + ',' + FormatDecimal(kMsPerMinute / segment.bpm, 0) + ',' +
                std::to_string(segment.beatsPerBar) + ",1,0,100,1,0\n";
    }
    text += "\n\n[HitObjects]\n";
    for (const ChartNote& note : chart.notes) {
        // Takes the middle of the lane's column, rounded down: lane 0 gives 42 and lane 5 gives
        // 469. Reading 469 back gives 5.49, so lane 5 again; the middle leaves room on both sides.
        const int x = static_cast<int>(
            std::floor((2 * note.lane + 1) * kPlayfieldWidth / (2.0 * kChartLanes)));
        text += std::to_string(x) + ",192," + std::to_string(note.timeMs) + ",1,0,0:0:0:0:\n";
    }
    return text;
}

} // namespace zuvalo::charts
