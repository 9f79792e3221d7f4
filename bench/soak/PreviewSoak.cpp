// A long preview in the real previewer window: a 100 000-line chart (a line every 18 ms, so it
// lasts the whole 30 minutes) played against a 30-minute song on the real sound output for 30
// minutes (or ZUVALO_SOAK_MINUTES), every released note rising and never removed. Figures:
// - soak.preview_30min.rss_growth_mb: resident memory at the end less at Play, beside
//   soak.preview_30min.sprites_mb, the heap the same number of notes takes by itself;
// - soak.preview_30min.release_late_p99_ms.last_minute (and .first_minute): for each line, the
//   position the scheduler read when it released the line less the line's due position.
#include "SoakSupport.h"

#include "previewer/AnsweringDialogs.h"

#include "display/FrameClock.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "media/BenchSupport.h"
#include "media/CreateMediaPlayer.h"
#include "previewer/Previewer.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

constexpr std::size_t kLines = 100'000;
constexpr std::int32_t kLineGapMs = 18;
constexpr std::int32_t kFirstDueMs = 500;

std::int32_t DueMs(std::size_t line) {
    return kFirstDueMs + static_cast<std::int32_t>(line) * kLineGapMs;
}

// The window's player, noting for each line the position the scheduler read when it released
// it: the last reading taken while that line was next. Keeps one number per line.
class ReleaseLog final : public MediaPlayer {
public:
    explicit ReleaseLog(std::unique_ptr<MediaPlayer> inner)
        : m_inner(std::move(inner))
        , m_released(kLines, -1) {}

    // The line the scheduler releases next (the window's NextStep).
    std::function<std::int32_t()> current;

    void setFileName(const std::string& fileName) override { m_inner->setFileName(fileName); }
    std::string fileName() const override { return m_inner->fileName(); }
    void open() override { m_inner->open(); }
    void play() override { m_inner->play(); }
    void stop() override { m_inner->stop(); }
    void close() noexcept override { m_inner->close(); }
    bool isOpen() const noexcept override { return m_inner->isOpen(); }
    std::int32_t length() const override { return m_inner->length(); }
    std::int32_t position() const noexcept override {
        const std::int32_t line = current ? current() : -1;
        if (line > m_line && m_line >= 0 && static_cast<std::size_t>(m_line) < kLines) {
            m_released[static_cast<std::size_t>(m_line)] = m_last;
        }
        m_line = line;
        m_last = m_inner->position();
        return m_last;
    }

    // Lateness (ms) of the released lines due in [fromMs, toMs).
    std::vector<double> lateness(std::int32_t fromMs, std::int32_t toMs) const {
        std::vector<double> late;
        for (std::size_t i = 0; i < kLines; ++i) {
            const std::int32_t due = DueMs(i);
            if (due >= fromMs && due < toMs && m_released[i] >= 0) {
                late.push_back(m_released[i] - due);
            }
        }
        return late;
    }

private:
    std::unique_ptr<MediaPlayer> m_inner;
    mutable std::vector<std::int32_t> m_released;
    mutable std::int32_t m_line = -1;
    mutable std::int32_t m_last = 0;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Figures figures("bench_soak_preview");
    const double minutes = soak::SoakMinutes();
    const auto runMs = static_cast<std::int32_t>(minutes * 60'000);

    StepList chart;
    chart.reserve(kLines);
    for (std::size_t i = 0; i < kLines; ++i) {
        chart.push_back(FormatStepLine(kLanes[i % 6], DueMs(i) + previewer::kLeadTimeMs));
    }
    const auto chartFile = std::filesystem::temp_directory_path() /
                           ("zuvalo-soak-" + std::to_string(::getpid()) + ".zvl");
    SaveStepFile(chart, chartFile.string());
    chart = {};

    bench::AnsweringDialogs dialogs;
    dialogs.files = {QString::fromStdString(chartFile.string()),
                     QString::fromStdString(FixtureDir() + "/song1800-noxing.mp3")};
    auto logged = std::make_unique<ReleaseLog>(CreateMediaPlayer());
    ReleaseLog& log = *logged;
    gui::Tplaybackfrm form(std::move(logged), dialogs);
    log.current = [&form] {
        return form.previewer().NextStep;
    };
    display::FrameClock frames;
    frames.add(form.DXTimer1);
    frames.followApplication();
    form.show();
    frames.activate();
    gui::Guarded([&] {
        form.Button1Click();
        form.Button2Click();
    });
    std::filesystem::remove(chartFile);

    const double rssStart = soak::ResidentMb();
    gui::Guarded([&] { form.Button3Click(); });
    if (!form.Timer1.Enabled()) {
        std::fprintf(stderr, "bench_soak_preview: no sound output\n");
        return 1;
    }
    QEventLoop loop;
    QTimer progress;
    QObject::connect(&progress, &QTimer::timeout, [&] {
        std::printf("  %d lines released, %.1f MB resident\n", form.previewer().NextStep,
                    soak::ResidentMb());
        std::fflush(stdout);
    });
    progress.start(60'000);
    QTimer::singleShot(runMs, &loop, [&] { loop.quit(); });
    loop.exec();
    const double rssEnd = soak::ResidentMb();
    const std::size_t released = static_cast<std::size_t>(form.previewer().NextStep);
    form.FormClose();

    const std::string prefix = "soak.preview_30min.";
    figures.set(prefix + "minutes_run", minutes);
    figures.set(prefix + "lines_released", static_cast<double>(released));
    figures.set(prefix + "release_late_p99_ms.first_minute",
                Percentile(log.lateness(0, 60'000), 0.99));
    figures.set(prefix + "release_late_p99_ms.last_minute",
                Percentile(log.lateness(runMs - 60'000, runMs), 0.99));
    figures.set(prefix + "rss_growth_mb", rssEnd - rssStart);
    figures.set(prefix + "sprites_mb",
                soak::SpritesMb(form.noteWindow(), released, display::RowAtBottom, true));
    figures.write();
    return 0;
}
