// Calibration on the real player and sound output: the calibration window plays its click track
// to the sink while keys go through the X server's test extension at each click as the sink
// plays it (by the player's unrounded position, which follows the sink) plus 0, 18, 47 and
// 133 ms, each with a spread of sigma 8 ms; Enter keeps what the window found. The sink's
// monitor then says how late each key actually came after its click (sink/ClickLateness.h).
// - calibrate.offset_error_ms: the worst, over the four runs, distance between the offset kept
//   and the median lateness sent of the presses the rule counts (from the fifth on, within
//   150 ms of a click); per run as calibrate.offset_error_ms.late_N.
// - calibrate.sent_spread_ms: the widest interquartile range of the lateness sent in a run.
// - calibrate.click_spacing_error_max_ms: how far apart from 500 ms the sink played two clicks
//   of a run at worst (a stall of the sound output shows here).
#include "media/BenchSupport.h"

#include "calibration/CalibrationRule.h"
#include "calibration/ClickTrack.h"
#include "gui/calibration/CalibrationWindow.h"
#include "media/AudioPlayer.h"
#include "media/CreateMediaPlayer.h"
#include "sink/ClickLateness.h"

#include <QApplication>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <array>
#include <atomic>
#include <cmath>
#include <iostream>
#include <optional>
#include <random>
#include <thread>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

constexpr const char* kProgram = "bench_calibrate";
constexpr std::array<int, 4> kLateMs{0, 18, 47, 133};
constexpr double kSpreadMs = 8;
constexpr int kHoldMs = 20;

struct Run {
    int lateMs = 0;
    std::vector<Clock::time_point> keys; // each key-down's instant: between sending and taken
    std::vector<double> windowsMs;       // how long each took from sending to taken
    std::optional<double> keptMs;
};

// Sends a key-down (or up) through the test extension; returns once the server has taken it,
// with the instant half way between sending and that and (into `windowMs`) the time between.
Clock::time_point SendKey(Display* display, KeySym key, bool down, double* windowMs = nullptr) {
    const Clock::time_point before = Clock::now();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), down ? True : False, CurrentTime);
    XSync(display, False);
    const Clock::duration taken = Clock::now() - before;
    if (windowMs != nullptr) {
        *windowMs = std::chrono::duration<double, std::milli>(taken).count();
    }
    return before + taken / 2;
}

