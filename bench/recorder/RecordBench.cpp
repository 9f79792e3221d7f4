// Records a chart in the real recorder window, with key presses sent through the X server's
// test extension from another thread while about 1000 notes rise on the strip. Each recorded
// step time is compared with the song's positions read right before its key was sent and once
// the X server had taken it: the server stamps the key in between, and the press is recorded at
// the position for that stamp however late the UI thread handles it. Three rounds are sent.
// Built twice: bench_record on a quiet machine, bench_record_loaded with stress-ng keeping
// every core busy (its figures named `.loaded`).
#include "media/BenchSupport.h"
#include "media/BusyCores.h"

#include "app/Project1.h"
#include "base/EventStamp.h"
#include "display/NoteWindow.h"
#include "gui/base/Dialogs.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/recorder/TForm1.h"
#include "media/CreateMediaPlayer.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include "XKeySender.h"

#include <atomic>
#include <iostream>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

constexpr int kRounds = 3;
constexpr int kPresses = 300;      // per round
constexpr int kNotesPerFrame = 10; // about 1000 notes on the strip at 60 frames a second

// Notes when each key-down reaches the application, before any window sees it, and the song's
// position then: what the press would be recorded at if it were timed by its handling.
class ArrivalLog final : public QObject {
public:
    explicit ArrivalLog(const MediaPlayer& player)
        : m_player(player) {}
    std::vector<Clock::time_point> arrivals;
    std::vector<std::int32_t> positions;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
            watched == QApplication::focusWidget()) {
            arrivals.push_back(Clock::now());
            positions.push_back(m_player.position());
        }
        return false;
    }

private:
    const MediaPlayer& m_player;
};

// Times every event the UI thread handles, to find what keeps a key waiting.
class TimedApplication final : public QApplication {
public:
    using QApplication::QApplication;
    std::map<int, std::vector<double>> durations; // by event type, ms

    bool notify(QObject* receiver, QEvent* event) override {
        const int type = event->type();
        const auto start = Clock::now();
        const bool result = QApplication::notify(receiver, event);
        durations[type].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return result;
    }
};

} // namespace

#ifdef ZUVALO_BENCH_LOADED
constexpr const char* kProgram = "bench_record_loaded";
constexpr const char* kSuffix = ".loaded";
#else
constexpr const char* kProgram = "bench_record";
constexpr const char* kSuffix = "";
#endif

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    TimedApplication app(argc, argv);
    Figures figures(kProgram);
    const auto name = [](const std::string& figure) {
        return figure + kSuffix;
    };
#ifdef ZUVALO_BENCH_LOADED
    BusyCores busy;
    if (!busy.running()) {
        std::cerr << kProgram << ": stress-ng cannot be started; no figures\n";
        return 1;
    }
