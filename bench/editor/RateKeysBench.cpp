// Lane keys in the chart editor while the music plays slower: lane key presses are sent into the
// real editor window through the X server's test extension from another thread while a 600 s
// song plays at 0.5x (pitch kept) and, as the baseline in the same run, at 1x. Each note the
// editor adds is compared with the song's positions, unrounded, read right before its key was
// sent and once the X server had taken it (in song ms, as the player has them at every rate):
// the server stamps the key in between, and the note is placed at the position for that stamp.
// A note is whole ms, the position floored, so a note of n ms stands for every position from n
// to just short of n + 1; it is on time when that millisecond meets the two positions. The
// rates take turns over four rounds of 150 presses, 300 at each rate.
// - rate.key_to_step_error_p99_ms.0_5x (and .1x): the 99th percentile of how far a note's
//   millisecond lies outside its key's positions, in song ms; with the largest and the median
//   (signed).
// - rate.key_send_window_p99_ms.0_5x (and .1x): how wide those positions were (sending a key
//   and the two readings), in song ms.
// - rate.key_outside_pct.0_5x (and .1x): the share of notes outside their key's positions at
//   all; rate.key_outside_whole_ms_pct.* the share outside the positions rounded to whole ms as
//   the player reports them (a position a hair before the first reading can only be 1 ms
//   early there).
// - rate.key_stamp_fallbacks: lane keys placed by their handling, their stamp unusable.
#include "media/BenchSupport.h"
#include "recorder/XKeySender.h"

#include "base/Error.h"
#include "base/EventStamp.h"
#include "editor/Chart.h"
#include "gui/base/Dialogs.h"
#include "gui/editor/ChartEditorWindow.h"
#include "media/AudioPlayer.h"
#include "media/CreateMediaPlayer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <iostream>
#include <thread>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

constexpr const char* kProgram = "bench_rate_keys";
constexpr int kPresses = 150;                             // per round
constexpr auto kSettle = std::chrono::milliseconds(1000); // playing before the first press
constexpr auto kDrain = std::chrono::milliseconds(300);   // after the last press

struct Rate {
    const char* suffix; // of the figures' names
    std::int64_t num;
    std::int64_t den;
};
constexpr Rate kHalf{".0_5x", 1, 2};
constexpr Rate kFull{".1x", 1, 1};
constexpr std::array<Rate, 4> kRounds{kHalf, kFull, kHalf, kFull};

// A key handed to the editor as the window would hand it over.
void Press(gui::ChartEditorWindow& window, Qt::Key key) {
    const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    window.editorKey(event);
}

// Stops, walks the rate ladder to `rate` with the pitch kept ("[" and "]") and plays on from
// where the music stopped. False when the editor did not take that rate or did not play.
bool PlayAt(gui::ChartEditorWindow& window, const Rate& rate) {
    try {
        Press(window, Qt::Key_Escape);
        while (!window.playbackRate().full()) {
            Press(window, Qt::Key_BracketRight);
        }
        while (window.playbackRate().num() * rate.den > rate.num * window.playbackRate().den()) {
            Press(window, Qt::Key_BracketLeft);
        }
        if (!window.playbackRate().keepPitch()) {
            Press(window, Qt::Key_P);
        }
        Press(window, Qt::Key_Space);
    } catch (const Error& error) {
        std::cerr << kProgram << ": " << error.what() << "\n";
        return false;
    }
    return window.playing() && window.playbackRate().keepPitch() &&
           window.playbackRate().num() * rate.den == rate.num * window.playbackRate().den();
}

struct Round {
    Rate rate = kHalf;
    std::vector<SentKey> sent;
    std::size_t notesAfter = 0;  // the chart's notes once the round's keys were handled
    std::uint64_t fallbacks = 0; // lane keys placed by their handling, their stamp unusable
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    Figures figures(kProgram);
    gui::QtDialogs dialogs;
    gui::ChartEditorWindow window(CreateMediaPlayer(), dialogs);
    window.setUnsavedQuestion(
        [](QWidget*) { return gui::ChartEditorWindow::UnsavedAnswer::Discard; });
    if (!window.openMusic(QString::fromStdString(FixtureDir() + "/song600.wav"))) {
        std::cerr << kProgram << ": the music cannot be opened\n";
        return 1;
    }
    window.resize(900, 700);
    window.show();
    window.activateWindow();
    window.raise();

