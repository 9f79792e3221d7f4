// The test play's frame work: a chart played at 1x in the real "Test Play" window (offscreen),
// with a player whose position runs with the steady clock. Each frame is what the window does
// for one display frame: TestPlayWindow::frame() (every rising note placed for the song time,
// the sprite engine moved and drawn) and the stage's paint (the surface scaled to the window,
// the receptors, judgement, combo and progress over it). 200 frames fill the stage, then 600
// are timed, one every 16 ms as a 60 Hz display asks for them.
// - play.frame_ms_p99: the 99th percentile of a frame, a 10 000-note chart a note every 20 ms
//   (about 150 notes rising at once); with its median (play.frame_ms_p50).
// - play.frame_ms_p99.sparse: the same for a chart of a note every 500 ms (about 6 rising), the
//   baseline of the same run: what the window costs with hardly any notes.
// - play.frame_ms_p99.frame_only and .paint_only (each chart): the two parts apart, p99 each.
// - play.notes_in_flight_max: the most notes rising in one frame of the 10 000-note chart.
#include "../display/BenchWindow.h"
#include "../display/ClockPlayer.h"

#include "gui/play/TestPlayStage.h"
#include "gui/play/TestPlayWindow.h"
#include "media/MediaPlayer.h"
#include "play/TestPlay.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QImage>

#include <thread>

using namespace zuvalo;
using namespace zuvalo::display::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWarmUpFrames = 200;
constexpr int kTimedFrames = 600;
constexpr auto kFramePeriod = std::chrono::milliseconds(16);

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "bench_play_frame: %s\n", what);
        std::exit(1);
    }
}

struct FrameTimes {
    double p99 = 0;
    double p50 = 0;
    double frameP99 = 0; // TestPlayWindow::frame() alone
    double paintP99 = 0; // the stage's paint alone
    std::size_t mostInFlight = 0;
};

// Plays `count` notes `gapMs` apart, walking across the six lanes, from the first note on.
FrameTimes PlayFrames(int count, std::int32_t gapMs) {
    ClockPlayer player;
    player.open();
    gui::TestPlayWindow window(player, "", display::FrameClock::Source::Manual);
    play::TestPlayRequest request;
    for (int i = 0; i < count; ++i) {
        request.notes.push_back(
            {play::kRiseMs + i * gapMs, i % static_cast<int>(zuvalo::kLanes.size())});
    }
    // From the first note, which is a whole rise in: the music starts at once, from 0.
    request.cursorMs = play::kRiseMs;
    request.windows = play::WindowSets().front();
    window.start(std::move(request));
    QApplication::processEvents();
    gui::TestPlayStage& stage = window.stage();
    QImage surface(stage.size(), QImage::Format_ARGB32_Premultiplied);
    Require(surface.width() > 0 && surface.height() > 0, "the stage is not laid out");

    std::vector<double> frames;
    std::vector<double> placed;
    std::vector<double> painted;
    std::size_t mostInFlight = 0;
    auto next = Clock::now();
    for (int frame = 0; frame < kWarmUpFrames + kTimedFrames; ++frame) {
        next += kFramePeriod;
        std::this_thread::sleep_until(next);
        QApplication::processEvents(); // the play's tick releases the notes due
        const auto start = Clock::now();
        window.frame();
        const auto drawn = Clock::now();
        stage.render(&surface);
        const auto end = Clock::now();
        if (frame >= kWarmUpFrames) {
            frames.push_back(Milliseconds(end - start));
            placed.push_back(Milliseconds(drawn - start));
            painted.push_back(Milliseconds(end - drawn));
            mostInFlight = std::max(mostInFlight, window.notesInFlight());
        }
    }
    Require(window.testPlay().running(), "the play ended early");
    return {Percentile(frames, 0.99), Percentile(frames, 0.5), Percentile(placed, 0.99),
            Percentile(painted, 0.99), mostInFlight};
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    const FrameTimes dense = PlayFrames(10'000, 20);
    Require(dense.mostInFlight >= 100, "fewer than 100 notes rising at once");
    const FrameTimes sparse = PlayFrames(400, 500);
    WriteFigures("bench_play_frame",
                 {
                     {"play.frame_ms_p99", dense.p99},
                     {"play.frame_ms_p50", dense.p50},
                     {"play.frame_ms_p99.sparse", sparse.p99},
                     {"play.frame_ms_p50.sparse", sparse.p50},
                     {"play.frame_ms_p99.frame_only", dense.frameP99},
                     {"play.frame_ms_p99.paint_only", dense.paintP99},
                     {"play.frame_ms_p99.sparse.frame_only", sparse.frameP99},
                     {"play.frame_ms_p99.sparse.paint_only", sparse.paintP99},
                     {"play.notes_in_flight_max", static_cast<double>(dense.mostInFlight)},
                 });
    return 0;
}
