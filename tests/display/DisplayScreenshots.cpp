// Pictures of the note display in both windows for the documentation: the recorder's strip
// with notes rising and the trails they leave, and the previewer with its receptors and rising
// notes. Frames are run by hand. Usage: display_screenshots OUTPUT_FOLDER
#include "fakes/FakeDialogs.h"
#include "fakes/ScriptablePlayer.h"

#include "display/FrameClock.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
#include "stepdata/Lanes.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

using namespace zuvalo;
using namespace zuvalo::gui;

namespace {

struct Release {
    int frame;
    int lane;
};

void RunFrames(display::FrameClock& clock, display::FrameTime& now, int count) {
    for (int i = 0; i < count; ++i) {
        now += clock.period();
        clock.tickAt(now);
    }
}

// Runs `total` frames, releasing each note at its frame.
template <typename Create>
void Play(display::FrameClock& clock, const std::vector<Release>& releases, int total,
          Create create) {
    display::FrameTime now = display::FrameClockType::now();
    int frame = 0;
    for (const Release& r : releases) {
        RunFrames(clock, now, r.frame - frame);
        frame = r.frame;
        create(kLanes[static_cast<std::size_t>(r.lane)]);
    }
    RunFrames(clock, now, total - frame);
}

bool Save(QWidget& window, const QString& path) {
    QCoreApplication::processEvents();
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(folder);

    fakes::FakeDialogs dialogs;
    fakes::ScriptablePlayer::Calls calls;
    TForm1 recorder(std::make_unique<fakes::ScriptablePlayer>(calls), dialogs);
    Tplaybackfrm previewer(std::make_unique<fakes::ScriptablePlayer>(calls), dialogs);
    display::FrameClock clock(display::FrameClock::Source::Manual);
    clock.add(recorder.DXTimer1);
    clock.add(previewer.DXTimer1);
    recorder.show();
    previewer.show();
    clock.activate();

    // The recorder during a recording: its strip shown, a short run of key presses.
    recorder.DXDraw1->show();
    const std::vector<Release> keys{{0, 1},  {8, 2},  {16, 3}, {22, 0}, {30, 4},
                                    {34, 5}, {42, 1}, {47, 2}, {52, 3}, {60, 4}};
    Play(clock, keys, 75, [&](const Lane& lane) {
        display::CreateNoteSprite(recorder.noteWindow(), lane.recorderPicture, lane.recorderX,
                                  display::RowBelowSurface);
    });
    bool ok = Save(recorder, folder + QStringLiteral("/display-recorder-trails.png"));

    // The previewer playing a chart: notes released at the bottom rise toward the receptors.
    std::vector<Release> steps;
    for (int i = 0; i < 14; ++i) {
        steps.push_back({i * 14, (i * 5 + i / 3) % 6});
    }
    Play(clock, steps, 14 * 14 + 20, [&](const Lane& lane) {
        display::CreateNoteSprite(previewer.noteWindow(), lane.previewerPicture, lane.previewerX,
                                  display::RowAtBottom);
    });
    ok = Save(previewer, folder + QStringLiteral("/display-previewer.png")) && ok;

    // The lane pictures are outlined in black, so on the black strip their trails are black
    // too. The same run with plain coloured pictures makes the trails visible.
    display::TDXImageList plain;
    plain.Add("Background", display::Bitmap(1, 1, display::kBlack));
    const display::Pixel colours[] = {display::Rgb(230, 60, 60),   display::Rgb(60, 200, 230),
                                      display::Rgb(240, 200, 60),  display::Rgb(120, 230, 120),
                                      display::Rgb(200, 120, 240), display::Rgb(250, 250, 250)};
    for (std::size_t i = 0; i < kLanes.size(); ++i) {
        display::Bitmap picture(50, 50, display::kFuchsia);
        for (int y = 0; y < 50; ++y) {
            const int half = std::min(y, 49 - y) / 2 + 6;
            for (int x = 25 - half; x < 25 + half; ++x) {
                picture.setPixel(x, y, colours[i]);
            }
        }
        plain.Add(std::string(kLanes[i].recorderPicture), picture, true);
    }
    display::TDXDraw strip;
    strip.resize(413, 153);
    display::TDXSpriteEngine engine;
    display::TDXTimer timer;
    display::TMySprite* last = nullptr;
    const display::NoteWindow window{strip, plain, engine, timer, last};
    display::BindNoteWindow(window);
    strip.initialize();
    timer.OnTimer = [&](int) {
        display::FrameTick(window);
    };
    display::FrameClock plainClock(display::FrameClock::Source::Manual);
    plainClock.add(timer);
    plainClock.activate();
    Play(plainClock, keys, 75, [&](const Lane& lane) {
        display::CreateNoteSprite(window, lane.recorderPicture, lane.recorderX,
                                  display::RowBelowSurface);
    });
    strip.show();
    ok = Save(strip, folder + QStringLiteral("/display-recorder-trails-plain-pictures.png")) && ok;
    strip.finalize();
    return ok ? 0 : 1;
}
