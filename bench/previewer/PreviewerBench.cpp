// The previewer's figures:
// - preview.release_late_p99_ms: the real player on the sound output and the window's notes
//   animating under the real frame clock; for each of 1000 lines, the position the scheduler
//   read when it released the line minus the line's due position (time - 3050).
// - preview.tick_us.*: one scheduler tick (parse the current line, read the position) with a
//   chart of 100 000 and of 1000 lines loaded; their ratio shows whether the cost grows.
// - preview.load_ms.100k_lines: Load Step File of a 100 000-line chart.
#include "../display/BenchWindow.h"
#include "AnsweringDialogs.h"

#include "display/FrameClock.h"
#include "fakes/PositionLog.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "media/CreateMediaPlayer.h"
#include "previewer/Previewer.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <unistd.h>

using namespace zuvalo;
using namespace zuvalo::display::bench;
using Clock = std::chrono::steady_clock;

namespace {

// A chart of `lines` lines, one every 4 to 20 ms of due time (12 on average), the first due
// at `firstDueMs`, walking across the six lanes.
StepList Chart(std::size_t lines, std::int32_t firstDueMs) {
    StepList chart;
    chart.reserve(lines);
    std::int32_t due = firstDueMs;
    for (std::size_t i = 0; i < lines; ++i) {
        chart.push_back(FormatStepLine(zuvalo::kLanes[i % 6], due + previewer::kLeadTimeMs));
        due += 4 + static_cast<std::int32_t>((i * 7) % 17);
    }
    return chart;
}

// Writes a chart as a step file in the temporary folder and returns its name.
std::string WriteChart(const StepList& chart, const std::string& name) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("zuvalo-bench-" + std::to_string(::getpid()) + "-" + name);
    SaveStepFile(chart, path.string());
    return path.string();
}

// The core alone, over a player whose position never changes and a view that draws nothing.
struct Core {
    class StillPlayer final : public MediaPlayer {
    public:
        void setFileName(const std::string& fileName) override { m_name = fileName; }
        std::string fileName() const override { return m_name; }
        void open() override { m_open = true; }
        void play() override {}
        void stop() override {}
        void close() noexcept override { m_open = false; }
        bool isOpen() const noexcept override { return m_open; }
        std::int32_t position() const noexcept override { return 0; }
        std::int32_t length() const override { return 600'000; }

    private:
        std::string m_name;
        bool m_open = false;
    };
    class NoView final : public previewer::PreviewerView {
    public:
        void setPlayEnabled(bool) override {}
        void createReceptor(std::string_view, int) override {}
        void createNote(std::string_view, int, display::StartRow) override { ++notes; }
        void setFrameTimerEnabled(bool) override {}
        int notes = 0;
    };

