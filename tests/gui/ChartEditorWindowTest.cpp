// The chart editor window: what only the window shows over the editor's rules (the keys and
// the mouse reaching the right command, the title, the player and its ticks, the unsaved-changes
// question, the lines not read).
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/QtFiles.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/TickingPlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/Timeline.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/TimelineView.h"
#include "media/RatePlayer.h"
#include "media/SeekablePlayer.h"
#include "media/TickTrack.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;
using editor::Timeline;

// Every test gets a new window, player and error box from init. The folder m_dir is shared by the
// whole run, so a test writes the files it reads itself instead of relying on those left by
// another.
class ChartEditorWindowTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    // Dangles once cleanup has destroyed the window, until the next init sets it again.
    TickingPlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<ChartEditorWindow> m_window;
    // Answers by question number since the start of the test: the first entry belongs to the first
    // question, even when the list is filled in later.
    std::vector<ChartEditorWindow::UnsavedAnswer> m_answers;
    // Not reset when a test replaces m_answers, which is why a later list still begins with the
    // answer already given.
    int m_asked = 0;
    QTemporaryDir m_dir;

    ChartEditorWindow& window() { return *m_window; }
    QWidget* view() { return &window().view(); }

    QString file(const char* name, const QByteArray& bytes) {
        return fakes::WriteTestFile(m_dir.filePath(QString::fromLatin1(name)), bytes);
    }
    QByteArray read(const QString& path) { return fakes::ReadTestFile(path); }
    // Keys go to the timeline view, where the keyboard focus is in use, and not to the window
    // itself.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view(), k, modifiers);
    }
    // The chart as its lines, ";" between them.
    QString chart() {
        QStringList lines;
        for (const std::string& line : window().chartEditor().chart().toLines()) {
            lines << QString::fromStdString(line);
        }
        return lines.join(QLatin1Char(';'));
    }
    // The middle of a note's drawing in the view.
    QPoint noteAt(int lane, std::int32_t ms) {
        // Uses the fixed lane width the window opens with, so the point is right only while a test
        // leaves the window's width alone.
        return {Timeline::laneLeft(lane) + Timeline::kLaneWidth / 2,
                static_cast<int>(window().timeline().yForMs(ms))};
    }

