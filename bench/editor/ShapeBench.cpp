// The shaping commands' and the chart check's figures, on the editor core alone:
// - edit.paste_ms.10k: 10 000 notes pasted as clipboard text into a 100 000-note chart (the text
//   read, the notes placed, the undo step made), the median of 21; beside it the undo alone.
// - edit.transform_ms.100k_selected: mirror, reverse and expand 2:1 (on a grid) of all 100 000
//   notes of a chart, each the median of 11 with its undo step made; the slowest of the three,
//   and each beside it. Each step keeps both versions of the notes in the history, so the series
//   run first pays for memory new to the process (page faults) on every run, where the later
//   ones reuse what the history of the one before gave back: reverse runs first, as the worst.
// - check.ms.100k: the chart check and statistics of a 100 000-note chart on a grid, with notes
//   off the grid, too close and after the music's end, the median of 11; beside it the
//   statistics alone.
// The baseline in the same run: copying the 100 000 notes once (what any edit that rebuilds the
// chart pays at least), and the ratio of each figure to it.
#include "media/BenchSupport.h"

#include "editor/ChartCheck.h"
#include "editor/ChartEditor.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <chrono>
#include <cstdio>
#include <functional>

using namespace zuvalo;
using zuvalo::bench::Clock;
using zuvalo::bench::Percentile;

namespace {

using bench::Milliseconds;

void Require(bool condition, const char* what) {
    bench::Require(condition, "bench_shape", what);
}

// 100 000 notes 6 ms apart across the six lanes.
StepList Chart() {
    StepList chart;
    for (std::int32_t i = 0; i < 100'000; ++i) {
        chart.push_back(FormatStepLine(kLanes.at(static_cast<std::size_t>(i % 6)), i * 6 + 1000));
    }
    return chart;
}

// The median time of `runs` calls of `measured`, each after `before` (not timed).
double Median(int runs, const std::function<void()>& before,
              const std::function<void()>& measured) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        before();
        const auto start = Clock::now();
        measured();
        times.push_back(Milliseconds(Clock::now() - start));
    }
    return Percentile(times, 0.5);
}

double CopyBaseline(const editor::ChartEditor& editor) {
    std::size_t kept = 0;
    const double ms = Median(
        21, [] {},
        [&] {
            std::vector<editor::Note> copy = editor.notes();
            kept += copy.size();
        });
    Require(kept == 21 * editor.notes().size(), "the baseline copied nothing");
    return ms;
}

std::pair<double, double> PasteMilliseconds(editor::ChartEditor& editor) {
    editor.selectRange(61'000, 61'000 + 10'000 * 6 - 1, 0, 5, false);
    Require(editor.selectedCount() == 10'000, "not 10 000 selected");
    const std::string clip = editor.copySelected();
    const StepList before = editor.chart().toLines();
    bool pasted = false;
    const double paste = Median(
        21,
        [&] {
            if (pasted) {
                editor.undo();
            }
            editor.clearSelection();
        },
        [&] { pasted = editor.pasteText(clip, 361'000); });
    Require(pasted && editor.notes().size() == 110'000 && editor.selectedCount() == 10'000,
            "the paste did not add 10 000 selected notes");
    Require(editor.undo(), "nothing to undo");
    const double undo = Median(
        21, [&] { editor.pasteText(clip, 361'000); },
        [&] { Require(editor.undo(), "nothing to undo"); });
    Require(editor.chart().toLines() == before, "the undo did not restore the chart");
    return {paste, undo};
}

double TransformMilliseconds(editor::ChartEditor& editor, const std::function<bool()>& transform) {
    editor.selectAll();
    const StepList before = editor.chart().toLines();
    const double ms = Median(
        11, [] {}, [&] { Require(transform(), "nothing changed"); });
    while (editor.undo()) {
    }
    Require(editor.chart().toLines() == before, "the undo did not restore the chart");
    return ms;
}

// 100 000 notes on the sixteenths of 128 BPM (rounded to the ms), every 37th 8 ms off its line,
// every 101st 20 ms after the one before in its lane, the music ending before the last 1000.
StepList CheckedChart() {
    StepList chart;
    for (std::int32_t i = 0; i < 100'000; ++i) {
        double ms = 4000.0 + i * 117.1875;
        ms += i % 37 == 0 ? 8.0 : 0.0;
        const auto lane = static_cast<std::size_t>(i % 101 == 0 ? 0 : (i * 7) % 6);
        chart.push_back(FormatStepLine(kLanes.at(lane), static_cast<std::int32_t>(ms + 0.5)));
        if (i % 101 == 0) {
            chart.push_back(FormatStepLine(kLanes.at(0), static_cast<std::int32_t>(ms + 20.5)));
        }
    }
    chart.resize(100'000);
    return chart;
}

std::pair<double, double> CheckMilliseconds(std::size_t& problems) {
    const editor::Chart chart = editor::Chart::fromLines(CheckedChart());
    Require(chart.notes().size() == 100'000, "not 100 000 notes");
    const tempo::TempoMap map({{4000.0, 128.0, 4}});
    const std::int32_t endMs = chart.notes()[99'000].timeMs;
    const double check = Median(
        11, [] {},
        [&] {
            problems = editor::CheckChart(editor::CheckInput{chart, map, endMs}).problems.size();
        });
    std::size_t notes = 0;
    const double statistics = Median(
        11, [] {}, [&] { notes = editor::ComputeStatistics(chart.notes(), map).notes; });
    Require(notes == 100'000 && problems > 3000, "the check found too little");
    return {check, statistics};
}

} // namespace

int main() {
    editor::ChartEditor editor;
    editor.load(editor::Chart::fromLines(Chart()), "");
    const double baseline = CopyBaseline(editor);
    const auto [paste, undo] = PasteMilliseconds(editor);
    const double reverse = TransformMilliseconds(editor, [&] { return editor.reverseSelected(); });
    const double mirror = TransformMilliseconds(editor, [&] { return editor.mirrorSelected(); });
    editor.setTempoMap(tempo::TempoMap({{1000.0, 125.0, 4}}));
    const double expand = TransformMilliseconds(editor, [&] { return editor.scaleSelected(2.0); });
    std::size_t problems = 0;
    const auto [check, statistics] = CheckMilliseconds(problems);
    const double slowest = std::max({mirror, reverse, expand});

    bench::Figures figures("bench_shape");
    figures.set("edit.copy_baseline_ms.100k", baseline);
    figures.set("edit.paste_ms.10k", paste);
    figures.set("edit.paste_ms.10k.undo", undo);
    figures.set("edit.paste_ratio.10k_vs_copy_baseline", paste / baseline);
    figures.set("edit.transform_ms.100k_selected", slowest);
    figures.set("edit.transform_ms.100k_selected.mirror", mirror);
    figures.set("edit.transform_ms.100k_selected.reverse", reverse);
    figures.set("edit.transform_ms.100k_selected.expand", expand);
    figures.set("edit.transform_ratio.100k_vs_copy_baseline", slowest / baseline);
    figures.set("check.ms.100k", check);
    figures.set("check.ms.100k.statistics_only", statistics);
    figures.set("check.problems.100k", static_cast<double>(problems));
    figures.write();
    return 0;
}
