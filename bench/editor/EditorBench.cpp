// The chart editor's figures:
// - editor.open_ms.100k_lines: opening a 100 000-line chart in the window (read, parse, title,
//   tick schedule), the median of 7; beside it the step file reader alone on the same file.
// - editor.paint_ms_p99.10k_visible: one paint of the timeline with 10 000 notes in view while
//   playing (the cursor and the view move every frame), the 99th percentile of 600 frames;
//   beside it the median, and both for an empty chart (what the machine's load adds alone).
// - editor.edit_undo_ms.10k_selected: a nudge of 10 000 selected notes of a 100 000-note chart
//   and its undo, the median of 21.
// - overview.paint_ms.100k: one paint of the overview strip beside a 100 000-note chart right
//   after an edit (its rows counted anew), the median of 21; beside it the same paint with the
//   rows as they were, and the strip of an empty chart.
#include "../display/BenchWindow.h"
#include "../display/ClockPlayer.h"

#include "editor/ChartEditor.h"
#include "gui/base/Dialogs.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/OverviewStrip.h"
#include "gui/editor/TimelineView.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>

#include <filesystem>
#include <unistd.h>

using namespace zuvalo;
using namespace zuvalo::display::bench;
using Clock = std::chrono::steady_clock;

namespace {

// `lines` notes `gapMs` apart, walking across the six lanes.
StepList Chart(std::size_t lines, std::int32_t gapMs) {
    StepList chart;
    chart.reserve(lines);
    for (std::size_t i = 0; i < lines; ++i) {
        chart.push_back(
            FormatStepLine(zuvalo::kLanes.at(i % 6), static_cast<std::int32_t>(i) * gapMs + 1000));
    }
    return chart;
}

class NoDialogs final : public gui::Dialogs {
public:
    std::optional<QString> openFile(QWidget*, const QString&) override { return std::nullopt; }
    std::optional<QString> saveFile(QWidget*, const QString&) override { return std::nullopt; }
    void message(QWidget*, const QString&) override {}
};

std::string WriteChart(const StepList& chart) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zuvalo-bench-editor-" + std::to_string(::getpid()) + ".zvl");
    SaveStepFile(chart, path.string());
    return path.string();
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "bench_editor: %s\n", what);
        std::exit(1);
    }
}

