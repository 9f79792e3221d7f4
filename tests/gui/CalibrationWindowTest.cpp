// The calibration window on a player the test moves by hand: its keys, the live dots and what
// Enter and Escape keep. The rule itself is the calibration core's (tests/calibration).
#include "gui/calibration/CalibrationWindow.h"

#include "calibration/ClickTrack.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include <QKeyEvent>
#include <QTest>

#include <memory>
#include <vector>

using namespace zuvalo;
using zuvalo::calibration::ClickTimeMs;
using zuvalo::calibration::kClicks;

namespace {

// A window on a ScriptablePlayer, and what it kept.
struct Fixture {
    // The callback below captures this fixture, so it has to stay where it was built.
    explicit Fixture(bool keepSucceeds = true, std::optional<double> before = std::nullopt) {
        auto owned = std::make_unique<fakes::ScriptablePlayer>();
        // Taken before ownership moves into the window; it is valid for as long as the window
        // lives.
        player = owned.get();
        player->lengthMs = calibration::kClickTrackMs;
        window = std::make_unique<gui::CalibrationWindow>(
            std::move(owned),
            [this, keepSucceeds](double ms) {
                // Logged even when keeping is set to fail, so kept shows what was tried, not what
                // succeeded.
                kept.push_back(ms);
                return keepSucceeds;
            },
            before);
        window->show();
    }

    // Hands the event straight to the window, so no keyboard focus or event loop is needed.
    void key(Qt::Key key, bool autoRepeat = false) {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        window->calibrationKey(event);
    }

    // Presses `key` at each click plus `late(i)` ms, then plays past the last click.
    void pressAlong(const std::function<int(int)>& late, Qt::Key key = Qt::Key_Space) {
        for (int i = 0; i < kClicks; ++i) {
            // The position is set before both calls, so the tick and the press see the same time.
            player->positionMs = ClickTimeMs(i) + late(i);
            window->tick();
            this->key(key);
        }
        // One more tick, 500 ms after the last click and with no press, lets the run come to its
        // end.
        player->positionMs = ClickTimeMs(kClicks - 1) + 500;
        window->tick();
    }

    fakes::ScriptablePlayer* player = nullptr;
    std::vector<double> kept;
    // Declared last and so destroyed first, while kept, which its callback writes to, still
    // exists.
    std::unique_ptr<gui::CalibrationWindow> window;
};

} // namespace

class CalibrationWindowTest : public QObject {
    Q_OBJECT

private slots:
    void spaceStartsTheClicksThenEveryLaneKeyIsAPress() {
        Fixture f(true, 12.0);
        QCOMPARE(f.window->windowTitle(), QStringLiteral("Calibration"));
        QVERIFY(f.window->statusText().startsWith("Press Space to start"));
        f.key(Qt::Key_Left); // nothing plays yet: no press
        QVERIFY(!f.player->playing());
        f.key(Qt::Key_Space);
        QVERIFY(f.player->playing());
        QVERIFY(f.player->log.front().find("clicks.wav") != std::string::npos);
        // The last Space in this list counts as a press, because the clicks are already playing by
        // then.
        for (const Qt::Key key : {Qt::Key_Z, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right,
                                  Qt::Key_X, Qt::Key_Space}) {
            f.key(key);
        }
        f.key(Qt::Key_A);           // not a lane key
        f.key(Qt::Key_Space, true); // a held key's repeats are no presses
        // Seven for the seven keys of the loop: the Space that started the run, the A and the
        // repeat are not among them.
        QCOMPARE(f.window->run().presses().size(), std::size_t{7});
        // Each press is read at its key's own instant.
        QCOMPARE(f.player->instantsAsked.size(), std::size_t{7});
        QVERIFY(f.window->statusText().contains("7 so far"));
    }

    void enterKeepsATrustedResultAndCloses() {
        Fixture f(true, 12.0);
        f.key(Qt::Key_Space);
        // The presses come 30, 31 and 32 ms late in turn, close enough together to be trusted.
        f.pressAlong([](int i) { return 30 + i % 3; }, Qt::Key_Down);
        QVERIFY2(
            f.window->statusText().startsWith("You press 32 ms late (spread 2 ms, 36 presses)"),
            qPrintable(f.window->statusText()));
        QVERIFY(!f.player->playing());
        f.key(Qt::Key_Return);
        // The callback gets the unrounded 31.5 that the status text shows as 32, and the earlier
        // 12.0 is not added to it.
        QCOMPARE(f.kept, std::vector<double>{31.5});
        QVERIFY(!f.window->isVisible());
    }

    void aResultTooUnevenIsNeverKept() {
        Fixture f;
        f.key(Qt::Key_Space);
        // Presses 30 ms early and 30 ms late have their middle near 0, a harmless looking offset,
        // so only the 60 ms between neighbours can get this run refused.
        f.pressAlong([](int i) { return i % 2 == 0 ? -30 : 30; });
        QVERIFY2(f.window->statusText().startsWith("Too uneven to trust, try again"),
                 qPrintable(f.window->statusText()));
        // Key_Enter is the keypad's key; the other tests use Key_Return.
        f.key(Qt::Key_Enter);
        QVERIFY(f.kept.empty());
        QVERIFY(f.window->isVisible());
        f.key(Qt::Key_Space); // tries again
        QVERIFY(f.player->playing());
        QVERIFY(f.window->run().presses().empty());
    }

    void escapeClosesAndKeepsNothing() {
        Fixture f(true, -8.0);
        f.key(Qt::Key_Space);
        // The second Space is a press, so Escape has a run under way to drop.
        f.key(Qt::Key_Space);
        f.key(Qt::Key_Escape);
        QVERIFY(!f.window->isVisible());
        QVERIFY(!f.player->playing());
        QVERIFY(f.kept.empty());
    }

    void anOffsetThatCannotBeWrittenLeavesTheWindowOpen() {
        Fixture f(false);
        f.key(Qt::Key_Space);
        f.pressAlong([](int) { return -5; });
        f.key(Qt::Key_Return);
        // The offset was offered once and refused, so the window has to stay open and say so.
        QCOMPARE(f.kept.size(), std::size_t{1});
        QVERIFY(f.window->isVisible());
        QVERIFY2(f.window->statusText().contains("could not be kept"),
                 qPrintable(f.window->statusText()));
    }

    void aPlayerThatCannotPlaySaysWhy() {
        Fixture f;
        // Set after the window was built, so the error has to come from the Space that starts the
        // run.
        f.player->openError = "No sound output";
        f.key(Qt::Key_Space);
        QCOMPARE(f.window->statusText(), QStringLiteral("No sound output"));
        QCOMPARE(f.window->run().state(), calibration::CalibrationRun::State::Ready);
    }
};

// No test here installs an error box of its own, so an error has to appear in the status text; a
// box would fail the running test.
ZUVALO_WINDOW_TEST_MAIN(CalibrationWindowTest)
#include "CalibrationWindowTest.moc"
