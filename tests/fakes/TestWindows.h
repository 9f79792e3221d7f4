#pragma once

#include "fakes/ScriptableSurfaceDevice.h"
#include "fakes/TestPictures.h"

#include "display/FrameTimers.h"
#include "display/NoteWindow.h"

#include <chrono>
#include <string>
#include <vector>

namespace zuvalo::fakes {

using namespace zuvalo::display;

// Tags of the test pictures: the blue channel of every pixel they draw.
inline constexpr std::uint8_t kBackgroundBlue = 200;
inline std::uint8_t LaneTag(int index) {
    return static_cast<std::uint8_t>(10 + index);
}

// Lane picture sizes of the picture list: "il" "ia" "ir" "iu" "id" "rb".
struct LanePicture {
    const char* name;
    int width;
    int height;
};
inline constexpr LanePicture kLanePictures[] = {{"il", 58, 55}, {"ia", 52, 56}, {"ir", 53, 57},
                                                {"iu", 56, 55}, {"id", 56, 55}, {"rb", 59, 55}};

// One window's display parts wired the way both windows wire theirs: activation initialises the
// surface, the frame timer runs FrameTick, finalising disables the timer, and (previewer only)
// initialising creates the six receptors and enables the timer.
class TestWindow {
public:
    enum class Kind { Recorder, Previewer };

    explicit TestWindow(Kind kind)
        : m_kind(kind) {
        const bool previewer = kind == Kind::Previewer;
        DXDraw1.setControlSize(previewer ? 464 : 413, previewer ? 452 : 153);
        BindNoteWindow(view());
        Bitmap background =
            previewer ? Bitmap(464, 452, Rgb(8, 15, kBackgroundBlue)) : Bitmap(1, 1, kBlack);
        DXImageList1.Add("Background", background);
        for (int i = 0; i < 6; ++i) {
            const LanePicture& p = kLanePictures[i];
            DXImageList1.Add(p.name, TestPicture(p.width, p.height, LaneTag(i)), true);
        }
        DXTimer1.OnActivate = [this] {
            DXDraw1.initialize();
        };
        DXTimer1.OnTimer = [this](int lagCount) {
            lagCounts.push_back(lagCount);
            FrameTick(view());
        };
        DXDraw1.OnFinalize = [this] {
            DXTimer1.SetEnabled(false);
        };
        if (previewer) {
            DXDraw1.OnInitialize = [this] {
                CreateReceptorSprite(view(), "ia", 90);
                CreateReceptorSprite(view(), "ir", 308);
                CreateReceptorSprite(view(), "id", 232);
                CreateReceptorSprite(view(), "iu", 161);
                CreateReceptorSprite(view(), "il", 20);
                CreateReceptorSprite(view(), "rb", 382);
                DXTimer1.SetEnabled(true);
            };
        }
    }

    NoteWindow view() { return {DXDraw1, DXImageList1, DXSpriteEngine1, DXTimer1, lastSprite}; }
    Kind kind() const { return m_kind; }

    ScriptableSurfaceDevice device;
    DXDrawSurface DXDraw1{&device};
    TDXImageList DXImageList1;
    TDXSpriteEngine DXSpriteEngine1;
    TDXTimer DXTimer1;
    TMySprite* lastSprite = nullptr;
    std::vector<int> lagCounts;

private:
    Kind m_kind;
};

// Both windows on one set of frame timers, started the way the program starts: the recorder
// is created and initialises its surface, the previewer is created, then the application is
// activated for the first time. Frames are run by hand, one refresh apart.
class TestApplication {
public:
    TestApplication() {
        timers.onError = [this](const std::exception& e) {
            errors.emplace_back(e.what());
        };
        timers.add(recorder.DXTimer1);
        timers.add(previewer.DXTimer1);
    }

    void start() {
        recorder.DXDraw1.initialize(); // the recorder's FormCreate, first step
        timers.activate();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            now += std::chrono::microseconds(16667);
            timers.tick(now);
        }
    }

    TestWindow recorder{TestWindow::Kind::Recorder};
    TestWindow previewer{TestWindow::Kind::Previewer};
    FrameTimers timers;
    FrameTime now{};
    std::vector<std::string> errors;
};

} // namespace zuvalo::fakes
