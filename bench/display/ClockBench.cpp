// The real frame clock under a real X server: how evenly frames come (both windows' frame timers
// enabled, 10 s), and how soon a key press reaches its handler while 1000 notes animate in the
// recorder strip (keys posted from another thread, as the X server's input arrives).
#include "BenchWindow.h"

#include "display/FrameClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include <atomic>
#include <random>
#include <thread>

using namespace zuvalo::display;
using namespace zuvalo::display::bench;
using Clock = std::chrono::steady_clock;

namespace {

// Keeps `count` notes rising through a window: a note that has left the top comes back in
// below the bottom.
void KeepNotesRising(BenchWindow& window, int count) {
    for (int i = 0; i < count; ++i) {
        const auto& lane = kLanes[i % 6];
        TMySprite& note = CreateNoteSprite(window.view(), lane.name, lane.column, RowAtBottom);
        note.SetY(note.Y() - (i * 7) % (window.DXDraw1.Height() + 55));
        note.SetSpeedY(-2);
    }
    window.DXTimer1.OnTimer = [&window](int) {
        TDXSpriteEngine& engine = window.DXSpriteEngine1;
        for (std::size_t i = 0; i < engine.Count(); ++i) {
            TMySprite& note = engine.Sprite(i);
            if (note.Y() + note.Height() <= 0) {
                note.SetY(window.DXDraw1.Height());
            }
        }
        FrameTick(window.view());
    };
}

class TimedKeyEvent : public QKeyEvent {
public:
    TimedKeyEvent()
        : QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier) {}
    Clock::time_point posted = Clock::now();
};

// The recorder's stand-in: its key handler notes the delay and adds a note, as recording does.
class KeyWindow : public QWidget {
public:
    explicit KeyWindow(BenchWindow& strip)
        : m_strip(strip) {}
    std::vector<double> delays;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (const auto* timed = dynamic_cast<const TimedKeyEvent*>(event)) {
            delays.push_back(Milliseconds(Clock::now() - timed->posted));
            CreateNoteSprite(m_strip.view(), "ia", 70, RowBelowSurface);
        }
    }

private:
    BenchWindow& m_strip;
};

void RunFor(QApplication& app, int milliseconds) {
    QTimer::singleShot(milliseconds, &app, &QApplication::quit);
    app.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::map<std::string, double> figures;

    // 1. Frame intervals, both windows running.
    {
        BenchWindow recorder(413, 153, Bitmap(1, 1, kBlack));
        BenchWindow previewer(464, 452, BackgroundPicture(464, 452));
        KeepNotesRising(recorder, 100);
        KeepNotesRising(previewer, 100);
        std::vector<Clock::time_point> ticks[2];
        for (int w = 0; w < 2; ++w) {
            BenchWindow& window = w == 0 ? recorder : previewer;
            window.DXTimer1.OnTimer = [&ticks, w, frame = window.DXTimer1.OnTimer](int lag) {
                ticks[w].push_back(Clock::now());
                frame(lag);
            };
            window.DXDraw1.show();
        }
        FrameClock clock;
        clock.add(recorder.DXTimer1);
        clock.add(previewer.DXTimer1);
        clock.followApplication();
        clock.activate(); // no window manager gives the focus under a bare X server
        RunFor(app, 10000);
        std::vector<double> intervals;
        for (const auto& t : ticks) {
            for (std::size_t i = 2; i < t.size(); ++i) { // the first frames warm up
                intervals.push_back(Milliseconds(t[i] - t[i - 1]));
            }
        }
        figures["frame.period_ms"] =
            std::chrono::duration<double, std::milli>(clock.period()).count();
        figures["frame.interval_p50_ms"] = Percentile(intervals, 0.5);
        figures["frame.interval_p99_ms"] = Percentile(intervals, 0.99);
        figures["frame.dropped"] = static_cast<double>(clock.framesDropped());
        figures["frame.frames_in_10s"] = static_cast<double>(clock.framesRun());
    }

    // 2. Key to handler while 1000 notes animate in the recorder strip.
    {
        BenchWindow strip(413, 153, Bitmap(1, 1, kBlack));
        KeepNotesRising(strip, 1000);
        KeyWindow keys(strip);
        std::vector<double> tickMs;
        strip.DXTimer1.OnTimer = [&tickMs, frame = strip.DXTimer1.OnTimer](int lag) {
            const auto start = Clock::now();
            frame(lag);
            tickMs.push_back(Milliseconds(Clock::now() - start));
        };
        strip.DXDraw1.show();
        FrameClock clock;
        clock.add(strip.DXTimer1);
        clock.followApplication();
        clock.activate();
        std::atomic<bool> stop{false};
        std::thread poster([&] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> pause(3000, 11000);
            while (!stop) {
                std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
                QCoreApplication::postEvent(&keys, new TimedKeyEvent);
            }
        });
        RunFor(app, 5000);
        stop = true;
        poster.join();
        QCoreApplication::processEvents();
        figures["ui.key_to_handler_p50_ms"] = Percentile(keys.delays, 0.5);
        figures["ui.key_to_handler_p99_ms"] = Percentile(keys.delays, 0.99);
        figures["ui.key_presses"] = static_cast<double>(keys.delays.size());
        figures["ui.strip_tick_p50_ms"] = Percentile(tickMs, 0.5);
        figures["ui.strip_tick_p99_ms"] = Percentile(tickMs, 0.99);
    }
    WriteFigures("bench_display_clock", figures);
    return 0;
}
