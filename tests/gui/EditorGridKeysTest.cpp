// The chart editor window's beat grid: the keys reaching their commands (and not colliding with
// the keys beside them), the search for the tempo with an injected source, the tempo file read
// beside the chart and written with it, and music that the player cannot open.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/QtFiles.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/Playback.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/TempoWindow.h"
#include "gui/editor/TimelineView.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;
using tempo::TempoSegment;

namespace {

using Candidates = std::vector<std::vector<TempoSegment>>;

} // namespace

// Drives a real chart editor window through key presses, with the music player, the error box, the
// tempo search and the answer about unsaved edits replaced by scripted ones. Qt Test calls init
// before each test and cleanup after it, so a test starts with a new window and an empty folder,
// with no chart or music open. Keys go in at the timeline view; results are read back from the
// chart editor, the status line, the window title, the error box and the files on disk. Searches
// and waveforms finish later than the call that starts them, so tests wait for those before
// checking.
class EditorGridKeysTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    ScriptablePlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<ChartEditorWindow> m_window;
    // The tempo file is looked for beside the chart, so both are written into this one folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::string> m_asked; // the music files the tempo source was asked about
    // The tempo source reads this list at the time of a search, so a test can change the answer
    // between two searches. Change it only while no search is running.
    Candidates m_candidates;

    ChartEditorWindow& window() { return *m_window; }
    editor::ChartEditor& editor() { return window().chartEditor(); }
    // The view gets the key, as it would while the user works on the chart; init gives it the
    // focus.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window().view(), k, modifiers);
    }
    QString file(const char* name, const QByteArray& bytes) {
        return fakes::WriteTestFile(m_dir->filePath(QString::fromLatin1(name)), bytes);
    }
    QByteArray read(const QString& path) { return fakes::ReadTestFile(path); }
    // The result comes from a worker, so this runs the event loop until the worker is idle. Only
    // then may a test read m_asked or the new map.
    void findTempo() {
        key(Qt::Key_B, Qt::ControlModifier);
        QTRY_VERIFY(!window().tempo().worker().busy());
    }