private slots:
    void init() {
        // Assigned in place, so the object whose reference the window receives below stays the
        // same one for the whole run.
        m_dialogs = FakeDialogs{};
        m_box = std::make_unique<FakeErrorBox>();
        auto player = std::make_unique<TickingPlayer>();
        // The pointer has to be taken before the player is moved into the window.
        m_player = player.get();
        // One minute of music, which is where the End key is expected to put the cursor.
        m_player->inner.lengthMs = 60'000;
        m_window = std::make_unique<ChartEditorWindow>(std::move(player), m_dialogs);
        m_answers.clear();
        m_asked = 0;
        window().setUnsavedQuestion([this](QWidget*) {
            ++m_asked;
            // With no answers listed a question gets Cancel, so a test that forgets one keeps its
            // chart. A list that is too short makes at() throw instead of repeating an answer.
            return m_answers.empty() ? ChartEditorWindow::UnsavedAnswer::Cancel
                                     : m_answers.at(static_cast<std::size_t>(m_asked - 1));
        });
        window().show();
        // The tests use real sizes and positions, so the window has to be on screen before the
        // first key or click.
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        view()->setFocus();
    }
    void cleanup() {
        if (m_window) {
            // A test may leave unsaved changes behind; Discard keeps them from holding up the end
            // of the window, and the question no longer touches m_asked.
            window().setUnsavedQuestion(
                [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        }
        // The window goes before the error box, so an error shown while it is being destroyed
        // still lands in the fake.
        m_window.reset();
        m_box.reset();
    }

    void titleFollowsTheFileAndUnsavedChanges() {
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor"));
        const QString path = file("take.zvl", "L 100\r\nA 200\r\n");
        QVERIFY(window().openChart(path));
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - take.zvl"));
        // Select all and nudge 1 ms later: 100 and 200 become 101 and 201, and the title gains its
        // star.
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - take.zvl*"));
        // Undoing back to the state on disk takes the star away, so it tells whether the chart
        // differs from the file, not whether it was ever edited.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - take.zvl"));
        // Redo brings the nudge back, so that the save has a change to write.
        key(Qt::Key_Y, Qt::ControlModifier);
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - take.zvl"));
        QCOMPARE(read(path), QByteArray("L 101\r\nA 201\r\n"));
    }

    // Each key reaches its command (the commands' own rules are the core's tests).
    void editKeys_data() {
        QTest::addColumn<QString>("start");
        // Keys and modifiers are both stored as plain int, so one list can hold the whole sequence
        // of a row.
        QTest::addColumn<QList<int>>("keys"); // key, modifiers, key, modifiers, ...
        QTest::addColumn<QString>("expected");
        const int alt = Qt::AltModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int none = Qt::NoModifier;
        const QString two = QStringLiteral("L 100;A 200");
        QTest::newRow("Alt+Up 1 ms earlier")
            << two << QList<int>{Qt::Key_A, ctrl, Qt::Key_Up, alt} << "L 99;A 199";
        QTest::newRow("Alt+Shift+Down 10 ms later")
            << two << QList<int>{Qt::Key_A, ctrl, Qt::Key_Down, alt | shift} << "L 110;A 210";
        // Both notes move one lane on, L to A and A to X, and keep their times.
        QTest::newRow("Alt+Right next lane")
            << two << QList<int>{Qt::Key_A, ctrl, Qt::Key_Right, alt} << "A 100;X 200";
        // L has no lane to its left, so the whole selection stays where it is, although the A note
        // alone could have moved.
        QTest::newRow("Alt+Left at the edge")
            << two << QList<int>{Qt::Key_A, ctrl, Qt::Key_Left, alt} << "L 100;A 200";
        QTest::newRow("Tab then Delete")
            << two << QList<int>{Qt::Key_Tab, none, Qt::Key_Delete, none} << "A 200";
        // The steps go to L, on to A and back to L, so Delete removes the first note. Qt reports
        // Shift+Tab as Key_Backtab.
        QTest::newRow("Tab Tab Shift+Tab Delete")
            << two << QList<int>{Qt::Key_Tab,     none,  Qt::Key_Tab,    none,
                                 Qt::Key_Backtab, shift, Qt::Key_Delete, none}
            << "A 200";
        // Delete empties the chart, undo restores it and redo empties it again, hence the empty
        // text expected.
        QTest::newRow("Ctrl+Shift+Z redoes")
            << two << QList<int>{Qt::Key_A, ctrl, Qt::Key_Delete, none,
                                 Qt::Key_Z, ctrl, Qt::Key_Z,      ctrl | shift}
            << "";
        // Z and Up add notes only while music plays, and here none is open.
        QTest::newRow("lane keys while stopped add nothing")
            << two << QList<int>{Qt::Key_Z, none, Qt::Key_Up, none} << "L 100;A 200";
    }
    void editKeys() {
        QFETCH(QString, start);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        // Turns "L 100;A 200" into a file of two lines whose last has no line break, so that line
        // must be read as well.
        QVERIFY(window().openChart(file("c.zvl", start.replace(';', "\r\n").toLatin1())));
        // Takes two entries a turn; the bound keeps keys[i + 1] inside the list even if a row had
        // an odd count.
        for (qsizetype i = 0; i + 1 < keys.size(); i += 2) {
            key(static_cast<Qt::Key>(keys[i]), Qt::KeyboardModifiers(keys[i + 1]));
        }
        QCOMPARE(chart(), expected);
        // Init put this fake box over the failing one, so an unexpected error is caught only by
        // looking here.
        QVERIFY(m_box->shown.isEmpty());
    }

    void cursorKeysAndTheRuler() {
        QVERIFY(window().openChart(file("c.zvl", "L 100\r\nA 2500\r\n")));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_End);
        // End goes to the end of the music at 60000 ms, not to the last note at 2500.
        QCOMPARE(window().cursorMs(), 60'000);
        // With music open, moving the cursor also seeks the player.
        QCOMPARE(m_player->seeks.back(), 60'000);
        key(Qt::Key_Home);
        QCOMPARE(window().cursorMs(), 0);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        // From 0 the first Tab stops at 100 and the second at 2500, and each step replaces the
        // selection, so one note is selected.
        QCOMPARE(window().cursorMs(), 2500);
        QCOMPARE(window().chartEditor().selectedCount(), std::size_t{1});
        // A click on the ruler puts the cursor at the time of that row.
        const int row = Timeline::kHeaderHeight + 40;
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(10, row));
        QCOMPARE(window().cursorMs(), window().timeline().msForY(row));
    }

    void playingAddsNotesAtThePlayersPositionAndTicksFollow() {
        QVERIFY(window().openChart(file("c.zvl", "L 100\r\n")));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        // Opening the music hands the player the times of the notes already in the chart.
        QCOMPARE(m_player->ticks, (std::vector<std::int32_t>{100}));
        key(Qt::Key_Space);
        QVERIFY(window().playing());
        QVERIFY(m_player->inner.playing());
        // The player does not advance by itself here; a press is placed at whatever position the
        // test set last.
        m_player->inner.positionMs = 1234;
        key(Qt::Key_Up);
        m_player->inner.positionMs = 1500;
        key(Qt::Key_X);
        // Up gave a Y note and X an R note, each at the player's position at its press.
        QCOMPARE(chart(), QStringLiteral("L 100;Y 1234;R 1500"));
        // The tick list is sent again with the added notes, so they tick while the music still
        // plays.
        QCOMPARE(m_player->ticks, (std::vector<std::int32_t>{100, 1234, 1500}));
        // While playing, the arrows are lane keys; with Alt they still nudge.
        key(Qt::Key_Space);
        QVERIFY(!window().playing());
        // Only the two presses asked the player for their instants, not Space.
        QCOMPARE(m_player->inner.instantsAsked.size(), std::size_t{2});
        // After stopping, the cursor stays at the player's last position instead of going back to
        // where playing began.
        QCOMPARE(window().cursorMs(), 1500);
        key(Qt::Key_T);
        QVERIFY(!m_player->ticking);
        QVERIFY(window().statusText().contains(QStringLiteral("Ticks off")));
        key(Qt::Key_T);
        QVERIFY(m_player->ticking);
    }

    // "[" and "]" walk the rate ladder (staying at its ends), P switches pitch kept and tape;
    // the player gets each rate, while playing from where the music is.
    void rateKeysSetThePlayersSpeed() {
        using Speed = TickingPlayer::Speed;
        QVERIFY(window().statusText().contains(QStringLiteral("Rate 1x, pitch kept")));
        // Two steps down from 1: first 3/4, then 1/2.
        key(Qt::Key_BracketLeft);
        key(Qt::Key_BracketLeft);
        QCOMPARE(m_player->speeds.back(), (Speed{1, 2, true}));
        QVERIFY(window().statusText().contains(QStringLiteral("Rate 0.5x, pitch kept")));
        key(Qt::Key_P);
        QCOMPARE(m_player->speeds.back(), (Speed{1, 2, false}));
        QVERIFY(window().statusText().contains(QStringLiteral("Rate 0.5x, tape")));
        key(Qt::Key_BracketLeft);
        key(Qt::Key_BracketLeft);
        // Five keys but four calls: 3/4, 1/2, 1/2 as tape, then 1/4. The last key was already at
        // the bottom of the ladder and sent nothing.
        QCOMPARE(m_player->speeds.size(), std::size_t{4});
        QCOMPARE(m_player->speeds.back(), (Speed{1, 4, false}));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_Space);
        m_player->inner.positionMs = 777;
        // Cleared after Space, so that only seeks caused by the rate keys are counted below.
        m_player->seeks.clear();
        for (int i = 0; i < 5; ++i) {
            key(Qt::Key_BracketRight);
        }
        QCOMPARE(m_player->speeds.back(), (Speed{1, 1, false}));
        // Of the five presses three change the rate, 1/2, 3/4 and 1, and two stay at the top.
        // Added to the four earlier calls that makes seven, so opening the music sent no speed.
        QCOMPARE(m_player->speeds.size(), std::size_t{7});
        QCOMPARE(m_player->seeks, (std::vector<std::int32_t>{777, 777, 777}));
        QVERIFY(window().statusText().contains(QStringLiteral("Rate 1x, tape")));
    }

    // I and O set the range at the cursor (drawn on the timeline); R plays from two seconds
    // before it; once the position passes O the range holds the presses, one undo step.
    void punchInReplacesTheRange() {
        QVERIFY(window().openChart(file("c.zvl", "L 500\r\nA 2200\r\nX 3500\r\n")));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        // A slower rate is chosen first, to show further down that recording keeps it.
        key(Qt::Key_BracketLeft);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        key(Qt::Key_I);
        key(Qt::Key_Tab);
        key(Qt::Key_O);
        QCOMPARE(window().view().punchIn(), std::optional<std::int32_t>(2200));
        QCOMPARE(window().view().punchOut(), std::optional<std::int32_t>(3500));
        QVERIFY(window().statusText().contains(QStringLiteral("In 2200 ms (I), out 3500 ms (O)")));
        m_player->seeks.clear();
        key(Qt::Key_R);
        QVERIFY(window().playing());
        // The range begins at 2200, and two seconds before that is 200.
        QCOMPARE(m_player->seeks.back(), 200);
        QCOMPARE(m_player->speeds.back(), (TickingPlayer::Speed{3, 4, true}));
        m_player->inner.positionMs = 2100; // in the pre-roll: left out
        key(Qt::Key_Z);
        m_player->inner.positionMs = 2300;
        key(Qt::Key_X);
        key(Qt::Key_Delete); // waits until the punch-in has ended
        m_player->inner.positionMs = 3000;
        key(Qt::Key_Up);
        // Until the range is over the presses are held back and the chart stays as it was.
        QCOMPARE(chart(), QStringLiteral("L 500;A 2200;X 3500"));
        m_player->inner.positionMs = 3500;
        // Waits in the event loop, because the window has to notice by itself that the position
        // has reached the out point.
        QTRY_VERIFY(!window().playing());
        // The in point belongs to the range and the out point does not: A at 2200 is replaced
        // while X at 3500 stays. The press at 2100 came too early and is dropped.
        QCOMPARE(chart(), QStringLiteral("L 500;R 2300;Y 3000;X 3500"));
        QVERIFY(!window().punchIn().active());
        QVERIFY(m_box->shown.isEmpty());
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(chart(), QStringLiteral("L 500;A 2200;X 3500"));
        // One undo took back the removal and both new notes, and nothing is left to undo.
        QVERIFY(!window().chartEditor().canUndo());
    }

    void punchInStoppedByEscapeChangesNothing() {
        QVERIFY(window().openChart(file("c.zvl", "L 500\r\nA 2200\r\n")));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_Tab);
        key(Qt::Key_I);
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        key(Qt::Key_O);
        key(Qt::Key_R);
        QVERIFY(window().playing());
        m_player->inner.positionMs = 1000;
        // Pressed at 1000, inside the range from 500, so there is a recorded note for Escape to
        // throw away.
        key(Qt::Key_Left);
        key(Qt::Key_Escape);
        QVERIFY(!window().playing());
        QVERIFY(!window().punchIn().active());
        // Moves past the out point after the stop and gives the window 50 ms to react; a range
        // still armed would now replace the notes.
        m_player->inner.positionMs = 5000;
        QTest::qWait(50);
        QCOMPARE(chart(), QStringLiteral("L 500;A 2200"));
        QVERIFY(!window().chartEditor().canUndo());
    }

    void punchInWithoutARangeSaysSo() {
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_R);
        QVERIFY(!window().playing());
        // Music is open, so the missing range is the one thing to complain about, and it is
        // reported once.
        QCOMPARE(m_box->shown.size(), 1);
        QVERIFY(m_box->shown[0].startsWith(QStringLiteral("No punch-in range")));
    }

    void playWithoutMusicSaysSo() {
        key(Qt::Key_Space);
        QVERIFY(!window().playing());
        QCOMPARE(m_box->shown.size(), 1);
        // The message has to name the key that opens music.
        QVERIFY(m_box->shown[0].contains(QStringLiteral("Ctrl+M")));
    }

    void mouseSelectsDragsAndBands() {
        QVERIFY(window().openChart(file("c.zvl", "L 100\r\nA 200\r\nX 300\r\n")));
        // At 1 ms a row with the top at 0, a distance in rows equals one in milliseconds, which
        // the drag below relies on.
        window().timeline().setMsPerPixel(1, 0);
        window().timeline().setTopMs(0);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, noteAt(1, 200));
        QCOMPARE(window().chartEditor().selectedCount(), std::size_t{1});
        QVERIFY(window().chartEditor().notes()[1].selected);

        // Dragged 30 rows down and one lane right: one undo step.
        const QPoint from = noteAt(1, 200);
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, from);
        // A small step first, as a real drag would make. The end result is 230 and not 240, so the
        // distance counts from the press and the moves are not added up.
        QTest::mouseMove(view(), from + QPoint(10, 10));
        QTest::mouseMove(view(), from + QPoint(Timeline::kLaneWidth, 30));
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier,
                            from + QPoint(Timeline::kLaneWidth, 30));
        // The A note moved on to lane X at 200 + 30, ahead of the X note at 300.
        QCOMPARE(chart(), QStringLiteral("L 100;X 230;X 300"));
        // One undo puts lane and time back together, however many mouse moves the drag had.
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(chart(), QStringLiteral("L 100;A 200;X 300"));

        // A band over the first two lanes from 50 to 250 ms.
        const QPoint corner(Timeline::laneLeft(0) + 5,
                            static_cast<int>(window().timeline().yForMs(50)));
        const QPoint other(Timeline::laneLeft(1) + 50,
                           static_cast<int>(window().timeline().yForMs(250)));
        QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier, corner);
        QTest::mouseMove(view(), other);
        QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier, other);
        QCOMPARE(window().chartEditor().selectedCount(), std::size_t{2});
        QVERIFY(!window().chartEditor().notes()[2].selected);
    }

    void zoomByKeysAndCtrlWheel() {
        // Starts at a known step; the keys and the wheel then walk through 2, 5, 10 and 20.
        window().timeline().setMsPerPixel(5, 0);
        key(Qt::Key_Plus);
        QCOMPARE(window().timeline().msPerPixel(), 2);
        key(Qt::Key_Minus);
        key(Qt::Key_Minus);
        QCOMPARE(window().timeline().msPerPixel(), 10);
        const QPoint at(Timeline::laneLeft(2), 300);
        // An angle of -120 is one notch of a common wheel turned down, and with Ctrl held it zooms
        // out one step.
        QWheelEvent wheel(at, view()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &wheel);
        QCOMPARE(window().timeline().msPerPixel(), 20);
        const auto top = window().timeline().topMs();
        // The same notch without Ctrl scrolls to later times.
        QWheelEvent scroll(at, view()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view(), &scroll);
        QVERIFY(window().timeline().topMs() > top);
    }

    void closingWithUnsavedChangesAsks() {
        const QString path = file("c.zvl", "L 100\r\n");
        QVERIFY(window().openChart(path));
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        // Cancel: the window stays, the chart as it is.
        QVERIFY(!window().close());
        // No answers are listed yet, so the question was answered with Cancel.
        QCOMPARE(m_asked, 1);
        QVERIFY(window().isVisible());
        // Save: written, then closed.
        m_answers = {ChartEditorWindow::UnsavedAnswer::Cancel,
                     ChartEditorWindow::UnsavedAnswer::Save};
        // This is the second question of the test, so it takes the second entry, Save.
        QVERIFY(window().close());
        // All notes had been deleted, so the saved chart is an empty file.
        QCOMPARE(read(path), QByteArray());
    }

    void openingAnotherChartAsksAndDiscardKeepsTheFile() {
        const QString first = file("a.zvl", "L 100\r\n");
        QVERIFY(window().openChart(first));
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Delete);
        m_answers = {ChartEditorWindow::UnsavedAnswer::Cancel};
        // The refused question makes openChart return false, and the emptied chart is still the
        // one being edited.
        QVERIFY(!window().openChart(file("b.zvl", "A 5\r\n")));
        QCOMPARE(chart(), QString());
        m_answers = {ChartEditorWindow::UnsavedAnswer::Cancel,
                     ChartEditorWindow::UnsavedAnswer::Discard};
        // The path the open dialog will hand back; b.zvl was already written for the call above.
        m_dialogs.answers = {m_dir.filePath(QStringLiteral("b.zvl"))};
        key(Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(chart(), QStringLiteral("A 5"));
        // Discard drops the deletion without writing it, so the first file still has its note.
        QCOMPARE(read(first), QByteArray("L 100\r\n"));
        // One entry, because the dialog came up for Ctrl+O alone; openChart was given its path
        // directly.
        QCOMPARE(m_dialogs.filters,
                 QStringList{QStringLiteral("All Charts|*.zvl;*.sm;*.ssc;*.osu;*.qua")});
    }

    void saveAsAppendsTheEnding() {
        QVERIFY(window().openChart(file("c.zvl", "L 100\r\n")));
        m_dialogs.answers = {m_dir.filePath(QStringLiteral("copy"))};
        key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        // The name was given without an ending, and both the file and the title get ".zvl".
        QCOMPARE(read(m_dir.filePath(QStringLiteral("copy.zvl"))), QByteArray("L 100\r\n"));
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - copy.zvl"));
    }

    void unreadableLinesAreListed() {
        QVERIFY(window().openChart(file("c.zvl", "L 100\r\nQ 7\r\nA x\r\n")));
        QListWidget& list = window().unreadableLines();
        QVERIFY(list.isVisible());
        // Q is not a lane and x is not a time, so both lines are listed with their numbers in the
        // file, counted from 1, while the good line is still read.
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.item(0)->text(), QStringLiteral("Line 2: Q 7"));
        QCOMPARE(list.item(1)->text(), QStringLiteral("Line 3: A x"));
        QVERIFY(window().openChart(file("d.zvl", "L 100\r\n")));
        // A chart without such lines hides the list again.
        QVERIFY(!list.isVisible());
        // Without the list the timeline takes the room.
        QTRY_VERIFY(view()->height() > window().height() / 2);
    }

    // The outline comes from a worker: the window answers keys meanwhile, and a track replaced
    // (or the window closed) before its outline is done cancels it.
    void waveformArrivesFromAWorker() {
        // Atomic because the worker threads read and write these while the test runs on the UI
        // thread.
        std::atomic<bool> release{false};
        std::atomic<int> cancelled{0};
        window().setWaveformSource([&](const std::string& path, const std::atomic<bool>& cancel) {
            // The outline of a.ogg can end only by being cancelled, while the one for b.ogg also
            // ends once the test releases it.
            while (!cancel.load() && !(release.load() && path.find("b.ogg") != std::string::npos)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (cancel.load()) {
                ++cancelled;
            }
            Waveform wave;
            wave.low = {-0.5F, -0.25F};
            wave.high = {0.5F, 0.25F};
            return wave;
        });
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("a.ogg"))));
        key(Qt::Key_Plus);
        // The worker is still held at this point, so the key above was handled without an outline.
        QVERIFY(!window().view().hasWaveform());
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("b.ogg"))));
        // Checked without waiting, so openMusic must not return before the first worker has seen
        // its cancel and counted it.
        QCOMPARE(cancelled.load(), 1);
        release = true;
        // The finished outline reaches the view through the event loop, so this has to wait for
        // it.
        QTRY_VERIFY(window().view().hasWaveform());
    }

    void newChartFromTheCommandLineIsSavedUnderItsName() {
        const QString path = m_dir.filePath(QStringLiteral("new.zvl"));
        // The file does not exist yet, and its name is still taken over for the title and the
        // later save.
        window().openFiles(path, QString());
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - new.zvl"));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_Space);
        m_player->inner.positionMs = 700;
        key(Qt::Key_Left);
        key(Qt::Key_Space);
        // Saves straight to the name given at the start, with no dialog answer prepared.
        key(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(read(path), QByteArray("A 700\r\n"));
    }

    // A take of the take journal opens with the music its sidecar names.
    void aTakeOpensWithItsMusic() {
        const QString music = m_dir.filePath(QStringLiteral("My Song.ogg"));
        // The sidecar has the chart's name with the ending ".take", and its music line holds the
        // full path.
        file("20261215-160503-123_My_Song.take",
             ("music=" + music.toUtf8() + "\nstarted=2026-12-15T16:05:03.123Z\nended=Escape\n"));
        QVERIFY(window().openChart(file("20261215-160503-123_My_Song.zvl", "L 100\r\n")));
        QCOMPARE(QString::fromStdString(m_player->fileName()), music);
        QVERIFY(m_player->isOpen());
        // A music file given with it wins.
        window().openFiles(m_dir.filePath(QStringLiteral("20261215-160503-123_My_Song.zvl")),
                           m_dir.filePath(QStringLiteral("other.wav")));
        QCOMPARE(QString::fromStdString(m_player->fileName()),
                 m_dir.filePath(QStringLiteral("other.wav")));
        // One open for the sidecar's music and one for the file given explicitly; the second time
        // the sidecar's music was not opened first.
        QCOMPARE(m_player->inner.calls().open, 2);
    }

    void aChartThatCannotBeReadChangesNothing() {
        QVERIFY(window().openChart(file("c.zvl", "L 100\r\n")));
        QVERIFY(!window().openChart(m_dir.filePath(QStringLiteral("missing.zvl"))));
        QCOMPARE(m_box->shown.size(), 1);
        QVERIFY(m_box->shown[0].startsWith(QStringLiteral("Cannot open file")));
        // The failed open leaves the earlier chart in place instead of clearing it first.
        QCOMPARE(chart(), QStringLiteral("L 100"));
    }
};

// The failing box covers the whole run, and the fake from init lies over it during each test, so
// expected errors can be read from m_box.
ZUVALO_WINDOW_TEST_MAIN(ChartEditorWindowTest)
#include "ChartEditorWindowTest.moc"
