// The chart editor's wiring to the rest of the program: its state kept between runs in a scratch
// settings file (a restart, a junk file, the recent charts and a chart gone), Open Take… in two
// key presses, and Snap to Onsets with an onset source the test controls.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/QtFiles.h"
#include "fakes/ScratchTakes.h"
#include "fakes/TickingPlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/Playback.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/TimelineView.h"
#include "gui/takes/OpenTakeWindow.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <future>
#include <memory>
#include <stdexcept>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

class EditorWiringTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    FakeDialogs m_dialogs;
    std::unique_ptr<FakeErrorBox> m_box;
    QStringList m_reports; // the store's lines about the settings file
    std::unique_ptr<settings::SettingsStore> m_store;
    TickingPlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<ChartEditorWindow> m_window;
    std::promise<void> m_onsetsReleased; // the onset source waits for it
    bool m_released = false;

    ChartEditorWindow& window() { return *m_window; }
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("config/editor.conf")); }

    QString file(const QString& name, const QByteArray& bytes) {
        return fakes::WriteTestFile(m_dir.filePath(name), bytes);
    }
    // A new window over the settings file as it is now: what a restart of the program sees.
    void start() {
        stop();
        m_store = std::make_unique<settings::SettingsStore>(
            settingsPath(), [this](const QString& line) { m_reports << line; });
        auto player = std::make_unique<TickingPlayer>();
        m_player = player.get();
        m_player->inner.lengthMs = 60'000;
        m_window = std::make_unique<ChartEditorWindow>(std::move(player), m_dialogs);
        window().setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        window().setSettings(*m_store);
        window().show();
        window().view().setFocus();
    }
    void stop() {
        if (m_window) {
            release();
            window().close();
            m_window.reset();
        }
    }
    void release() {
        if (!m_released) {
            m_released = true;
            m_onsetsReleased.set_value();
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(&window().view(), k, modifiers);
    }
    QString lastLine() { return window().statusText().split(QLatin1Char('\n')).last(); }
    std::vector<std::int32_t> times() {
        std::vector<std::int32_t> ms;
        for (const auto& note : window().chartEditor().notes()) {
            ms.push_back(note.timeMs);
        }
        return ms;
    }
    // The Open Recent menu's entries as shown when it opens.
    QStringList recentEntries() {
        QMenu& menu = window().recentMenu();
        emit menu.aboutToShow();
        QStringList texts;
        for (const QAction* entry : menu.actions()) {
            texts << entry->text();
        }
        return texts;
    }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_dialogs = FakeDialogs{};
        m_box = std::make_unique<FakeErrorBox>();
        m_reports.clear();
        m_onsetsReleased = std::promise<void>();
        m_released = false;
        start();
    }
    void cleanup() {
        stop();
        m_store.reset();
        QFile::remove(settingsPath());
    }

    // Window size, zoom, rate, pitch, ticks and the dialogs' folders come back after a restart.
    void stateSurvivesARestart() {
        window().resize(900, 640);
        key(Qt::Key_Plus); // 5 -> 2 ms per pixel
        key(Qt::Key_BracketLeft);
        key(Qt::Key_BracketLeft); // 0.5x
        key(Qt::Key_P);           // tape
        key(Qt::Key_T);           // ticks off
        QDir().mkpath(m_dir.filePath(QStringLiteral("charts")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("music")));
        const QString chart =
            file(QStringLiteral("charts/one.zvl"), QByteArrayLiteral("A 1000\r\n"));
        m_dialogs.answers = {chart, m_dir.filePath(QStringLiteral("music/song.ogg"))};
        window().commands().trigger(QStringLiteral("file.openChart"));
        window().commands().trigger(QStringLiteral("file.openMusic"));
        const int zoom = window().timeline().msPerPixel();
        QCOMPARE_LT(zoom, 5);

        start();
        QCOMPARE(window().size(), QSize(900, 640));
        QCOMPARE(window().timeline().msPerPixel(), zoom);
        QCOMPARE(window().playbackRate().label(), std::string("Rate 0.5x, tape"));
        QVERIFY(!m_player->speeds.empty());
        QCOMPARE(m_player->speeds.back(), (TickingPlayer::Speed{1, 2, false}));
        QVERIFY(!window().playback().ticksOn());
        QVERIFY(!m_player->ticking);
        m_dialogs.folders.clear();
        window().commands().trigger(QStringLiteral("file.openChart"));
        window().commands().trigger(QStringLiteral("file.openMusic"));
        window().commands().trigger(QStringLiteral("file.saveAs"));
        QCOMPARE(m_dialogs.folders,
                 (QStringList{m_dir.filePath(QStringLiteral("charts")),
                              m_dir.filePath(QStringLiteral("music")), QString()}));
        QVERIFY(m_reports.isEmpty());
    }

    // A settings file that is junk, or holds junk values, opens the editor as it starts, with
    // one line about it; the editor then keeps its state over the junk.
    void junkSettingsOpenWithDefaults_data() {
        QTest::addColumn<QByteArray>("bytes");
        static constexpr char kJunk[] = "\x00\xff[[[\x01 garbage\n";
        QTest::newRow("not a settings file") << QByteArray(kJunk, sizeof kJunk - 1);
        QTest::newRow("junk values")
            << QByteArrayLiteral("[editor]\nzoomMsPerPixel=banana\nrateQuarters=99\nticks=maybe\n"
                                 "geometry=@ByteArray(xyz)\n[recent]\ncharts=42\n");
    }
    void junkSettingsOpenWithDefaults() {
        QFETCH(QByteArray, bytes);
        stop();
        QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
        file(QStringLiteral("config/editor.conf"), bytes);
        m_reports.clear();
        start();
        QCOMPARE(m_reports.size(), 1);
        QCOMPARE(window().timeline().msPerPixel(), 5);
        QCOMPARE(window().playbackRate().label(), std::string("Rate 1x, pitch kept"));
        QVERIFY(window().playback().ticksOn());
        QCOMPARE(recentEntries(), QStringList{QStringLiteral("No recent charts")});

        key(Qt::Key_T);
        start();
        QVERIFY(!window().playback().ticksOn());
    }

    // Open Recent: newest first, opened or saved; a chart gone is dropped with a message, both
    // when the menu is shown and when it goes between the menu and the click.
    void recentChartsNewestFirstAndGoneOnesDropped() {
        const QString a = file(QStringLiteral("a.zvl"), QByteArrayLiteral("A 100\r\n"));
        const QString b = file(QStringLiteral("b.zvl"), QByteArrayLiteral("B 200\r\n"));
        const QString c = file(QStringLiteral("c.zvl"), QByteArrayLiteral("X 300\r\n"));
        QVERIFY(window().openChart(a));
        QVERIFY(window().openChart(b));
        QVERIFY(window().openChart(c));
        QVERIFY(window().openChart(a));
        QCOMPARE(recentEntries(), (QStringList{"a.zvl", "c.zvl", "b.zvl"}));

        QVERIFY(QFile::remove(b));
        start();
        const QStringList shown = recentEntries();
        QCOMPARE(shown.mid(0, 2), (QStringList{"a.zvl", "c.zvl"}));
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown[2].contains(QStringLiteral("b.zvl")) &&
                     shown[2].contains(QStringLiteral("removed")),
                 qPrintable(shown[2]));
        QVERIFY(!window().recentMenu().actions()[2]->isEnabled());

        // c goes after the menu was shown: its entry says so and changes nothing.
        QAction* entryC = window().recentMenu().actions()[1];
        QVERIFY(QFile::remove(c));
        entryC->trigger();
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY(m_dialogs.messages[0].contains(QStringLiteral("c.zvl")));
        QCOMPARE(window().chartEditor().notes().size(), 0U);
        QCOMPARE(recentEntries(), QStringList{"a.zvl"});

        window().recentMenu().actions()[0]->trigger();
        QCOMPARE(window().chartEditor().notes().size(), 1U);
        QCOMPARE(window().chartEditor().notes()[0].timeMs, 100);
    }

    // Ctrl+Shift+O, then Enter, opens the newest take with its music; the title names the take
    // until it is saved under a name of its own.
    void openTakeInTwoKeyPresses() {
        const std::string folder = QFile::encodeName(m_dir.filePath("takes")).toStdString();
        const QString music = file(QStringLiteral("song.ogg"), "music");
        WriteScratchTake(folder, "20261215-160000-000_song", {"L 100"},
                         ScratchSidecar(music.toStdString(), "2026-12-15T16:00:00.000Z",
                                        journal::TakeEnd::EndOfSong));
        WriteScratchTake(folder, "20261215-170000-000_song", {"A 250", "R 500"},
                         ScratchSidecar(music.toStdString(), "2026-12-15T17:00:00.000Z",
                                        journal::TakeEnd::Escape));
        window().setTakesFolder(folder);

        key(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        auto* takes = window().findChild<OpenTakeWindow*>();
        QVERIFY(takes != nullptr);
        QVERIFY(takes->isVisible());
        QCOMPARE(takes->windowTitle(), QString::fromUtf8(kOpenTakeTitle));
        QTest::keyClick(&takes->takeList(), Qt::Key_Return);

        QVERIFY(!takes->isVisible());
        QCOMPARE(window().chartEditor().notes().size(), 2U);
        QCOMPARE(window().chartEditor().notes()[0].timeMs, 250);
        QCOMPARE(QString::fromStdString(m_player->fileName()), music);
        QCOMPARE(window().windowTitle(),
                 QStringLiteral("Chart Editor - 20261215-170000-000_song (take)"));
        key(Qt::Key_Delete); // nothing selected: no change
        window().chartEditor().selectAll();
        key(Qt::Key_Delete);
        QCOMPARE(window().windowTitle(),
                 QStringLiteral("Chart Editor - 20261215-170000-000_song (take)*"));
    }

    // Shift+Q: before the onsets are found it says so; then the notes within 30 ms of one move
    // to it and the others stay, as one undo step; the marks are beside the waveform.
    void snapToOnsets() {
        auto released = m_onsetsReleased.get_future().share();
        window().setOnsetSource([released](const std::string&, const std::atomic<bool>&) {
            released.wait();
            return std::vector<double>{980.4, 1500.0, 3000.0};
        });
        window().openChart(file(QStringLiteral("snap.zvl"),
                                QByteArrayLiteral("A 1010\r\nB 1460\r\nX 1520\r\nY 2000\r\n")));
        key(Qt::Key_A, Qt::ControlModifier);

        key(Qt::Key_Q, Qt::ShiftModifier);
        QVERIFY2(lastLine().contains(QStringLiteral("Ctrl+M")), qPrintable(lastLine()));

        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_Q, Qt::ShiftModifier);
        QVERIFY2(lastLine().contains(QStringLiteral("still being found")), qPrintable(lastLine()));
        QVERIFY(!window().chartEditor().canUndo());

        release();
        QTRY_VERIFY(window().view().onsetMarks() != nullptr);
        QCOMPARE(window().view().onsetMarks()->size(), 3U);
        key(Qt::Key_Q, Qt::ShiftModifier);
        QCOMPARE(lastLine(), QStringLiteral("Snapped to onsets: 2 moved, 2 stayed (no onset "
                                            "within 30 ms)"));
        QCOMPARE(times(), (std::vector<std::int32_t>{980, 1460, 1500, 2000}));

        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(times(), (std::vector<std::int32_t>{1010, 1460, 1520, 2000}));
    }

    // A music file whose onsets cannot be found says so, and moves nothing.
    void snapWithoutOnsetsSaysSo() {
        window().setOnsetSource(
            [](const std::string&, const std::atomic<bool>&) -> std::vector<double> {
                throw std::runtime_error("cannot read");
            });
        window().openChart(file(QStringLiteral("s.zvl"), QByteArrayLiteral("A 1010\r\n")));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        key(Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(!window().onsets().finding());
        key(Qt::Key_Q, Qt::ShiftModifier);
        QVERIFY2(lastLine().contains(QStringLiteral("No onsets")), qPrintable(lastLine()));
        QCOMPARE(window().view().onsetMarks(), nullptr);
        QVERIFY(!window().chartEditor().canUndo());
    }
};

ZUVALO_WINDOW_TEST_MAIN(EditorWiringTest)
#include "EditorWiringTest.moc"
