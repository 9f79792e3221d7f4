/*
 * Runs the recorder and previewer windows together on fake devices and checks the frames they
 * present. Start-up and later activations initialise the surfaces, creating a note enables its
 * window's timer, and frames(n) then moves and draws the sprites. Test pictures encode their row
 * in red, column in green and lane in blue, so one screen pixel tells which sprite is on top and
 * which part of it shows. The recorder keeps old pixels between frames, whereas the previewer
 * repaints its background.
 */
#include "fakes/TestWindows.h"

#include <gtest/gtest.h>

namespace zuvalo::display {
namespace {

using fakes::BlueOf;
using fakes::GreenOf;
using fakes::kBackgroundBlue;
using fakes::LaneTag;
using fakes::RedOf;
using fakes::TestApplication;

constexpr int kIa = 1; // index of "ia" among the lane pictures
constexpr int kIl = 0;

// The six receptors' columns and picture indices in the previewer.
struct Receptor {
    int x;
    // Index of the lane picture, whose LaneTag is the blue value expected on screen.
    int lane;
};
constexpr Receptor kReceptors[] = {{90, 1}, {308, 2}, {232, 4}, {161, 3}, {20, 0}, {382, 5}};

class NoteWindows : public ::testing::Test {
protected:
    TestApplication m_app;
    // Refers to the device's own frame, so a reference kept by a test shows later frames as they
    // are presented.
    const Bitmap& recorderScreen() { return m_app.recorder.device.lastFrame; }
    const Bitmap& previewerScreen() { return m_app.previewer.device.lastFrame; }
};

TEST_F(NoteWindows, StartUpLeavesTheRecorderStillAndThePreviewerRunning) {
    m_app.start();
    EXPECT_TRUE(m_app.recorder.DXDraw1.initialized());
    EXPECT_FALSE(m_app.recorder.DXTimer1.Enabled()) << "finalised by the first activation";
    EXPECT_EQ(m_app.recorder.device.created, 2);
    EXPECT_TRUE(m_app.previewer.DXTimer1.Enabled());
    EXPECT_EQ(m_app.previewer.DXSpriteEngine1.Count(), 6u);
    m_app.frames(3);
    EXPECT_EQ(m_app.recorder.device.presented, 0);
    EXPECT_EQ(m_app.previewer.device.presented, 3) << "frames run while hidden";
}

// Each activation adds six receptors without removing the earlier ones, so three activations make
// 18. The sets lie exactly on top of each other, which is why all 18 count as drawn but look like
// six.
TEST_F(NoteWindows, TwoMoreActivationsMake18ReceptorsThatShowAsSix) {
    m_app.start();
    m_app.timers.activate();
    m_app.timers.activate();
    m_app.frames(1);
    EXPECT_EQ(m_app.previewer.DXSpriteEngine1.Count(), 18u);
    EXPECT_EQ(m_app.previewer.DXSpriteEngine1.drawnCount(), 18u);
    const Bitmap& screen = previewerScreen();
    for (const Receptor& r : kReceptors) {
        // Column 5 and row 7 of the picture land here if the receptor's corner is at (r.x, 0), so
        // green must be 5 and red 7.
        const Pixel p = screen.pixel(r.x + 5, 7);
        EXPECT_EQ(BlueOf(p), LaneTag(r.lane)) << r.x;
        EXPECT_EQ(RedOf(p), 7) << "picture row 7 at screen row 7: receptors never move";
        EXPECT_EQ(GreenOf(p), 5);
    }
    // Between the receptors, the background.
    EXPECT_EQ(BlueOf(screen.pixel(80, 7)), kBackgroundBlue);
    EXPECT_EQ(BlueOf(screen.pixel(200, 300)), kBackgroundBlue);
}

TEST_F(NoteWindows, ActivationStopsTheRecorderUntilTheNextNote) {
    m_app.start();
    TMySprite& first = CreateNoteSprite(m_app.recorder.view(), "il", 0, RowBelowSurface);
    EXPECT_TRUE(m_app.recorder.DXTimer1.Enabled());
    m_app.frames(10);
    // From 158 the first move goes down 2 and the other nine go up 18, giving 142.
    EXPECT_EQ(first.Y(), 158 + 4 - 20);
    m_app.timers.activate();
    EXPECT_FALSE(m_app.recorder.DXTimer1.Enabled());
    m_app.frames(10);
    EXPECT_EQ(first.Y(), 142) << "stands still";
    // Creating a note restarts the timer for the whole window, so the stopped note moves again
    // too. The new one starts at 159 and makes its downward move to 161.
    TMySprite& second = CreateNoteSprite(m_app.recorder.view(), "ia", 70, RowBelowSurface);
    m_app.frames(1);
    EXPECT_EQ(first.Y(), 140) << "continues from where it stood";
    EXPECT_EQ(second.Y(), 161);
    EXPECT_EQ(m_app.recorder.lagCounts.front(), 1);
}

// An initialisation error reaches the error list and leaves the window without surface or
// receptors, but its timer keeps running. Sprites must therefore move without anything to draw on.
TEST_F(NoteWindows, FailingInitialisationIsReportedAndSpritesStillMove) {
    m_app.previewer.device.failCreate = true;
    m_app.start();
    ASSERT_EQ(m_app.errors.size(), 1u);
    EXPECT_EQ(m_app.errors[0], "No display support for this surface");
    EXPECT_FALSE(m_app.previewer.DXDraw1.initialized());
    EXPECT_EQ(m_app.previewer.DXSpriteEngine1.Count(), 0u);
    EXPECT_TRUE(m_app.recorder.DXDraw1.initialized()) << "the recorder's activation ran first";

    TMySprite& note = CreateNoteSprite(m_app.previewer.view(), "ia", 70, RowBelowSurface);
    m_app.frames(5);
    EXPECT_EQ(note.Y(), 458 + 4 - 10);
    EXPECT_EQ(m_app.previewer.device.presented, 0) << "no frames shown";

    m_app.previewer.device.failCreate = false;
    m_app.timers.activate(); // the next activation tries again
    EXPECT_TRUE(m_app.previewer.DXDraw1.initialized());
    m_app.frames(1);
    EXPECT_EQ(m_app.previewer.device.presented, 1);
    // The note made during the failure survives, and the successful activation adds the six
    // receptors.
    EXPECT_EQ(m_app.previewer.DXSpriteEngine1.Count(), 7u);
}

TEST_F(NoteWindows, NotesPassBeneathTheFirstReceptorsAndOlderNotesLieOverNewer) {
    m_app.start();
    // A note in the "ia" column, 56 high: Y after k moves = 400 - 2k.
    TMySprite& older = CreateNoteSprite(m_app.previewer.view(), "ia", 90, RowAtBottom);
    m_app.frames(1);
    TMySprite& newer = CreateNoteSprite(m_app.previewer.view(), "ia", 90, RowAtBottom);
    m_app.frames(1);
    ASSERT_EQ(older.Y(), 396);
    ASSERT_EQ(newer.Y(), 398);
    // Both cover screen row 420; the older one is drawn last, on top: its picture row 24.
    EXPECT_EQ(RedOf(previewerScreen().pixel(95, 420)), 420 - 396);

    // The older note has now made 193 moves: 400 - 386 = 14. At screen row 30 it would show red
    // 16, while the unmoved receptor shows 30.
    m_app.frames(191); // older at Y 14, under the receptor (rows 0..55)
    ASSERT_EQ(older.Y(), 14);
    EXPECT_EQ(RedOf(previewerScreen().pixel(95, 30)), 30) << "the receptor is on top";
    EXPECT_EQ(RedOf(previewerScreen().pixel(95, 60)), 60 - 14) << "the note below it";

    // A later activation puts the new receptors at the front: beneath the notes.
    m_app.timers.activate();
    // Drawing runs from the newest sprite to the oldest, so the oldest ends up on top. Indices 0
    // to 5 are the first receptors, 6 and 7 the notes, and 8 to 13 the new receptors.
    const TDXSpriteEngine& engine = m_app.previewer.DXSpriteEngine1;
    ASSERT_EQ(engine.Count(), 14u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(&engine.drawnAt(i), &engine.Sprite(13 - i)) << "new receptors first";
    }
    EXPECT_EQ(&engine.drawnAt(6), &newer);
    EXPECT_EQ(&engine.drawnAt(7), &older);
    EXPECT_EQ(&engine.drawnAt(8), &engine.Sprite(5)) << "the first set last, over everything";
}

TEST_F(NoteWindows, RecorderNotesLeaveTrailsUntilTheNextActivation) {
    m_app.start();
    TMySprite& note = CreateNoteSprite(m_app.recorder.view(), "il", 0, RowBelowSurface);
    m_app.frames(60); // Y = 162 - 120 = 42, bottom edge at 97
    ASSERT_EQ(note.Y(), 42);
    const Bitmap& strip = recorderScreen();
    EXPECT_EQ(strip.pixel(0, 0), kBlack) << "the one-pixel background";
    for (int y : {100, 130, 152}) {
        const Pixel p = strip.pixel(10, y);
        EXPECT_EQ(BlueOf(p), LaneTag(kIl)) << y;
        // The note rises two rows per frame, so a row it leaves was last painted by one of its
        // bottom two rows, 53 or 54. Screen row 100 is last covered at move 58, with Y at 46, by
        // picture row 54.
        EXPECT_GE(RedOf(p), 53) << "the note's bottom rows, left behind";
    }
    EXPECT_EQ(strip.pixel(57, 100), kBlack) << "transparent columns leave no trail";

    m_app.frames(60); // gone off the top
    EXPECT_LE(note.Y() + note.Height(), 0);
    EXPECT_EQ(BlueOf(recorderScreen().pixel(10, 30)), LaneTag(kIl)) << "the trail stays";

    // Activation blackens the surface and stops the timer, so another note is needed before a new
    // frame appears. The old note stays in the engine and keeps moving although it is out of view.
    m_app.timers.activate();
    EXPECT_EQ(m_app.recorder.DXDraw1.surface(), Bitmap(413, 153, kBlack));
    CreateNoteSprite(m_app.recorder.view(), "ia", 70, RowBelowSurface);
    m_app.frames(1);
    EXPECT_EQ(recorderScreen().pixel(10, 30), kBlack);
    EXPECT_EQ(note.Y(), 42 - 120 - 2) << "still moved";
    static_cast<void>(kIa);
}

TEST_F(NoteWindows, PreviewerFramesShowOnlyBackgroundAndSpritesWhereTheyAre) {
    m_app.start();
    CreateNoteSprite(m_app.previewer.view(), "ia", 90, RowAtBottom);
    // The note has moved to 400 - 100 = 300 and covers rows 300 to 355. Rows 299 and 356 are its
    // nearest neighbours, and the latter would still hold its pixels if frames were not repainted.
    m_app.frames(50); // Y = 300
    const Bitmap& screen = previewerScreen();
    EXPECT_EQ(BlueOf(screen.pixel(95, 300)), LaneTag(kIa));
    EXPECT_EQ(BlueOf(screen.pixel(95, 299)), kBackgroundBlue);
    EXPECT_EQ(BlueOf(screen.pixel(95, 356)), kBackgroundBlue) << "no trail";
}

} // namespace
} // namespace zuvalo::display
