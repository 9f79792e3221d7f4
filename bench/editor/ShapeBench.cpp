// The shaping commands' and the chart check's figures, on the editor core alone:
// - edit.paste_ms.10k: 10 000 notes pasted as clipboard text into a 100 000-note chart (the text
//   read, the notes placed, the undo step made), the median of 21; beside it the undo alone.
// - edit.transform_ms.100k_selected: mirror, reverse and expand 2:1 (on a grid) of all 100 000
//   notes of a chart, each the median of 11 with its undo step made, and each beside it; the
//   figure is the slowest of them and of a first reverse series. Each step keeps both versions
//   of the notes in the history, so the first series of the process pays for memory new to it
//   (page faults) on every run, where later ones reuse what the history before them gave back.
// - check.ms.100k: the chart check and statistics of a 100 000-note chart on a grid, with notes
//   off the grid, too close and after the music's end, the median of 11; beside it the
//   statistics alone.
// The baselines in the same run: the editor's nudge of the same selection (10 000 and 100 000
// notes), and the ratio of each figure to it.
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

// The baseline: the editor's own nudge of the same selection (a move of every selected note,
// with its undo step), in the same conditions as the command it stands beside.
double NudgeMilliseconds(editor::ChartEditor& editor, int runs) {
    const StepList before = editor.chart().toLines();
    int direction = 1;
    const double ms = Median(
        runs, [] {},
        [&] {
            Require(editor.nudgeSelected(direction, false), "nothing nudged");
            direction = -direction;
        });
    while (editor.undo()) {
    }
    Require(editor.chart().toLines() == before, "the undo did not restore the chart");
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
    editor.selectRange(61'000, 61'000 + 10'000 * 6 - 1, 0, 5, false);
    const double nudge = NudgeMilliseconds(editor, 21);
    const auto [paste, undo] = PasteMilliseconds(editor);
    editor.selectAll();
    // The first large history of the process takes memory new to it: measured apart.
    const double cold = TransformMilliseconds(editor, [&] { return editor.reverseSelected(); });
    editor.selectAll();
    const double nudgeAll = NudgeMilliseconds(editor, 11);
    const double reverse = TransformMilliseconds(editor, [&] { return editor.reverseSelected(); });
    const double mirror = TransformMilliseconds(editor, [&] { return editor.mirrorSelected(); });
    editor.setTempoMap(tempo::TempoMap({{1000.0, 125.0, 4}}));
    const double expand = TransformMilliseconds(editor, [&] { return editor.scaleSelected(2.0); });
    std::size_t problems = 0;
    const auto [check, statistics] = CheckMilliseconds(problems);
    const double slowest = std::max({cold, mirror, reverse, expand});

    bench::Figures figures("bench_shape");
    figures.set("edit.nudge_ms.10k_selected", nudge);
    figures.set("edit.nudge_ms.100k_selected", nudgeAll);
    figures.set("edit.paste_ms.10k", paste);
    figures.set("edit.paste_ms.10k.undo", undo);
    figures.set("edit.paste_ratio.10k_vs_nudge", paste / nudge);
    figures.set("edit.transform_ms.100k_selected", slowest);
    figures.set("edit.transform_ms.100k_selected.mirror", mirror);
    figures.set("edit.transform_ms.100k_selected.reverse", reverse);
    figures.set("edit.transform_ms.100k_selected.expand", expand);
    figures.set("edit.transform_ms.100k_selected.reverse_first_in_process", cold);
    figures.set("edit.transform_ratio.100k_vs_nudge", slowest / nudgeAll);
    figures.set("check.ms.100k", check);
    figures.set("check.ms.100k.statistics_only", statistics);
    figures.set("check.problems.100k", static_cast<double>(problems));
    figures.write();
    return 0;
}
