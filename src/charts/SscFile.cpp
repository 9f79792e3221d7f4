/*
 * Reads and writes charts as .ssc text on top of the shared simfile code. While reading, the first
 * #NOTEDATA divides the tags: those before it describe the song, and those after it go to the
 * latest chart. Writing puts the timing in the song's part, ahead of a single chart.
 */
#include "charts/SscFile.h"

#include "charts/ChartText.h"
#include "charts/Simfile.h"

namespace zuvalo::charts {
namespace {

// A chart's own timing tags take the place of the song's, each kind on its own.
SimfileSong ReadSong(std::string_view text) {
    SimfileSong song;
    BeatTiming songTiming;
    for (const SimfileTag& tag : ReadSimfileTags(text)) {
        if (tag.name == "NOTEDATA") {
            song.charts.push_back({});
            // A copy, so a chart with only a #BPMS of its own keeps the song's offset and stops,
            // and its changes do not reach other charts.
            song.charts.back().timing = songTiming;
        } else if (song.charts.empty()) {
            if (tag.name == "TITLE") {
                song.title = Trimmed(tag.value);
            } else if (tag.name == "MUSIC") {
                song.music = Trimmed(tag.value);
            } else {
                ReadTimingTag(tag, songTiming);
            }
        } else {
            SimfileChart& chart = song.charts.back();
            if (tag.name == "STEPSTYPE") {
                chart.stepsType = Trimmed(tag.value);
            } else if (tag.name == "DESCRIPTION" || tag.name == "CHARTNAME") {
                // Whichever of the two tags first brings a text wins, in file order.
                if (chart.description.empty()) {
                    chart.description = Trimmed(tag.value);
                }
            } else if (tag.name == "DIFFICULTY") {
                chart.difficulty = Trimmed(tag.value);
            } else if (tag.name == "METER") {
                chart.meter = Trimmed(tag.value);
            } else if (tag.name == "NOTES" || tag.name == "NOTES2") {
                chart.notes = tag.value;
            } else {
                ReadTimingTag(tag, chart.timing);
            }
        }
    }
    return song;
}

} // namespace

std::vector<ChartEntry> ListSscCharts(std::string_view text) {
    return SixLaneEntries(ReadSong(text));
}

ReadChart ReadSscChart(std::string_view text, std::size_t index) {
    return ReadSixLaneChart(ReadSong(text), index);
}

std::string WriteSscChart(const SongChart& chart, MoveReport& moves) {
    const RowLayout layout = LayOutRows(chart, ".ssc");
    moves = layout.moves;
    std::string text = "#VERSION:0.83;\n";
    text += "#TITLE:" + TagValue(chart.title) + ";\n";
    text += "#MUSIC:" + TagValue(chart.musicFile) + ";\n";
    text += FormatTimingTags(layout.timing, true);
    // Four beats a measure from beat 0 on, which is how LayOutRows divides the rows.
    text += "#TIMESIGNATURES:0.000=4=4;\n";
    // #NOTES is left open here, because the layout's note data ends with the `;`.
    text += "\n#NOTEDATA:;\n#STEPSTYPE:dance-solo;\n#DESCRIPTION:;\n#DIFFICULTY:Edit;\n"
            "#METER:1;\n#NOTES:\n";
    text += layout.noteData + "\n";
    return text;
}

} // namespace zuvalo::charts
