// The other games' charts:
// - convert.roundtrip_max_ms: charts of 10 000 notes on their grids (every divisor from 1 to 16,
//   triplets too) under maps with tempo changes, fractional tempi and first beats, through .sm,
//   .ssc, .osu and .qua and back: the largest difference of a note's time, in ms.
// - convert.ms.100k: a 100 000-note .ssc read, then written as .osu, the median of 11. Beside it
//   the same notes read and written as step file lines (the program's own format) as a baseline.
#include "media/BenchSupport.h"

#include "charts/ChartFiles.h"
#include "stepdata/StepLine.h"
#include "stepdata/StepText.h"
#include "tempo/Grid.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

using namespace zuvalo;
using zuvalo::bench::Clock;
using zuvalo::bench::Percentile;

namespace {

double Milliseconds(Clock::duration d) {
    // The floating-point millisecond duration keeps the fraction of a millisecond, which a cast to
    // whole milliseconds would cut off.
    return std::chrono::duration<double, std::milli>(d).count();
}

void Require(bool condition, const char* what) {
    // Exits at the first failed check with status 1. main writes the figures last, so a conversion
    // that lost or changed notes leaves no figures from that run.
    if (!condition) {
        std::fprintf(stderr, "bench_charts: %s\n", what);
        std::exit(1);
    }
}

// A map whose segments start `beats` whole beats after the one before.
tempo::TempoMap Map(double firstBeatMs, const std::vector<std::pair<double, int>>& tempi,
                    int beats) {
    std::vector<tempo::TempoSegment> segments;
    double at = firstBeatMs;
    for (const auto& [bpm, beatsPerBar] : tempi) {
        segments.push_back({at, bpm, beatsPerBar});
        // The next segment starts exactly where this one's beats end, so its first beat falls on a
        // beat of the previous tempo. With 64 beats at 128 BPM from 1234.5 ms, it starts 64 *
        // 60000 / 128 = 30000 ms later, at 31234.5 ms.
        at += beats * 60000.0 / bpm;
    }
    return tempo::TempoMap(std::move(segments));
}

// `count` notes (fewer where two land on one line of one lane) on the map's lines at random
// divisors within the first `untilMs`.
charts::SongChart OnGrid(const tempo::TempoMap& map, int count, double untilMs,
                         std::uint32_t seed) {
    // The generator is seeded by the caller, so repeated runs of one build measure the same notes.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> time(0.0, untilMs);
    std::uniform_int_distribution<std::size_t> divisor(0, tempo::kDivisors.size() - 1);
    std::uniform_int_distribution<int> lane(0, charts::kChartLanes - 1);
    charts::SongChart chart;
    chart.map = map;
    chart.title = "Bench";
    chart.musicFile = "song.ogg";
    for (int i = 0; i < count; ++i) {
        // The random time is cut to whole milliseconds, then moved to a line of a randomly picked
        // divisor, so the chart mixes coarse and fine grids within one tempo segment.
        chart.notes.push_back({tempo::SnapMs(map, static_cast<std::int32_t>(time(random)),
                                             tempo::kDivisors[divisor(random)]),
                               static_cast<std::uint8_t>(lane(random))});
    }
    // Sorting has to come first: std::unique drops only neighbouring duplicates. The chart can
    // therefore end up with fewer notes than `count`.
    charts::SortNotes(chart.notes);
    chart.notes.erase(std::unique(chart.notes.begin(), chart.notes.end()), chart.notes.end());
    return chart;
}

double RoundTripMaxMs() {
    // The last map has a single segment, so its beat count of 1 has no effect; the one before it
    // starts ahead of time zero.
    const std::vector<tempo::TempoMap> maps{
        Map(1234.5, {{128.0, 4}, {140.0, 4}, {97.125, 3}, {174.3, 4}}, 64),
        Map(0.0, {{120.0, 4}, {175.5, 4}, {60.0, 4}, {200.0, 7}}, 32),
        Map(-200.25, {{91.7, 4}, {183.4, 4}}, 96),
        Map(87.0, {{133.0, 4}}, 1),
    };
    double worst = 0.0;
    std::uint32_t seed = 1;
    for (const tempo::TempoMap& map : maps) {
        // Each map gets its own seed, so the four charts do not share one sequence of random
        // times.
        const charts::SongChart chart = OnGrid(map, 10'000, 600'000.0, seed++);
        for (const charts::ChartFormat format :
             {charts::ChartFormat::Sm, charts::ChartFormat::Ssc, charts::ChartFormat::Osu,
              charts::ChartFormat::Qua}) {
            charts::MoveReport moves;
            const auto back =
                charts::ReadChartText(format, charts::WriteChartText(format, chart, moves), 0);
            // The counts must match before the loop, which uses one index for both lists.
            Require(back.chart.notes.size() == chart.notes.size(), "notes lost on the way");
            for (std::size_t i = 0; i < chart.notes.size(); ++i) {
                // Notes are paired by position in the sorted list. Two notes that came back in
                // another order with different lanes end the run here instead of being counted as
                // a time error.
                Require(back.chart.notes[i].lane == chart.notes[i].lane, "a lane changed");
                worst = std::max(worst, std::abs(static_cast<double>(back.chart.notes[i].timeMs) -
                                                 chart.notes[i].timeMs));
            }
            // The largest move reported by the writer counts too, so the figure is never below
            // what the writer itself admits to.
            worst = std::max(worst, static_cast<double>(moves.maxMs));
        }
    }
    return worst;
}

std::pair<double, double> LargeChartMs() {
    // More notes are asked for than needed, because those landing on the same line and lane are
    // merged: up to 30 000 of the 130 000 may vanish and 100 000 still remain.
    const charts::SongChart chart =
        OnGrid(Map(500.0, {{150.0, 4}, {165.0, 4}, {142.5, 4}}, 256), 130'000, 3'600'000.0, 99);
    charts::SongChart large = chart;
    // The minimum keeps resize from padding a short chart with blank notes; a shortfall then fails
    // the next check. As the notes are sorted, the earliest ones are kept.
    large.notes.resize(std::min<std::size_t>(large.notes.size(), 100'000));
    Require(large.notes.size() == 100'000, "not 100 000 notes");
    charts::MoveReport moves;
    // Both input texts, this one and the step lines below, are made before any clock starts, so
    // preparing them is not part of either figure.
    const std::string ssc = charts::WriteChartText(charts::ChartFormat::Ssc, large, moves);
    StepList lines;
    for (const charts::ChartNote& note : large.notes) {
        lines.push_back(FormatStepLine(kLanes.at(note.lane), note.timeMs));
    }
    std::string stepText;
    for (const std::string& line : lines) {
        stepText += line + "\r\n";
    }
    std::vector<double> convert;
    std::vector<double> baseline;
    for (int run = 0; run < 11; ++run) {
        auto start = Clock::now();
        const charts::ReadChart read = charts::ReadChartText(charts::ChartFormat::Ssc, ssc, 0);
        const std::string osu = charts::WriteChartText(charts::ChartFormat::Osu, read.chart, moves);
        // The clock stops before the check, so only reading and writing are timed. The check also
        // uses both results.
        convert.push_back(Milliseconds(Clock::now() - start));
        Require(read.chart.notes.size() == 100'000 && !osu.empty(), "the .ssc read wrong");

        start = Clock::now();
        std::vector<charts::ChartNote> notes;
        for (const std::string& line : SplitStepText(stepText)) {
            const ParsedStep step = ParseStepLine(line);
            // A chart note's lane counts from 0 and a lane's indicator from 1, hence the
            // subtraction; the writing loop below uses the lane directly as an index into kLanes.
            notes.push_back({step.timeMs,
                             static_cast<std::uint8_t>(LaneForLetter(step.letter)->indicator - 1)});
        }
        std::string written;
        for (const charts::ChartNote& note : notes) {
            written += FormatStepLine(kLanes.at(note.lane), note.timeMs) + "\r\n";
        }
        baseline.push_back(Milliseconds(Clock::now() - start));
        // The rewritten text must equal the input byte for byte, including the order of the lines
        // and the "\r\n" after each, so the baseline does a complete round trip.
        Require(written == stepText, "the step lines read wrong");
    }
    return {Percentile(convert, 0.5), Percentile(baseline, 0.5)};
}

} // namespace

int main() {
    const double roundTrip = RoundTripMaxMs();
    const auto [convertMs, baselineMs] = LargeChartMs();
    std::printf("round trip: %.0f ms at most; 100k .ssc to .osu %.1f ms, step lines %.1f ms "
                "(%.1fx)\n",
                roundTrip, convertMs, baselineMs, convertMs / baselineMs);
    bench::Figures figures("bench_charts");
    figures.set("convert.roundtrip_max_ms", roundTrip);
    figures.set("convert.ms.100k", convertMs);
    figures.set("convert.ms.100k.step_file_baseline", baselineMs);
    figures.write();
    return 0;
}