    std::vector<Round> rounds;
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::thread sender;
    const unsigned long windowId = window.winId();
    // Runs `work` on the UI thread and waits for it.
    const auto onUiThread = [&](const std::function<void()>& work) {
        QMetaObject::invokeMethod(&app, work, Qt::BlockingQueuedConnection);
    };
    QTimer::singleShot(500, [&] {
        sender = std::thread([&] {
            const MediaPlayer& player = window.player();
            const auto* audio = dynamic_cast<const AudioPlayer*>(&player);
            if (audio == nullptr) {
                std::cerr << kProgram << ": the editor's player gives no unrounded position\n";
                failed = true;
                QMetaObject::invokeMethod(&app, [] { QApplication::exit(0); });
                return;
            }
            const std::function<double()> exactPosition = [audio] {
                return audio->positionFrames() / audio->sampleRate() * 1000;
            };
            for (const Rate& rate : kRounds) {
                if (stop) {
                    break;
                }
                bool playing = false;
                onUiThread([&] { playing = PlayAt(window, rate); });
                if (!playing) {
                    std::cerr << kProgram << ": the editor does not play at" << rate.suffix
                              << " with the pitch kept\n";
                    failed = true;
                    break;
                }
                std::this_thread::sleep_for(kSettle);
                const std::uint64_t fallbacksBefore = CountedEventStamps().fallbacks;
                Round round;
                round.rate = rate;
                round.sent = SendLaneKeys(
                    windowId, kPresses, [&] { return player.position(); }, stop,
                    std::chrono::milliseconds(0), exactPosition);
                std::this_thread::sleep_for(kDrain);
                round.fallbacks = CountedEventStamps().fallbacks - fallbacksBefore;
                onUiThread([&] {
                    Press(window, Qt::Key_Escape);
                    round.notesAfter = window.chartEditor().notes().size();
                });
                rounds.push_back(std::move(round));
            }
            QMetaObject::invokeMethod(&app, [] { QApplication::exit(0); });
        });
    });
    QTimer failSafe;
    QObject::connect(&failSafe, &QTimer::timeout, [&] {
        stop = true;
        std::cerr << kProgram << ": timed out\n";
    });
    failSafe.setSingleShot(true);
    failSafe.start(120000);
    const int status = QApplication::exec();
    stop = true;
    if (sender.joinable()) {
        sender.join();
    }
    if (status != 0 || failed || rounds.size() != kRounds.size()) {
        return 1;
    }

    // Every round plays on from where the last stopped, so the chart's notes in time order are
    // the keys in the order sent; each round's keys walk the lanes from the first. The last
    // round's count is the chart's: nothing changes it after that round's Escape.
    const std::vector<editor::Note>& notes = window.chartEditor().notes();
    std::size_t sentCount = 0;
    for (const Round& round : rounds) {
        sentCount += round.sent.size();
        if (round.sent.size() != static_cast<std::size_t>(kPresses) ||
            round.notesAfter != sentCount) {
            std::cerr << kProgram << ": sent " << sentCount << " keys, recorded "
                      << round.notesAfter << " notes\n";
            return 1;
        }
    }

    std::map<std::string, std::vector<double>> errors;    // signed, by rate
    std::map<std::string, std::vector<double>> absErrors; // by rate
    std::map<std::string, std::vector<double>> brackets;  // by rate
    std::map<std::string, std::size_t> wholeMsOutside;    // by rate
    std::uint64_t fallbacks = 0;
    std::size_t next = 0;
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        const Round& round = rounds[r];
        fallbacks += round.fallbacks;
        std::vector<double> roundErrors;
        for (std::size_t i = 0; i < round.sent.size(); ++i, ++next) {
            const editor::Note& note = notes[next];
            if (static_cast<std::size_t>(note.lane) != i % 6) {
                std::cerr << kProgram << ": note " << next << " at " << note.timeMs
                          << " ms is in lane " << int{note.lane} << ", its key's is " << i % 6
                          << "\n";
                return 1;
            }
            const SentKey& key = round.sent[i];
            const double error = KeyToWholeMsNoteError(key, note.timeMs);
            if (KeyToStepError(key, note.timeMs) != 0) {
                ++wholeMsOutside[round.rate.suffix];
            }
            errors[round.rate.suffix].push_back(error);
            absErrors[round.rate.suffix].push_back(std::abs(error));
            brackets[round.rate.suffix].push_back(key.exactPositionMs - key.exactBeforeMs);
            roundErrors.push_back(error);
        }
        const auto early = std::count_if(roundErrors.begin(), roundErrors.end(),
                                         [](double error) { return error < 0; });
        const auto late = std::count_if(roundErrors.begin(), roundErrors.end(),
                                        [](double error) { return error > 0; });
        for (double& error : roundErrors) {
            error = std::abs(error);
        }
        std::printf("  round %zu at %s: p99 %.2f ms, max %.2f ms, %td early, %td late (song ms "
                    "%d-%d)\n",
                    r + 1, round.rate.suffix + 1, Percentile(roundErrors, 0.99),
                    Percentile(roundErrors, 1.0), early, late, round.sent.front().beforeMs,
                    round.sent.back().positionMs);
    }
    for (const Rate& rate : {kHalf, kFull}) {
        const std::string suffix = rate.suffix;
        figures.set("rate.key_to_step_error_p99_ms" + suffix, Percentile(absErrors[suffix], 0.99));
        figures.set("rate.key_to_step_error_max_ms" + suffix, Percentile(absErrors[suffix], 1.0));
        figures.set("rate.key_to_step_error_median_ms" + suffix, Percentile(errors[suffix], 0.5));
        figures.set("rate.key_send_window_p99_ms" + suffix, Percentile(brackets[suffix], 0.99));
        const std::vector<double>& all = absErrors[suffix];
        const auto outside =
            std::count_if(all.begin(), all.end(), [](double error) { return error != 0; });
        figures.set("rate.key_outside_pct" + suffix,
                    100.0 * static_cast<double>(outside) / static_cast<double>(all.size()));
        figures.set("rate.key_outside_whole_ms_pct" + suffix,
                    100.0 * static_cast<double>(wholeMsOutside[suffix]) /
                        static_cast<double>(all.size()));
    }
    figures.set("rate.key_stamp_fallbacks", static_cast<double>(fallbacks));
    figures.write();
    return 0;
}
