// The editor's test play: F5 plays the chart from the cursor in the "Test Play" window with the
// lane keys judged at their instants, Escape ends it, "Test Play Results" opens on the run, the
// notes carry their judgements (J), another window set judges the run again, the median moves
// the chart as one undo step and the play is kept; Shift+F5 plays itself and keeps nothing.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/QtFiles.h"
#include "fakes/TickingPlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/Playback.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/EditorTestPlay.h"
#include "gui/editor/TimelineView.h"
#include "gui/play/TestPlayResultsWindow.h"
#include "gui/play/TestPlayWindow.h"
#include "play/PlayLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

// Qt Test runs each private slot as a test with init() before it and cleanup() after it, so every
// test gets a new window, fake player and temporary folder. The tests drive the editor only
// through key presses, button clicks and the fake's song time, then read the state back from the
// editor, its test play and the plays folder.
class TestPlayWindowTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    // Dangles once cleanup() resets m_window; the next init() points it at the new player.
    TickingPlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<ChartEditorWindow> m_window;
    std::unique_ptr<QTemporaryDir> m_dir;

    ChartEditorWindow& window() { return *m_window; }
    editor::ChartEditor& editor() { return window().chartEditor(); }
    EditorTestPlay& testPlay() { return window().testPlay(); }
    QString playsFolder() const { return m_dir->filePath(QStringLiteral("plays")); }
    // The music at `ms` at every instant asked about (the fake's song time).
    void musicAt(std::int32_t ms) {
        // The plain position and the position at an instant are both set, so that they agree
        // whichever one the code asks for. The lambda copies ms because it is called after this
        // function has returned.
        m_player->inner.positionMs = ms;
        m_player->inner.positionAtInstant = [ms](std::chrono::nanoseconds) {
            return ms;
        };
    }
    // Needs an open play window, so F5 has to come first.
    void playKey(Qt::Key key) { QTest::keyClick(testPlay().playWindow(), key); }
    // A chart with notes at 5000 (A) and 6000 (B), its music open, the cursor at 5000.
    void openChart() {
        QVERIFY(window().openChart(fakes::WriteTestFile(m_dir->filePath(QStringLiteral("c.zvl")),
                                                        "A 5000\r\nB 6000\r\n")));
        QVERIFY(window().openMusic(m_dir->filePath(QStringLiteral("song.ogg"))));
        // The play starts from this cursor, which is what the seek to 5000 - kRiseMs is checked
        // against.
        window().playback().moveCursor(5000);
    }