std::pair<double, double> OpenMilliseconds(NoDialogs& dialogs) {
    const std::string file = WriteChart(Chart(100'000, 6));
    std::vector<double> opens;
    std::vector<double> reads;
    for (int run = 0; run < 7; ++run) {
        gui::ChartEditorWindow window(std::make_unique<ClockPlayer>(), dialogs);
        auto start = Clock::now();
        Require(window.openChart(QString::fromStdString(file)), "the chart did not open");
        opens.push_back(Milliseconds(Clock::now() - start));
        Require(window.chartEditor().notes().size() == 100'000, "not every note was read");
        StepList lines;
        start = Clock::now();
        LoadStepFile(file, lines);
        reads.push_back(Milliseconds(Clock::now() - start));
    }
    std::filesystem::remove(file);
    return {Percentile(opens, 0.5), Percentile(reads, 0.5)};
}

// The 99th and 50th percentiles of painting the timeline while playing, over 600 frames.
std::pair<double, double> PaintPercentiles(NoDialogs& dialogs, const StepList& chart) {
    const std::string file = WriteChart(chart);
    auto player = std::make_unique<ClockPlayer>();
    ClockPlayer& clock = *player;
    gui::ChartEditorWindow window(std::move(player), dialogs);
    window.resize(editor::Timeline::kWidth + 260, 720);
    window.show();
    Require(window.openChart(QString::fromStdString(file)), "the chart did not open");
    std::filesystem::remove(file);
    Require(window.openMusic(QStringLiteral("track.wav")), "the player did not open");
    window.timeline().setMsPerPixel(editor::Timeline::kMaxMsPerPixel, 0);
    window.chartEditor().selectRange(0, 30'000, 0, 5, false); // some of it selected
    clock.startMs = 10'000;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    window.editorKey(space);
    Require(window.playing(), "not playing");
    QApplication::processEvents();

    const auto& timeline = window.timeline();
    window.layout()->activate();
    QApplication::processEvents();
    QImage surface(window.view().size(), QImage::Format_ARGB32_Premultiplied);
    Require(surface.height() > 600, "the timeline is not laid out");
    std::vector<double> paints;
    std::size_t mostVisible = 0;
    for (int frame = 0; frame < 600; ++frame) {
        QApplication::processEvents(); // the frame timer moves the cursor and the view
        const auto start = Clock::now();
        window.view().render(&surface);
        paints.push_back(Milliseconds(Clock::now() - start));
        const auto& c = window.chartEditor().chart();
        mostVisible = std::max(
            mostVisible, c.lowerBound(static_cast<std::int32_t>(timeline.lastVisibleMs())) -
                             c.lowerBound(static_cast<std::int32_t>(timeline.firstVisibleMs())));
    }
    Require(chart.empty() || mostVisible >= 10'000, "fewer than 10 000 notes in view");
    return {Percentile(paints, 0.99), Percentile(paints, 0.5)};
}

double EditUndoMilliseconds() {
    editor::ChartEditor editor;
    editor.load(editor::Chart::fromLines(Chart(100'000, 6)), "");
    editor.selectRange(200'000, 200'000 + 10'000 * 6 - 1, 0, 5, false);
    Require(editor.selectedCount() == 10'000, "not 10 000 selected");
    std::vector<double> runs;
    for (int run = 0; run < 21; ++run) {
        const auto start = Clock::now();
        editor.nudgeSelected(run % 2 == 0 ? 10 : -10, false);
        editor.undo();
        runs.push_back(Milliseconds(Clock::now() - start));
    }
    Require(editor.chart().toLines() == Chart(100'000, 6), "the undo did not restore the chart");
    return Percentile(runs, 0.5);
}

// The median of painting the overview strip of `chart`, after an edit each time (`edited`) or not.
double OverviewMilliseconds(NoDialogs& dialogs, const StepList& chart, bool edited) {
    const std::string file = WriteChart(chart);
    gui::ChartEditorWindow window(std::make_unique<ClockPlayer>(), dialogs);
    window.resize(editor::Timeline::kWidth + 260, 720);
    window.show();
    Require(window.openChart(QString::fromStdString(file)), "the chart did not open");
    std::filesystem::remove(file);
    window.layout()->activate();
    QApplication::processEvents();
    gui::OverviewStrip& strip = window.overview();
    QImage surface(strip.size(), QImage::Format_ARGB32_Premultiplied);
    Require(surface.height() > 600, "the strip is not laid out");
    window.chartEditor().selectRange(0, 2000, 0, 5, false);
    strip.render(&surface);
    std::vector<double> runs;
    for (int run = 0; run < 21; ++run) {
        if (edited && !chart.empty()) {
            window.chartEditor().nudgeSelected(run % 2 == 0 ? 1 : -1, false);
        }
        const auto start = Clock::now();
        strip.render(&surface);
        runs.push_back(Milliseconds(Clock::now() - start));
    }
    Require(strip.model().busiest() > 0 || chart.empty(), "the strip counted no notes");
    return Percentile(runs, 0.5);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    NoDialogs dialogs;
    const auto [openMs, readMs] = OpenMilliseconds(dialogs);
    const auto [paint, paintMedian] = PaintPercentiles(dialogs, Chart(100'000, 5));
    const auto [paintEmpty, paintEmptyMedian] = PaintPercentiles(dialogs, {});
    WriteFigures(
        "bench_editor",
        {
            {"editor.open_ms.100k_lines", openMs},
            {"editor.open_ms.100k_lines.read_only", readMs},
            {"editor.paint_ms_p99.10k_visible", paint},
            {"editor.paint_ms_p99.empty", paintEmpty},
            {"editor.paint_ms_p50.10k_visible", paintMedian},
            {"editor.paint_ms_p50.empty", paintEmptyMedian},
            {"editor.edit_undo_ms.10k_selected", EditUndoMilliseconds()},
            {"overview.paint_ms.100k", OverviewMilliseconds(dialogs, Chart(100'000, 5), true)},
            {"overview.paint_ms.100k.unchanged",
             OverviewMilliseconds(dialogs, Chart(100'000, 5), false)},
            {"overview.paint_ms.empty", OverviewMilliseconds(dialogs, {}, false)},
        });
    return 0;
}
