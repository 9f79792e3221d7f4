// The windows on a screen of double pixel density (QT_SCALE_FACTOR=2): the layout keeps its
// sizes in pixels of the layout, the indicators show their double-size drawings, and so do the
// note displays (the recorder's strip, the previewer's stage), with their sprites where they are
// at single density.
#include "fakes/FakeDialogs.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "ArtGen.h"
#include "display/Pictures.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"

#include <QApplication>
#include <QTest>

#include <utility>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

namespace {

// How many of the non-key pixels of a lane picture's double-size drawing differ from what
// `shown` (a grab at two pixels per pixel) has where the picture's sprite is, at `at` in pixels
// of the layout; `compared` counts the pixels looked at (those within `shown`). Blown-up
// single-size pixels differ at most of the picture's edges and shading.
int DifferencesFromTheDrawing(const QImage& shown, const char* lane, QPointF at, int& compared) {
    const QImage drawing =
        QImage(display::DoubleSizePath(QStringLiteral(":/assets/lanes/%1.bmp").arg(lane)))
            .convertToFormat(QImage::Format_RGB32);
    const QPoint origin(2 * static_cast<int>(at.x()), 2 * static_cast<int>(at.y()));
    int differences = 0;
    compared = 0;
    for (int y = 0; y < drawing.height(); ++y) {
        for (int x = 0; x < drawing.width(); ++x) {
            const QPoint on = origin + QPoint(x, y);
            if (drawing.pixel(x, y) == artgen::kKeyColour || !shown.rect().contains(on)) {
                continue;
            }
            ++compared;
            differences += shown.pixel(on) != drawing.pixel(x, y) ? 1 : 0;
        }
    }
    return differences;
}

// Pixels that read as the key colour: a fringe left by keying.
int NearKeyPixels(const QImage& shown) {
    int count = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            count += artgen::IsNearKey(shown.pixel(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The note display as the screen shows it, in its own pixels.
QImage Shown(display::TDXDraw& draw) {
    const QPixmap grab = draw.grab();
    if (grab.devicePixelRatio() != 2.0) {
        qWarning("grab at %g pixels per pixel", grab.devicePixelRatio());
    }
    return grab.toImage().convertToFormat(QImage::Format_RGB32);
}

void RunFrames(const display::NoteWindow& window, int frames) {
    for (int i = 0; i < frames; ++i) {
        display::FrameTick(window);
    }
}

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;

private slots:
    void indicatorsAreDrawnForTheScreen() {
        QCOMPARE(qApp->devicePixelRatio(), 2.0);
        TForm1 form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        form.show();
        QCOMPARE(form.size(), QSize(TForm1::kClientWidth, TForm1::kClientHeight));
        const QSize sizes[] = {{58, 55}, {52, 56}, {56, 55}, {56, 55}, {53, 57}, {59, 55}};
        for (std::size_t i = 0; i < form.Images.size(); ++i) {
            const QPixmap& start = form.Images[i]->picture();
            QCOMPARE(start.devicePixelRatio(), 2.0);
            QCOMPARE(start.size(), sizes[i] * 2);
            QCOMPARE(form.Images[i]->size(), sizes[i]);
            QCOMPARE(form.ImageLists[i]->count(), 3);
            for (int p = 0; p < 3; ++p) {
                QCOMPARE(form.ImageLists[i]->picture(p).devicePixelRatio(), 2.0);
                QCOMPARE(form.ImageLists[i]->picture(p).size(), sizes[i] * 2);
            }
            // Picture 0 of the strip is the start picture, at the same density.
            QCOMPARE(form.ImageLists[i]->picture(0).toImage(), start.toImage());
        }
        form.Images[1]->setPicture(form.ImageLists[1]->picture(2));
        QCOMPARE(form.Images[1]->size(), sizes[1]);
    }

    void previewerStageIsDrawnForTheScreen() {
        Tplaybackfrm form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        form.show();
        display::TDXDraw& draw = *form.DXDraw1;
        QCOMPARE(form.size(), QSize(Tplaybackfrm::kClientWidth, Tplaybackfrm::kClientHeight));
        QCOMPARE(draw.geometry(), QRect(0, 41, 464, 452));
        QVERIFY(draw.initialized());
        QCOMPARE(draw.screenImage().size(), QSize(928, 904));
        QCOMPARE(draw.screenImage().devicePixelRatio(), 2.0);

        display::TMySprite& note =
            display::CreateNoteSprite(form.noteWindow(), "ir", 308, display::RowAtBottom);
        RunFrames(form.noteWindow(), 40);
        // The single-density path: 2 pixels down, then 2 up a frame.
        QCOMPARE(note.Y(), 452.0 - 57 + 2 - 2 * 39);
        const QImage shown = Shown(draw);
        QCOMPARE(shown.size(), QSize(928, 904));

        // The six receptors, made first, at their single-density places.
        const std::pair<const char*, int> receptors[] = {{"ia", 90},  {"ir", 308}, {"id", 232},
                                                         {"iu", 161}, {"il", 20},  {"rb", 382}};
        for (std::size_t i = 0; i < std::size(receptors); ++i) {
            const auto& [lane, column] = receptors[i];
            const display::TMySprite& receptor = form.DXSpriteEngine1.Sprite(i);
            QCOMPARE(QPointF(receptor.X(), receptor.Y()), QPointF(column, 0));
            int compared = 0;
            QCOMPARE(DifferencesFromTheDrawing(shown, lane, {receptor.X(), receptor.Y()}, compared),
                     0);
            QVERIFY2(compared > 4000, lane);
        }
        int compared = 0;
        QCOMPARE(DifferencesFromTheDrawing(shown, "ir", {note.X(), note.Y()}, compared), 0);

        // The stage below the note: the background's double-size drawing, pixel for pixel.
        const QImage stage = QImage(QStringLiteral(":/assets/backgrounds/previewer@2x.bmp"))
                                 .convertToFormat(QImage::Format_RGB32);
        const QRect below(0, 2 * 400, 928, 904 - 2 * 400);
        QCOMPARE(shown.copy(below), stage.copy(below));
        QCOMPARE(NearKeyPixels(shown), 0);
    }

    void recorderStripIsDrawnForTheScreen() {
        TForm1 form(std::make_unique<ScriptablePlayer>(), m_dialogs);
        form.show();
        display::TDXDraw& draw = *form.DXDraw1;
        QCOMPARE(draw.geometry(), QRect(64, 76, 413, 153));
        QCOMPARE(draw.screenImage().size(), QSize(826, 306));

        // Two notes rising side by side, one partly beyond the strip's right edge.
        display::TMySprite& a =
            display::CreateNoteSprite(form.noteWindow(), "ia", 70, display::RowAtBottom);
        display::TMySprite& r =
            display::CreateNoteSprite(form.noteWindow(), "rb", 380, display::RowAtBottom);
        RunFrames(form.noteWindow(), 20);
        QCOMPARE(a.Y(), 153.0 - 56 + 2 - 2 * 19);
        QCOMPARE(r.Y(), 153.0 - 55 + 2 - 2 * 19);
        const QImage shown = Shown(draw);
        int compared = 0;
        QCOMPARE(DifferencesFromTheDrawing(shown, "ia", {a.X(), a.Y()}, compared), 0);
        QVERIFY(compared > 4000);
        // Of the R note only its left part is on the strip.
        QCOMPARE(DifferencesFromTheDrawing(shown, "rb", {r.X(), r.Y()}, compared), 0);
        QVERIFY(compared > 1000);
        QCOMPARE(NearKeyPixels(shown), 0);
    }
};

ZUVALO_WINDOW_TEST_MAIN(HiDpiTest)
#include "HiDpiTest.moc"