private slots:
    void init() {
        m_dialogs = FakeDialogs{};
        m_dir = std::make_unique<QTemporaryDir>();
        m_box = std::make_unique<FakeErrorBox>();
        auto player = std::make_unique<ScriptablePlayer>();
        // Taken before the move below, which leaves `player` null. The pointer is good only as
        // long as the window lives.
        m_player = player.get();
        m_player->lengthMs = 60'000;
        m_window = std::make_unique<ChartEditorWindow>(std::move(player), m_dialogs);
        m_asked.clear();
        // One candidate holding one segment: first beat at 250 ms, 120 BPM, 4 beats a bar. The
        // outer list is the candidates, the next one the segments of a candidate.
        m_candidates = {{{250.0, 120.0, 4}}};
        window().setTempoSource([this](const std::string& path, const std::atomic<bool>&) {
            m_asked.push_back(path);
            return m_candidates;
        });
        // Several tests end with unsaved edits; this gives the answer without a dialog that would
        // wait for a user.
        window().setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        window().view().setFocus();
    }
    // The window goes first, while the error box and the folder it may still use exist.
    void cleanup() {
        m_window.reset();
        m_box.reset();
        m_dir.reset();
    }

    void gridKeysReachTheirCommands() {
        // The times lie just off a 125 ms grid (130, 240, 1010), so that the quantize further down
        // has to move each note.
        const QString chart = file("take.zvl", "A 130\r\nX 240\r\nL 1010\r\n");
        QVERIFY(window().openChart(chart));
        QVERIFY(window().statusText().contains(QStringLiteral("Grid 4 lines a beat (, .)")));
        // Two presses take the divisor from 4 to 2, and one press back up gives 3: each key moves
        // by one setting.
        key(Qt::Key_Comma);
        key(Qt::Key_Comma);
        QCOMPARE(editor().divisor(), 2);
        key(Qt::Key_Period);
        QCOMPARE(editor().divisor(), 3);
        // Two up and one down from 3 ends at 4 again, which the quantize below counts on.
        key(Qt::Key_Period);
        key(Qt::Key_Period);
        key(Qt::Key_Comma);
        QCOMPARE(editor().divisor(), 4);

        QVERIFY(window().view().gridShown());
        key(Qt::Key_G);
        QVERIFY(!window().view().gridShown());
        // The menu's check mark has to follow the view when the key changes it.
        QVERIFY(!window().commands().action(QStringLiteral("view.grid"))->isChecked());
        key(Qt::Key_G);
        QVERIFY(window().view().gridShown());

        // S is snap; Ctrl+S saves and leaves snap as it is.
        key(Qt::Key_S);
        QVERIFY(editor().snap());
        QVERIFY(window().commands().action(QStringLiteral("edit.snap"))->isChecked());
        QVERIFY(window().statusText().contains(QStringLiteral("Snap on (S)")));
        // Were Ctrl+S taken for a plain S as well, snap would flip off here.
        key(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(editor().snap());
        key(Qt::Key_S);
        QVERIFY(!editor().snap());

        // Q quantizes the selection, once there is a map.
        QVERIFY(!window().commands().action(QStringLiteral("edit.quantize"))->isEnabled());
        // Everything is selected, so the Q that follows has notes to work on and does nothing only
        // because the map is empty: no note moves and no undo step appears.
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Q);
        QCOMPARE(editor().notes().at(0).timeMs, 130);
        QVERIFY(!editor().canUndo());
        // At 120 BPM a beat is 500 ms, so 4 lines a beat are 125 ms apart. 130 goes to 125, 240 to
        // 250 (1.92 lines, nearest 2) and 1010 to 1000 (8.08 lines, nearest 8).
        editor().setTempoMap(tempo::TempoMap({{0.0, 120.0, 4}}));
        key(Qt::Key_Q);
        QCOMPARE(editor().notes().at(0).timeMs, 125);
        QCOMPARE(editor().notes().at(1).timeMs, 250);
        QCOMPARE(editor().notes().at(2).timeMs, 1000);
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor().notes().at(0).timeMs, 130);
        QVERIFY(!editor().tempoMap().empty()); // the quantize alone was undone
    }

    void ctrlBReplacesTheMapAsOneUndoStep() {
        const QString chart = file("take.zvl", "A 260\r\nX 740\r\n");
        QVERIFY(window().openChart(chart));
        // No song.ogg is ever written: the scripted player opens the path all the same, and the
        // tempo source only notes it down.
        QVERIFY(window().openMusic(m_dir->filePath(QStringLiteral("song.ogg"))));
        findTempo();
        // Asked exactly once, with the path in the encoded form that file functions take.
        QCOMPARE(m_asked,
                 std::vector<std::string>{
                     QFile::encodeName(m_dir->filePath(QStringLiteral("song.ogg"))).toStdString()});
        // With candidates to choose from, the first one becomes the map.
        QCOMPARE(editor().tempoMap().segments(), m_candidates.front());
        QCOMPARE(window().windowTitle(), QStringLiteral("Chart Editor - take.zvl*"));
        QVERIFY(window().statusText().contains(QStringLiteral("Tempo 120.000 BPM")));
        // Saving writes the map beside the chart.
        key(Qt::Key_S, Qt::ControlModifier);
        // The name comes from take.zvl with its ending changed. The start is written with two
        // decimals and the tempo with three.
        QVERIFY(read(m_dir->filePath(QStringLiteral("take.tempo"))).contains("250.00 120.000 4"));
        // Saving keeps the undo history, and a single undo takes the whole found map away.
        key(Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(editor().tempoMap().empty());

        // No steady beat: the map stays, and the status line says so.
        key(Qt::Key_Y, Qt::ControlModifier);
        // An empty candidate list is how the source says it found nothing. The map brought back by
        // the redo must survive that.
        m_candidates.clear();
        findTempo();
        QCOMPARE(editor().tempoMap().segments().size(), 1U);
        QVERIFY(window().statusText().contains(QStringLiteral("No steady beat found")));
    }

    void ctrlTShowsTheTempoWindow() {
        key(Qt::Key_T, Qt::ControlModifier);
        TempoWindow* tempo = window().tempo().window();
        QVERIFY(tempo != nullptr);
        QVERIFY(tempo->isVisible());
        QCOMPARE(tempo->windowTitle(), QStringLiteral("Tempo"));
        QVERIFY(window().playback().ticksOn()); // T alone is the ticks, Ctrl+T is not
    }

    void tempoFileBesideTheChart_data() {
        QTest::addColumn<QByteArray>("tempo");
        QTest::addColumn<QString>("error"); // empty: read
        QTest::newRow("read") << QByteArray("# first beat, tempo, beats a bar\n250 120 4\n")
                              << QString();
        QTest::newRow("bad line") << QByteArray("250 120 4\n1000 fast 4\n")
                                  << QStringLiteral("Line 2");
        QTest::newRow("out of order")
            << QByteArray("9000 120 4\n250 100 3\n") << QStringLiteral("Line 2");
    }
    void tempoFileBesideTheChart() {
        QFETCH(QByteArray, tempo);
        QFETCH(QString, error);
        // Written before the chart is opened, because opening the chart is what reads it.
        file("take.tempo", tempo);
        QVERIFY(window().openChart(file("take.zvl", "A 260\r\n")));
        QCOMPARE(editor().notes().size(), 1U); // the chart opens either way
        // Reading a map from its file is no edit, so there is nothing to save yet.
        QVERIFY(!editor().dirty());
        if (error.isEmpty()) {
            QVERIFY(m_box->shown.isEmpty());
            QCOMPARE(editor().tempoMap().segments(),
                     (std::vector<TempoSegment>{{250.0, 120.0, 4}}));
        } else {
            QCOMPARE(m_box->shown.size(), 1);
            QVERIFY2(m_box->shown[0].contains(error) &&
                         m_box->shown[0].contains(QStringLiteral("take.tempo")),
                     qPrintable(m_box->shown[0]));
            QVERIFY(editor().tempoMap().empty());
        }
    }

    // No sound output: the file is still the chart's music for its waveform and the tempo, and
    // the author hears once that it cannot be played.
    void musicThatCannotBePlayed() {
        m_player->openError = "No sound output: the sound server is not running";
        std::atomic<int> waveforms{0};
        window().setWaveformSource([&](const std::string&, const std::atomic<bool>&) {
            ++waveforms;
            // A single low and high pair is enough for the view to count as having a waveform.
            Waveform wave;
            wave.low = {-0.5F};
            wave.high = {0.5F};
            return wave;
        });
        // The file has to exist, though its content is no audio: the injected sources never decode
        // it.
        const QString music = file("song.wav", "not really");
        QVERIFY(window().openMusic(music));
        QCOMPARE(m_box->shown.size(), 1);
        QVERIFY2(m_box->shown[0].startsWith(QStringLiteral("No sound output")) &&
                     m_box->shown[0].contains(QStringLiteral("cannot be played")),
                 qPrintable(m_box->shown[0]));
        QTRY_VERIFY(window().view().hasWaveform());
        QCOMPARE(window().musicFile(), QFile::encodeName(music).toStdString());
        QVERIFY(window().statusText().contains(QStringLiteral("song.wav (cannot be played)")));
        findTempo();
        QCOMPARE(m_asked, std::vector<std::string>{window().musicFile()});
        // Still one message: the search needs the file but not the player, so it gives no second
        // warning.
        QCOMPARE(m_box->shown.size(), 1);

        // Space says why it does not play, not that there is no music.
        key(Qt::Key_Space);
        QCOMPARE(m_box->shown.size(), 2);
        QVERIFY2(m_box->shown[1].startsWith(QStringLiteral("The music cannot be played. No sound "
                                                           "output")),
                 qPrintable(m_box->shown[1]));
        QVERIFY(!window().playback().playing());

        // A file that is not there is refused as before.
        QVERIFY(!window().openMusic(m_dir->filePath(QStringLiteral("gone.wav"))));
        // Unlike song.wav, a missing file is refused outright, with a message of its own.
        QCOMPARE(m_box->shown.size(), 3);
    }
};

ZUVALO_WINDOW_TEST_MAIN(EditorGridKeysTest)
#include "EditorGridKeysTest.moc"
