/*
 * Reads and writes charts as .sm text on top of the shared simfile code. Reading gathers the song
 * and its charts from the tags before a six-lane chart is listed or opened; writing lays the chart
 * out on rows and puts the song's tags in front.
 */
#include "charts/SmFile.h"

#include "charts/ChartText.h"
#include "charts/Simfile.h"

namespace zuvalo::charts {
namespace {

// One #NOTES tag's fields: steps type, description, difficulty, meter, radar values, notes.
constexpr std::size_t kNotesFields = 6;

// Every chart plays by the song's timing, whichever tags come after it.
SimfileSong ReadSong(std::string_view text) {
    SimfileSong song;
    BeatTiming timing;
    for (const SimfileTag& tag : ReadSimfileTags(text)) {
        if (tag.name == "NOTES") {
            const std::vector<std::string> fields = SplitParts(tag.value, ':');
            // A #NOTES tag with too few fields is passed over. The fifth field, the radar values,
            // is not kept.
            if (fields.size() >= kNotesFields) {
                song.charts.push_back({fields[0], fields[1], fields[2], fields[3], fields[5], {}});
            }
        } else if (tag.name == "TITLE") {
            song.title = Trimmed(tag.value);
        } else if (tag.name == "MUSIC") {
            song.music = Trimmed(tag.value);
        } else {
            // The result is not needed: a tag that is no timing tag is simply ignored.
            ReadTimingTag(tag, timing);
        }
    }
    for (SimfileChart& chart : song.charts) {
        chart.timing = timing;
    }
    return song;
}

} // namespace

std::vector<ChartEntry> ListSmCharts(std::string_view text) {
    return SixLaneEntries(ReadSong(text));
}

ReadChart ReadSmChart(std::string_view text, std::size_t index) {
    return ReadSixLaneChart(ReadSong(text), index);
}

std::string WriteSmChart(const SongChart& chart, MoveReport& moves) {
    const RowLayout layout = LayOutRows(chart, ".sm");
    moves = layout.moves;
    std::string text;
    text += "#TITLE:" + TagValue(chart.title) + ";\n";
    text += "#MUSIC:" + TagValue(chart.musicFile) + ";\n";
    text += FormatTimingTags(layout.timing, false);
    // Five fields, each ending in `:`. The layout's note data follows as the sixth and brings the
    // closing `;`.
    text += "\n#NOTES:\n     dance-solo:\n     :\n     Edit:\n     1:\n"
            "     0.000,0.000,0.000,0.000,0.000:\n";
    text += layout.noteData + "\n";
    return text;
}

} // namespace zuvalo::charts
