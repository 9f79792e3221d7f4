/*
 * Drives the recorder and previewer windows through activation and frames, and checks the sprites,
 * the timers and the image on screen. Both windows hang their timers on one manual clock, so time
 * advances just when a test asks for it. Activation reaches both windows and sets up their
 * surfaces again; frames then move and draw the sprites. Errors from the clock's handlers go to a
 * fake error box that records them.
 */
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "base/Error.h"
#include "display/FrameClock.h"
#include "display/Pictures.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"

#include <QtTest>

#include <memory>

namespace zuvalo::gui {

using namespace fakes;

// The display parts of the real windows, driven by a frame clock ticked by hand.
class WindowDisplayTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test slot, so each test starts with new
    // windows and a new clock.
    void init();
    void cleanup();
    void startUpAndTwoActivationsLeave18ReceptorsShowingSix();
    void activationStopsTheRecorderUntilTheNextNote();
    void failingInitialisationShowsTheErrorBoxAndSpritesStillMove();

private:
    void startUp();
    void frames(int count);

    FakeErrorBox* m_errors = nullptr;
    FakeDialogs m_dialogs;
    ScriptablePlayer::Calls m_calls;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<Tplaybackfrm> m_playbackfrm;
    std::unique_ptr<display::FrameClock> m_clock;
    // The time of the latest hand-made tick; it advances by one clock period per frame.
    display::FrameTime m_now;
};

void WindowDisplayTest::init() {
    m_errors = new FakeErrorBox;
    m_form1 = std::make_unique<TForm1>(std::make_unique<ScriptablePlayer>(m_calls), m_dialogs);
    m_playbackfrm =
        std::make_unique<Tplaybackfrm>(std::make_unique<ScriptablePlayer>(m_calls), m_dialogs);
    m_clock = std::make_unique<display::FrameClock>(display::FrameClock::Source::Manual);
    m_clock->setErrorHandler([](const std::exception& error) { ReportError(error); });
    m_clock->add(m_form1->DXTimer1);
    m_clock->add(m_playbackfrm->DXTimer1);
    m_now = display::FrameClockType::now();
}

void WindowDisplayTest::cleanup() {
    // Takes down in the reverse order of init: the clock goes before the windows whose timers it
    // holds, and the error box goes last so that it is there while they close.
    m_clock.reset();
    m_playbackfrm.reset();
    m_form1.reset();
    delete m_errors;
}

void WindowDisplayTest::startUp() {
    m_clock->activate();
}

void WindowDisplayTest::frames(int count) {
    for (int i = 0; i < count; ++i) {
        m_now += m_clock->period();
        m_clock->tickAt(m_now);
    }
}

void WindowDisplayTest::startUpAndTwoActivationsLeave18ReceptorsShowingSix() {
    QVERIFY(m_form1->DXDraw1->initialized()); // FormCreate's first step
    QCOMPARE(m_form1->DXImageList1.Count(), 7);
    startUp();
    // Each activation adds a set of six receptors without removing the earlier ones, so three
    // activations make 18. The sets lie exactly on top of each other, which is why the screen must
    // equal a picture with one set.
    m_clock->activate();
    m_clock->activate();
    frames(1);
    QVERIFY(m_errors->shown.isEmpty());
    QCOMPARE(m_playbackfrm->DXSpriteEngine1.Count(), std::size_t{18});

    // What the surface shows: the background with one set of receptors on it.
    display::TDXImageList& list = m_playbackfrm->DXImageList1;
    display::Bitmap expected(464, 452);
    list.Item(0).Draw(expected, 0, 0, 0);
    const std::pair<const char*, int> receptors[] = {{"ia", 90},  {"ir", 308}, {"id", 232},
                                                     {"iu", 161}, {"il", 20},  {"rb", 382}};
    for (const auto& [name, x] : receptors) {
        list.Find(name).Draw(expected, x, 0, 0);
    }
    QCOMPARE(m_playbackfrm->DXDraw1->screenImage(), display::ImageFromBitmap(expected));
}

void WindowDisplayTest::activationStopsTheRecorderUntilTheNextNote() {
    startUp();
    QVERIFY(!m_form1->DXTimer1.Enabled());
    display::TMySprite& note =
        display::CreateNoteSprite(m_form1->noteWindow(), "il", 0, display::RowBelowSurface);
    QCOMPARE(m_form1->LastSprite, &note);
    QVERIFY(m_form1->DXTimer1.Enabled());
    // Notes rise by 2 a frame, so 20 frames take this one up by 40 to its Y of 122.
    frames(20);
    QCOMPARE(note.Y(), 122.0);
    // Lit pixels in the strip's lowest rows, where the note's top part now is.
    const auto litAtBottom = [this] {
        int lit = 0;
        for (int y = 140; y < 153; ++y) {
            for (int x = 0; x < 58; ++x) {
                lit += m_form1->DXDraw1->screenImage().pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
            }
        }
        return lit;
    };
    QVERIFY(litAtBottom() > 0);

    m_clock->activate();
    QVERIFY(!m_form1->DXTimer1.Enabled());
    QCOMPARE(litAtBottom(), 0); // the strip is black again
    // The note is still in the engine but the timer is off, so these frames leave it where it is.
    frames(5);
    QCOMPARE(note.Y(), 122.0);
    // Any new note switches the shared timer on again, which also sets the older note moving: one
    // frame takes it from 122 to 120, with no catching up for the pause.
    display::CreateNoteSprite(m_form1->noteWindow(), "ia", 70, display::RowBelowSurface);
    frames(1);
    QCOMPARE(note.Y(), 120.0);
}

namespace {

// Refuses to make surfaces while the other calls succeed, so the old surface can still be
// finalised before the new one fails.
class FailingDevice final : public display::SurfaceDevice {
public:
    void createSurfaces(int, int, int) override {
        throw Error("No display support for this surface");
    }
    void releaseSurfaces() override {}
    void clearScreen() override {}
    void present(const display::Bitmap&) override {}
};

} // namespace

void WindowDisplayTest::failingInitialisationShowsTheErrorBoxAndSpritesStillMove() {
    FailingDevice failing;
    m_playbackfrm->DXDraw1->setDevice(&failing);
    startUp();
    // One message is shown, with a full stop added to the text that was thrown.
    QCOMPARE(m_errors->shown, QStringList{QStringLiteral("No display support for this surface.")});
    QVERIFY(!m_playbackfrm->DXDraw1->initialized());
    QVERIFY(m_form1->DXDraw1->initialized());

    display::TMySprite& note =
        display::CreateNoteSprite(m_playbackfrm->noteWindow(), "ia", 70, display::RowBelowSurface);
    frames(3);
    // The note starts at 458 + 4 = 462 and three frames take off 6, giving 456. Movement goes on
    // although there is no surface to draw on.
    QCOMPARE(note.Y(), 458.0 + 4 - 6);
    // The device is a local variable and the window lives until cleanup, so the pointer has to be
    // taken back here.
    m_playbackfrm->DXDraw1->setDevice(nullptr);
}

} // namespace zuvalo::gui

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
ZUVALO_WINDOW_TEST_MAIN(zuvalo::gui::WindowDisplayTest)
#include "WindowDisplayTest.moc"
