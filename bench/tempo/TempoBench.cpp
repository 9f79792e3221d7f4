// The beat grid's figures:
// - grid.quantize_ms.10k_selected: quantizing 10 000 selected notes of a 100 000-note chart to a
//   grid of two segments, with its undo, the median of 21; beside it a nudge of the same
//   selection with its undo (the edit's own cost without the grid).
// - tempo.from_notes_exact_pct: simulated takes alone (no music) at many tempi, 60 to 180 s
//   long, σ 15 ms spread, a constant lateness of 0-40 ms, 10 % strays, a third of them in
//   triplets: the share whose tempo is found within ±0.05 BPM. Beside it the share within a
//   factor 2 or 1/2 counted right, and for takes with a tempo change the share found with both
//   tempi within ±0.05 BPM and the change within one beat, and the median time of one fit.
#include "media/BenchSupport.h"

#include "editor/ChartEditor.h"
#include "fakes/SimulatedTake.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"
#include "tempo/NoteFit.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>

using namespace zuvalo;
using zuvalo::bench::Clock;
using zuvalo::bench::Percentile;

namespace {

using bench::Milliseconds;

void Require(bool condition, const char* what) {
    bench::Require(condition, "bench_tempo", what);
}

// 100 000 notes 6 ms apart across the six lanes, off any grid.
StepList Chart() {
    StepList chart;
    for (std::int32_t i = 0; i < 100'000; ++i) {
        chart.push_back(FormatStepLine(kLanes.at(static_cast<std::size_t>(i % 6)), i * 6 + 1001));
    }
    return chart;
}

std::pair<double, double> QuantizeMilliseconds() {
    const StepList lines = Chart();
    editor::ChartEditor editor;
    editor.load(editor::Chart::fromLines(lines), "");
    editor.setTempoMap(tempo::TempoMap({{1000.0, 128.0, 4}, {300'000.0, 141.5, 4}}));
    editor.selectRange(270'000, 270'000 + 10'000 * 6 - 1, 0, 5, false);
    Require(editor.selectedCount() == 10'000, "not 10 000 selected");
    std::vector<double> quantize;
    std::vector<double> nudge;
    for (int run = 0; run < 21; ++run) {
        auto start = Clock::now();
        Require(editor.quantizeSelected(16), "nothing quantized");
        editor.undo();
        quantize.push_back(Milliseconds(Clock::now() - start));
        start = Clock::now();
        editor.nudgeSelected(run % 2 == 0 ? 10 : -10, false);
        editor.undo();
        nudge.push_back(Milliseconds(Clock::now() - start));
    }
    Require(editor.chart().toLines() == lines, "the undo did not restore the chart");
    return {Percentile(quantize, 0.5), Percentile(nudge, 0.5)};
}

bool Near(double found, double bpm) {
    return std::abs(found - bpm) <= 0.05;
}

struct FromNotes {
    double exactPct = 0;
    double octavePct = 0;
    double changesPct = 0;
    double fitMs = 0;
};

FromNotes FromNotesFigures() {
    std::mt19937 shapes(20261217);
    std::uniform_real_distribution<double> tempo(62.0, 230.0);
    std::uniform_real_distribution<double> seconds(60.0, 180.0);
    std::uniform_real_distribution<double> lateness(0.0, 40.0);
    std::uniform_real_distribution<double> firstBeat(200.0, 5000.0);
    constexpr int kTakes = 300;
    constexpr int kChangeTakes = 60;
    int exact = 0;
    int octave = 0;
    int changes = 0;
    std::vector<double> times;
    for (int i = 0; i < kTakes + kChangeTakes; ++i) {
        fakes::TakeShape shape;
        shape.bpm = tempo(shapes);
        shape.seconds = seconds(shapes);
        shape.latenessMs = lateness(shapes);
        shape.firstBeatMs = firstBeat(shapes);
        shape.triplets = i % 3 == 2;
        const bool change = i >= kTakes;
        if (change) {
            shape.changeAtBeat = static_cast<int>(shape.seconds * shape.bpm / 60.0 / 2.0);
            shape.changedBpm = shape.bpm * (i % 2 == 0 ? 1.12 : 0.85);
            shape.changedBpm = std::clamp(shape.changedBpm, 62.0, 230.0);
        }
        const auto take = fakes::SimulateTake(shape, static_cast<std::uint32_t>(1000 + i));
        const auto start = Clock::now();
        const auto fit = tempo::FitTempoToNotes(take.timesMs);
        times.push_back(Milliseconds(Clock::now() - start));
        if (!change) {
            const double found = fit ? fit->segments.front().bpm : 0.0;
            exact += Near(found, shape.bpm) ? 1 : 0;
            octave +=
                Near(found, shape.bpm) || Near(found, shape.bpm * 2) || Near(found, shape.bpm / 2)
                    ? 1
                    : 0;
            if (std::getenv("ZUVALO_BENCH_VERBOSE") != nullptr && !Near(found, shape.bpm)) {
                std::printf("miss: %.3f BPM found %.3f (%zu notes, %.0f s, late %.0f, %s)\n",
                            shape.bpm, found, take.timesMs.size(), shape.seconds, shape.latenessMs,
                            shape.triplets ? "triplets" : "straight");
            }
        } else {
            const bool found = fit && fit->segments.size() == 2 &&
                               Near(fit->segments[0].bpm, shape.bpm) &&
                               Near(fit->segments[1].bpm, shape.changedBpm) &&
                               std::abs(fit->segments[1].beatMs - take.truth[1].beatMs) <=
                                   60000.0 / shape.changedBpm + 40.0;
            changes += found ? 1 : 0;
            if (std::getenv("ZUVALO_BENCH_VERBOSE") != nullptr && !found) {
                std::printf("change missed: %.3f -> %.3f at %.0f; found", shape.bpm,
                            shape.changedBpm, take.truth[1].beatMs);
                for (const auto& s : fit ? fit->segments : std::vector<tempo::TempoSegment>{}) {
                    std::printf(" [%.0f %.3f]", s.beatMs, s.bpm);
                }
                std::printf("\n");
            }
        }
    }
    return {100.0 * exact / kTakes, 100.0 * octave / kTakes, 100.0 * changes / kChangeTakes,
            Percentile(times, 0.5)};
}

} // namespace

int main() {
    const auto [quantizeMs, nudgeMs] = QuantizeMilliseconds();
    const FromNotes notes = FromNotesFigures();
    bench::Figures figures("bench_tempo");
    figures.set("grid.quantize_ms.10k_selected", quantizeMs);
    figures.set("grid.quantize_ms.10k_selected.nudge_baseline", nudgeMs);
    figures.set("tempo.from_notes_exact_pct", notes.exactPct);
    figures.set("tempo.from_notes_octave_pct", notes.octavePct);
    figures.set("tempo.from_notes_changes_found_pct", notes.changesPct);
    figures.set("tempo.from_notes_fit_ms", notes.fitMs);
    figures.write();
    return 0;
}