    StillPlayer player;
    NoView view;
    MessageTimer timer1{1};
    previewer::Previewer rules{view, player, timer1};
};

// Microseconds per scheduler tick while the middle line of a `lines`-line chart waits: the
// quietest of several rounds.
double TickMicroseconds(std::size_t lines) {
    Core core;
    const std::string file = WriteChart(Chart(lines, 1'000'000), "tick.zvl");
    core.rules.LoadStepFile(file);
    std::filesystem::remove(file);
    core.timer1.OnTimer = [&core] {
        core.rules.Timer1Timer();
    };
    core.rules.LoadTrackFile("track.wav");
    core.rules.Button3Click();
    core.rules.NextStep = static_cast<std::int32_t>(lines / 2);
    constexpr int kTicks = 200'000;
    std::vector<double> rounds;
    for (int round = 0; round < 11; ++round) {
        const auto start = Clock::now();
        for (int i = 0; i < kTicks; ++i) {
            core.timer1.tick();
        }
        rounds.push_back(Milliseconds(Clock::now() - start) * 1000.0 / kTicks);
    }
    if (core.view.notes != 0 || core.rules.NextStep != static_cast<std::int32_t>(lines / 2)) {
        std::fprintf(stderr, "a line was released in the tick benchmark\n");
        std::exit(1);
    }
    return Percentile(rounds, 0.0);
}

double LoadMilliseconds(std::size_t lines) {
    Core core;
    const std::string file = WriteChart(Chart(lines, 0), "load.zvl");
    std::vector<double> runs;
    for (int run = 0; run < 7; ++run) {
        const auto start = Clock::now();
        core.rules.LoadStepFile(file);
        runs.push_back(Milliseconds(Clock::now() - start));
    }
    std::filesystem::remove(file);
    if (core.rules.steps().size() != lines) {
        std::fprintf(stderr, "loaded %zu lines, expected %zu\n", core.rules.steps().size(), lines);
        std::exit(1);
    }
    return Percentile(runs, 0.5);
}

// Errors that would reach the error box are printed instead.
class PrintedErrors final : public gui::ErrorBox {
public:
    PrintedErrors() { gui::InstallErrorBox(this); }
    ~PrintedErrors() override { gui::InstallErrorBox(nullptr); }
    PrintedErrors(const PrintedErrors&) = delete;
    PrintedErrors& operator=(const PrintedErrors&) = delete;
    void showError(const QString& message) override {
        std::fprintf(stderr, "error: %s\n", qPrintable(message));
    }
};

using Figures = std::map<std::string, double>;

// Plays a 1000-line chart in the window on the real player and returns the lateness figures;
// nothing when no sound output can be opened.
std::optional<Figures> ReleaseRound() {
    constexpr std::size_t kLines = 1000;
    const StepList chart = Chart(kLines, 500);
    const std::string chartFile = WriteChart(chart, "release.zvl");
    PrintedErrors errors;
    bench::AnsweringDialogs dialogs;
    dialogs.files = {QString::fromStdString(chartFile),
                     QStringLiteral(ZUVALO_PREVIEWER_BENCH_FIXTURES "/track.wav")};
    auto logged = std::make_unique<fakes::PositionLog>(CreateMediaPlayer());
    fakes::PositionLog& log = *logged;
    gui::Tplaybackfrm form(std::move(logged), dialogs);
    log.current = [&form] {
        return form.previewer().NextStep;
    };
    display::FrameClock frames;
    frames.add(form.DXTimer1);
    frames.followApplication();
    std::vector<double> frameMs;
    form.DXTimer1.OnTimer = [&form, &frameMs](int lagCount) {
        const auto start = Clock::now();
        form.DXTimer1Timer(lagCount);
        frameMs.push_back(Milliseconds(Clock::now() - start));
    };
    form.show();
    frames.activate(); // no window manager gives the focus under a bare X server

    bool failed = false;
    gui::Guarded([&] {
        form.Button1Click();
        form.Button2Click();
        form.Button3Click();
    });
    std::filesystem::remove(chartFile);
    if (!form.Timer1.Enabled()) {
        return std::nullopt;
    }
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (form.previewer().NextStep >= static_cast<std::int32_t>(kLines)) {
            loop.quit();
        }
    });
    poll.start(20);
    QTimer::singleShot(40'000, &loop, [&] {
        failed = true;
        loop.quit();
    });
    loop.exec();
    form.FormClose();
    if (failed) {
        std::fprintf(stderr, "the chart did not finish: %d lines released\n",
                     form.previewer().NextStep);
        std::exit(1);
    }

    const auto reads = log.readsPerLine(kLines);
    std::vector<double> late;
    for (std::size_t i = 0; i < kLines; ++i) {
        const std::int32_t due = ParseStepLine(chart[i]).timeMs - previewer::kLeadTimeMs;
        late.push_back(reads[i].back() - due);
    }
    // How evenly the scheduler's ticks came: the wall time between consecutive readings.
    std::vector<double> gaps;
    const auto& readings = log.readings();
    for (std::size_t i = 1; i < readings.size(); ++i) {
        gaps.push_back(Milliseconds(readings[i].at - readings[i - 1].at));
    }
    Figures figures;
    figures["preview.frame_ms_p99"] = Percentile(frameMs, 0.99);
    figures["preview.tick_gap_p99_ms"] = Percentile(gaps, 0.99);
    figures["preview.tick_gap_max_ms"] = Percentile(gaps, 1.0);
    figures["preview.release_late_p99_ms"] = Percentile(late, 0.99);
    figures["preview.release_late_p50_ms"] = Percentile(late, 0.5);
    figures["preview.release_late_max_ms"] = Percentile(late, 1.0);
    figures["preview.release_frames_run"] = static_cast<double>(frames.framesRun());
    figures["preview.release_frames_dropped"] = static_cast<double>(frames.framesDropped());
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Figures figures;

    const double tick100k = TickMicroseconds(100'000);
    const double tick1k = TickMicroseconds(1000);
    figures["preview.tick_us.100k_lines"] = tick100k;
    figures["preview.tick_us.1k_lines"] = tick1k;
    figures["preview.tick_ratio.100k_vs_1k"] = tick100k / tick1k;
    figures["preview.load_ms.100k_lines"] = LoadMilliseconds(100'000);

    // The quietest of three rounds: other work on the machine only adds lateness.
    std::optional<Figures> best;
    for (int round = 0; round < 3; ++round) {
        const std::optional<Figures> figuresOfRound = ReleaseRound();
        if (!figuresOfRound) {
            std::fprintf(stderr, "no sound output: preview.release_late_p99_ms not measured\n");
            break;
        }
        std::printf("round %d: release_late_p99_ms %.1f, tick_gap_max_ms %.1f\n", round,
                    figuresOfRound->at("preview.release_late_p99_ms"),
                    figuresOfRound->at("preview.tick_gap_max_ms"));
        if (!best || figuresOfRound->at("preview.release_late_p99_ms") <
                         best->at("preview.release_late_p99_ms")) {
            best = figuresOfRound;
        }
    }
    if (best) {
        figures.insert(best->begin(), best->end());
    }
    WriteFigures("bench_previewer", figures);
    return 0;
}
