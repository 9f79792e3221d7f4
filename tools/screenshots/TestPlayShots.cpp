#include "TestPlayShots.h"

#include "gui/play/TestPlayResultsWindow.h"
#include "gui/play/TestPlayWindow.h"
#include "media/MediaPlayer.h"
#include "play/Judgement.h"
#include "play/Schedule.h"
#include "stepdata/Lanes.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace zuvalo::screenshots {
namespace {

// A silent player held at the song time the picture asks for.
class StillPlayer final : public MediaPlayer {
public:
    std::int32_t atMs = 0;

    void setFileName(const std::string& fileName) override { m_name = fileName; }
    std::string fileName() const override { return m_name; }
    void open() override { m_open = true; }
    void play() override {}
    void stop() override {}
    void close() noexcept override { m_open = false; }
    bool isOpen() const noexcept override { return m_open; }
    std::int32_t position() const noexcept override { return atMs; }
    std::int32_t length() const override { return 60'000; }

private:
    std::string m_name;
    bool m_open = false;
};

constexpr std::int32_t kFirstNoteMs = 4000;
constexpr std::int32_t kEndMs = 44'000;

// A chart of eighth notes at 120 BPM walking over the lanes, a chord on every fourth beat, and
// busier stretches where a player's errors spread wider.
std::vector<play::PlayNote> Chart() {
    std::vector<play::PlayNote> notes;
    for (std::int32_t ms = kFirstNoteMs, i = 0; ms < kEndMs; ms += 250, ++i) {
        const bool busy = (ms / 8000) % 2 == 1;
        if (!busy && i % 2 == 1) {
            continue;
        }
        notes.push_back({ms, static_cast<int>((i * 5) % 6)});
        if (i % 8 == 0) {
            notes.push_back({ms, static_cast<int>((i * 5 + 3) % 6)});
        }
    }
    return notes;
}

// An author's error on note `i` (song ms): a little late on the whole, wider where it is busy.
std::int32_t ErrorOn(std::size_t i, std::int32_t noteMs) {
    // Two scrambled draws from -10..10 added: -20..20, most near 0.
    std::uint32_t h = static_cast<std::uint32_t>(i + 1) * 2654435761U;
    h ^= h >> 15;
    const auto spread = static_cast<std::int32_t>(h % 21 + (h >> 8) % 21) - 20;
    const bool busy = (noteMs / 8000) % 2 == 1;
    return 12 + (busy ? spread * 3 / 2 : spread / 2);
}

} // namespace

bool ShootTestPlay(const QString& playFile, const QString& resultsFile,
                   const std::function<bool(QWidget&, const QString&)>& save) {
    const std::vector<play::PlayNote> notes = Chart();
    const play::WindowSet windows = *play::WindowSetNamed("Standard");

    // Mid-play: every note so far pressed with the author's errors, the last one 31 ms late.
    StillPlayer player;
    player.open();
    gui::TestPlayWindow window(player, "", display::FrameClock::Source::Manual);
    window.move(40, 40);
    play::TestPlayRequest request;
    request.notes = notes;
    request.cursorMs = kFirstNoteMs;
    request.windows = windows;
    request.chart = "song.zvl";
    player.atMs = kFirstNoteMs - play::kRiseMs;
    window.start(request);
    play::TestPlay& play = window.testPlay();
    const auto now = [] {
        return std::chrono::steady_clock::now().time_since_epoch();
    };
    constexpr std::size_t kPressed = 14;
    for (std::size_t i = 0; i < kPressed; ++i) {
        const play::PlayNote& note = play.notes()[i];
        player.atMs = note.timeMs + (i + 1 == kPressed ? 31 : ErrorOn(i, note.timeMs));
        play.press(note.lane, now());
    }
    player.atMs = play.notes()[kPressed - 1].timeMs + 40;
    play.tick();
    window.frame();
    bool saved = save(window, playFile);
    play.stop();
    window.hide();

    // The whole run: three notes never pressed and two stray presses.
    gui::TestPlayResultsWindow::Run run;
    run.notes = notes;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i % 47 == 23) {
            continue;
        }
        run.presses.push_back({notes[i].lane, notes[i].timeMs + ErrorOn(i, notes[i].timeMs)});
    }
    run.presses.push_back({2, 9130});
    run.presses.push_back({5, 27610});
    std::sort(
        run.presses.begin(), run.presses.end(),
        [](const play::PlayPress& a, const play::PlayPress& b) { return a.songMs < b.songMs; });
    run.rate = 1.0;
    run.endedAtMs = notes.back().timeMs + play::kTailMs;
    run.windowSet = std::string(windows.name);
    run.keptPath = "~/.local/state/zuvalo-stepgen/plays/20261218-104200-000_song.tsv";
    gui::TestPlayResultsWindow results(std::move(run));
    results.move(40, 40);
    results.show();
    QApplication::processEvents();
    saved = save(results, resultsFile) && saved;
    results.close();
    return saved;
}

} // namespace zuvalo::screenshots