void Tap(Display* display, KeySym key) {
    SendKey(display, key, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
    SendKey(display, key, false);
}

// Waits until `position` (ms) reaches `ms`: sleeps while far, then spins. False on `timeout`.
bool WaitForPosition(const std::function<double()>& position, double ms,
                     Clock::duration timeout = std::chrono::seconds(5)) {
    const Clock::time_point giveUp = Clock::now() + timeout;
    for (double now = position(); now < ms; now = position()) {
        if (Clock::now() > giveUp) {
            return false;
        }
        if (ms - now > 3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

// One run of the window: Space, a key at each click plus `run.lateMs` and the spread, Enter.
// Runs the event loop until the sender is done; false when the clicks did not play.
bool CalibrateOnce(QApplication& app, Run& run, std::mt19937& random) {
    std::atomic<bool> kept{false};
    double keptMs = 0;
    gui::CalibrationWindow window(
        CreateMediaPlayer(),
        [&](double ms) {
            keptMs = ms;
            kept = true;
            return true;
        },
        std::nullopt);
    window.resize(600, 480);
    window.show();
    window.raise();
    window.activateWindow();
    const auto* player = dynamic_cast<const AudioPlayer*>(&window.player());
    if (player == nullptr) {
        std::cerr << kProgram << ": the window's player gives no unrounded position\n";
        return false;
    }
    const std::function<double()> position = [player] {
        return player->positionFrames() / player->sampleRate() * 1000;
    };
    std::normal_distribution<double> spread(0, kSpreadMs);
    std::vector<double> aims;
    for (int i = 0; i < calibration::kClicks; ++i) {
        aims.push_back(calibration::ClickTimeMs(i) + run.lateMs + spread(random));
    }
    const unsigned long windowId = window.winId();
    bool played = true;
    std::thread sender;
    QTimer::singleShot(400, &window, [&] {
        sender = std::thread([&] {
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr) {
                played = false;
                QMetaObject::invokeMethod(&app, [] { QApplication::exit(0); });
                return;
            }
            XSetInputFocus(display, windowId, RevertToParent, CurrentTime);
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            Tap(display, XK_space);
            const std::array<KeySym, 7> keys{XK_space, XK_z,     XK_Left, XK_Down,
                                             XK_Up,    XK_Right, XK_x};
            for (std::size_t i = 0; i < aims.size() && played; ++i) {
                played = WaitForPosition(position, aims[i]);
                if (!played) {
                    std::cerr << kProgram << ": the position stood at " << position()
                              << " ms, waiting for " << aims[i] << " ms\n";
                }
                const KeySym key = keys[i % keys.size()];
                double takenMs = 0;
                run.keys.push_back(SendKey(display, key, true, &takenMs));
                run.windowsMs.push_back(takenMs);
                std::this_thread::sleep_for(std::chrono::milliseconds(kHoldMs));
                SendKey(display, key, false);
            }
            // The run ends once the song is that far past the last click (and stops it there).
            const double end = calibration::ClickTimeMs(calibration::kClicks - 1) +
                               calibration::CalibrationRun::kEndAfterLastClickMs - 1;
            played = played && WaitForPosition(position, end);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Tap(display, XK_Return);
            const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(3);
            while (!kept && Clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            XCloseDisplay(display);
            QMetaObject::invokeMethod(&app, [] { QApplication::exit(0); });
        });
    });
    QApplication::exec();
    if (sender.joinable()) {
        sender.join();
    }
    if (kept) {
        run.keptMs = keptMs;
    } else {
        std::cerr << kProgram << ": late " << run.lateMs << " ms: nothing kept ("
                  << window.statusText().toStdString() << ")\n";
    }
    return played;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    // Enter closes each run's window; the next run is another window.
    QApplication::setQuitOnLastWindowClosed(false);
    Figures figures(kProgram);
    MonitorCapture capture;
    if (!capture.connect()) {
        return 1;
    }
    capture.keepLeftChannel();
    if (!capture.start()) {
        return 1;
    }
    std::mt19937 random(28);
    std::vector<Run> runs;
    for (const int late : kLateMs) {
        Run run;
        run.lateMs = late;
        if (!CalibrateOnce(app, run, random)) {
            std::cerr << kProgram << ": the clicks did not play\n";
            return 1;
        }
        runs.push_back(std::move(run));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    capture.stop();

    const std::vector<std::int64_t> onsets =
        ClickOnsets(capture.leftChannel(), capture.rate() / 10);
    std::printf("  %zu clicks heard of %zu played\n", onsets.size(),
                runs.size() * calibration::kClicks);
    // How evenly the sink played each run's clicks: a stall of the output shows as a gap.
    double uneven = 0;
    if (onsets.size() == runs.size() * calibration::kClicks) {
        for (std::size_t i = 1; i < onsets.size(); ++i) {
            if (i % calibration::kClicks != 0) {
                const double apart =
                    static_cast<double>(onsets[i] - onsets[i - 1]) * 1000 / capture.rate();
                uneven = std::max(uneven, std::abs(apart - calibration::kClickIntervalMs));
            }
        }
    }
    std::printf("  the clicks were played up to %.2f ms off their spacing\n", uneven);
    figures.set("calibrate.click_spacing_error_max_ms", uneven);
    double worst = 0;
    double widest = 0;
    for (const Run& run : runs) {
        const std::vector<double> lateness = KeyLateness(capture, onsets, run.keys);
        // The lateness sent, through the rule itself: the median and spread of the presses it
        // counts, as the sink played them.
        std::vector<calibration::PressOffset> sent;
        for (std::size_t i = 0; i < lateness.size(); ++i) {
            if (!std::isnan(lateness[i])) {
                const bool stray = std::abs(lateness[i]) > calibration::kStrayMs;
                sent.push_back({i < calibration::kIgnoredPresses
                                    ? calibration::PressOffset::Kind::Ignored
                                : stray ? calibration::PressOffset::Kind::Stray
                                        : calibration::PressOffset::Kind::Counted,
                                0, lateness[i]});
            }
        }
        const calibration::CalibrationResult truth = calibration::Calibrate(sent);
        if (!run.keptMs || truth.counted < calibration::kMinCountedPresses) {
            std::cerr << kProgram << ": late " << run.lateMs << " ms: no result to compare ("
                      << truth.counted << " presses placed by the monitor)\n";
            return 1;
        }
        const double error = std::abs(*run.keptMs - truth.offsetMs);
        const double spread = truth.spreadMs;
        std::printf("  aimed %3d ms late: sent %.2f ms (median of %zu, spread %.1f ms), kept "
                    "%.2f ms, error %.2f ms; keys taken within %.2f ms (median), %.2f ms at most\n",
                    run.lateMs, truth.offsetMs, truth.counted, spread, *run.keptMs, error,
                    Percentile(run.windowsMs, 0.5), Percentile(run.windowsMs, 1.0));
        figures.set("calibrate.offset_error_ms.late_" + std::to_string(run.lateMs), error);
        worst = std::max(worst, error);
        widest = std::max(widest, spread);
    }
    figures.set("calibrate.offset_error_ms", worst);
    figures.set("calibrate.sent_spread_ms", widest);
    figures.write();
    return 0;
}