private slots:
    void init() {
        m_dialogs = FakeDialogs{};
        m_dir = std::make_unique<QTemporaryDir>();
        m_box = std::make_unique<FakeErrorBox>();
        auto player = std::make_unique<TickingPlayer>();
        // The pointer has to be taken before the player is moved into the window; afterwards the
        // local one is empty.
        m_player = player.get();
        // A song of one minute, so that the notes at 5000 and 6000 lie well inside it.
        m_player->inner.lengthMs = 60'000;
        m_window = std::make_unique<ChartEditorWindow>(std::move(player), m_dialogs);
        window().setPlaysFolder(playsFolder().toStdString());
        // Answers the question about unsaved changes at once, so no test waits on a dialog.
        window().setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        // Set before any play starts. Frames then come from the test itself, as the autoplay test
        // does with playTimer().tick().
        testPlay().frames = display::FrameClock::Source::Manual;
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        window().view().setFocus();
    }
    // The window goes before the error box. The temporary folder stays until the next init()
    // replaces it, so it outlives the window that writes plays into it.
    void cleanup() {
        m_window.reset();
        m_box.reset();
    }

    // One press carries the whole test: at 5020 against the note at 5000 its error is +20 ms,
    // which is Perfect under Standard, Great under Strict, and also the median that moves the
    // chart.
    void aJudgedPlayEndsInItsResultsAndIsKept() {
        openChart();
        QTest::keyClick(&window().view(), Qt::Key_F5);
        TestPlayWindow* play = testPlay().playWindow();
        QVERIFY(play != nullptr);
        QVERIFY(play->isVisible());
        QCOMPARE(play->windowTitle(), QStringLiteral("Test Play"));
        QVERIFY(m_player->inner.playing());
        QCOMPARE(m_player->seeks.back(), 5000 - play::kRiseMs);
        QVERIFY(!m_player->ticking); // no ticks in the game

        // The song time must be set before the key, since the press is judged by where the music
        // was at its instant.
        musicAt(5020);
        playKey(Qt::Key_Left); // lane A, 20 ms late
        QCOMPARE(play->judgementText(), QStringLiteral("Perfect +20"));
        playKey(Qt::Key_Escape);
        // The results may open only after the event loop has run, so this polls instead of
        // checking once.
        QTRY_VERIFY(testPlay().resultsWindow() != nullptr);
        QVERIFY(!play->isVisible());
        // The ticks that were off during the game are back for the editor.
        QVERIFY(m_player->ticking);

        TestPlayResultsWindow& results = *testPlay().resultsWindow();
        QCOMPARE(results.windowTitle(), QStringLiteral("Test Play Results"));
        QCOMPARE(results.stats().counts[0], std::size_t{1}); // Perfect
        // Escape came at 5020, before the note at 6000, so that note counts as not reached and not
        // as a miss. It gets no mark either, as checked below.
        QCOMPARE(results.stats().notReached, std::size_t{1});
        // Marks are looked up by note id, not by place in the list.
        const std::uint32_t hit = editor().notes()[0].id;
        QCOMPARE(testPlay().marks().at(hit), play::Judgement::Perfect);
        QCOMPARE(testPlay().marks().count(editor().notes()[1].id), std::size_t{0});

        // Strict judges the same press again: 20 ms is a Great there.
        results.windowSetBox().setCurrentText(QStringLiteral("Strict"));
        QCOMPARE(results.stats().counts[1], std::size_t{1});
        QCOMPARE(testPlay().marks().at(hit), play::Judgement::Great);

        QCOMPARE(results.moveButton().text(),
                 QStringLiteral("Move the chart by the median (+20 ms)"));
        results.moveButton().click();
        // The median of a single error is that error. Both notes move by it, the unplayed one too:
        // 5000 to 5020 and 6000 to 6020.
        QCOMPARE(editor().notes()[0].timeMs, 5020);
        QCOMPARE(editor().notes()[1].timeMs, 6020);
        // The button goes off once used, so the same median cannot be applied twice.
        QVERIFY(!results.moveButton().isEnabled());
        QVERIFY(editor().undo());
        QCOMPARE(editor().notes()[0].timeMs, 5000);

        const QStringList kept = QDir(playsFolder()).entryList({QStringLiteral("*.tsv")});
        QCOMPARE(kept.size(), 1);
        const play::PlayFile file =
            play::ReadPlayFile(QDir(playsFolder()).filePath(kept[0]).toStdString());
        // Only the pressed note has a row. The count is checked before rows[0] is read.
        QCOMPARE(file.rows.size(), std::size_t{1});
        QCOMPARE(*file.rows[0].errorMs, 20);
        // The file names the window set of the play itself; judging again as Strict in the results
        // did not change it.
        QCOMPARE(file.header.windowSet, std::string("Standard"));
        QVERIFY(m_box->shown.isEmpty());
    }

    // No lane key is pressed: with the music at 5000, one tick is enough for autoplay to hit the
    // first note and bring the combo to 1.
    void autoplayJudgesAndKeepsNothing() {
        openChart();
        QTest::keyClick(&window().view(), Qt::Key_F5, Qt::ShiftModifier);
        QVERIFY(testPlay().playWindow() != nullptr);
        QVERIFY(testPlay().playWindow()->testPlay().autoplay());
        musicAt(5000);
        testPlay().playWindow()->playTimer().tick();
        QCOMPARE(testPlay().playWindow()->testPlay().combo(), 1);
        playKey(Qt::Key_Escape);
        // The play window is hidden at the end, not destroyed, so it can still be asked here.
        // Waiting for that first gives the null check on the results its meaning.
        QTRY_VERIFY(!testPlay().playWindow()->isVisible());
        QVERIFY(testPlay().resultsWindow() == nullptr);
        // Not even the folder is created for an autoplay.
        QVERIFY(!QDir(playsFolder()).exists());
    }

    // Both the test play's own flag and what the view draws are checked, so the two cannot drift
    // apart. No chart or run is needed to toggle them.
    void theMarksShowAndHideWithJ() {
        QVERIFY(testPlay().marksShown());
        QTest::keyClick(&window().view(), Qt::Key_J);
        QVERIFY(!testPlay().marksShown());
        QVERIFY(!window().view().judgementMarksShown());
        QTest::keyClick(&window().view(), Qt::Key_J);
        QVERIFY(window().view().judgementMarksShown());
    }

    // openChart() is left out on purpose: without music F5 must stop before a play window is made.
    void withoutMusicItSaysHowToOpenSome() {
        QTest::keyClick(&window().view(), Qt::Key_F5);
        QCOMPARE(m_box->shown,
                 QStringList{QStringLiteral("No music file is open: Ctrl+M opens one.")});
        QVERIFY(testPlay().playWindow() == nullptr);
    }
};

ZUVALO_WINDOW_TEST_MAIN(TestPlayWindowTest)
#include "TestPlayWindowTest.moc"