#endif
    gui::QtDialogs dialogs;
    app::Project1 project(dialogs, [] { return CreateMediaPlayer(); });
    gui::TForm1& form = project.Form1();
    project.show();
    form.activateWindow();
    form.Edit1->setText(QString::fromLatin1(ZUVALO_MEDIA_BENCH_FIXTURES "/song600.wav"));

    // Let the window come up and take the focus, then start: the countdown's ticks are given
    // at once, so the capture starts now.
    QTimer::singleShot(500, [&] {
        form.Button1Click();
        for (int i = 0; i < 5; ++i) {
            form.Timer2.tick();
        }
    });

    // Keep about 1000 notes rising on the strip.
    QTimer notes;
    notes.setInterval(16);
    QObject::connect(&notes, &QTimer::timeout, [&] {
        if (!form.recorder().Recording) {
            return;
        }
        for (int i = 0; i < kNotesPerFrame; ++i) {
            const Lane& lane = kLanes[static_cast<std::size_t>(i) % kLanes.size()];
            display::CreateNoteSprite(form.noteWindow(), lane.recorderPicture, lane.recorderX,
                                      display::RowBelowSurface);
        }
    });
    notes.start();

    std::vector<SentKey> sent;
    std::atomic<bool> stop{false};
    std::thread sender;
    const unsigned long window = form.winId();
    QTimer::singleShot(1500, [&] {
        if (!form.recorder().Recording) {
            std::cerr << kProgram << ": the capture did not start\n";
            QApplication::exit(1);
            return;
        }
        sender = std::thread([&] {
            const MediaPlayer& player = *form.MediaPlayer1;
            for (int round = 0; round < kRounds && !stop; ++round) {
                const auto some = SendLaneKeys(
                    window, kPresses, [&] { return player.position(); }, stop);
                sent.insert(sent.end(), some.begin(), some.end());
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            }
            QMetaObject::invokeMethod(&app, [] { QApplication::exit(0); });
        });
    });
    QTimer failSafe;
    QObject::connect(&failSafe, &QTimer::timeout, [&] {
        stop = true;
        std::cerr << kProgram << ": timed out\n";
    });
    failSafe.start(120000);
    ArrivalLog arrivalLog(*form.MediaPlayer1);
    app.installEventFilter(&arrivalLog);
    const long long framesBefore = project.frameClock().framesRun();
    const int status = QApplication::exec();
    stop = true;
    if (sender.joinable()) {
        sender.join();
    }
    if (status != 0) {
        return status;
    }
    const long long frames = project.frameClock().framesRun() - framesBefore;

    const StepList& steps = form.stepList();
    if (steps.size() != sent.size() || sent.empty()) {
        std::cerr << kProgram << ": sent " << sent.size() << " keys, recorded " << steps.size()
                  << "\n";
        return 1;
    }
    const auto outside = [&](std::size_t i, double recorded) {
        return KeyToStepError(sent[i], recorded);
    };
    std::vector<double> errors;
    std::vector<double> absErrors;
    std::vector<double> brackets;
    std::vector<double> roundP99;
    for (std::size_t first = 0; first < steps.size(); first += kPresses) {
        std::vector<double> roundErrors;
        for (std::size_t i = first; i < std::min(steps.size(), first + kPresses); ++i) {
            const double error = outside(i, std::stod(steps[i].substr(2)));
            errors.push_back(error);
            absErrors.push_back(std::abs(error));
            roundErrors.push_back(std::abs(error));
            brackets.push_back(sent[i].positionMs - sent[i].beforeMs);
        }
        roundP99.push_back(Percentile(roundErrors, 0.99));
        std::printf("  round %zu: p99 %.0f ms, max %.0f ms\n", first / kPresses + 1,
                    roundP99.back(), Percentile(roundErrors, 1.0));
    }
    figures.set(name("record.key_to_step_error_p99_ms"), Percentile(absErrors, 0.99));
    figures.set(name("record.key_to_step_error_max_ms"), Percentile(absErrors, 1.0));
    figures.set(name("record.key_to_step_error_p99_ms.worst_round"),
                *std::max_element(roundP99.begin(), roundP99.end()));
    figures.set(name("record.key_to_step_error_median_ms"), Percentile(errors, 0.5));
    // The width of the reference: how long sending a key and the two readings took.
    figures.set(name("record.key_send_window_p99_ms"), Percentile(brackets, 0.99));
    const EventStampCounts stamps = CountedEventStamps();
    figures.set(name("record.key_stamp_fallbacks"), static_cast<double>(stamps.fallbacks));
    if (arrivalLog.arrivals.size() == sent.size()) {
        std::vector<double> arrival;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            arrival.push_back(
                std::chrono::duration<double, std::milli>(arrivalLog.arrivals[i] - sent[i].at)
                    .count());
        }
        figures.set(name("record.key_arrival_p50_ms"), Percentile(arrival, 0.5));
        // The baseline: the same presses timed by the song's position when they reached the
        // application (still before the window handled them).
        std::vector<double> atArrival;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            atArrival.push_back(std::abs(outside(i, arrivalLog.positions[i])));
        }
        figures.set(name("record.key_to_step_error_p99_ms.at_arrival"),
                    Percentile(atArrival, 0.99));
        figures.set(name("record.key_to_step_error_max_ms.at_arrival"), Percentile(atArrival, 1.0));
        figures.set(name("record.key_arrival_p99_ms"), Percentile(arrival, 0.99));
    }
    for (const auto& [type, times] : app.durations) {
        if (Percentile(times, 1.0) > 0.3) {
            std::printf("event %d: %zu, p50 %.3f p99 %.3f max %.3f ms\n", type, times.size(),
                        Percentile(times, 0.5), Percentile(times, 0.99), Percentile(times, 1.0));
        }
    }
    figures.set(name("record.notes_on_strip"), static_cast<double>(form.DXSpriteEngine1.Count()));
    figures.set(name("record.frames_during_run"), static_cast<double>(frames));
    figures.write();
    return 0;
}
