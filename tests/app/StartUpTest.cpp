/*
 * Builds the whole program object, a Project1, in each test and drives its real windows with
 * clicks, keys, menu actions and close calls. Messages go to a fake that records them, and players
 * come from a factory whose products report into one shared count. Tests about ending the program
 * run the event loop and read its exit code: 0 for a proper end, 2 for the time limit. A Project1
 * lives only inside its test function, while the fake dialogs and the count belong to the test
 * class and outlast it.
 */
#include "fakes/FakeDialogs.h"
#include "fakes/ScratchTakes.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "app/Project1.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/controls/TFlatSpeedButton.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/TimelineView.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
#include "gui/takes/OpenTakeWindow.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace zuvalo;
using namespace zuvalo::gui;
using zuvalo::app::Project1;
using namespace zuvalo::fakes;

namespace {

// Runs the event loop until something ends it, and ends it with 2 after five seconds.
int RunEventLoop() {
    // The timer is local, so it is gone once the loop returns and cannot fire into the loop of a
    // later test. Its code 2 differs from the 0 the tests expect, so a hang shows up as a failed
    // comparison instead of a stuck run.
    QTimer failSafe;
    failSafe.setSingleShot(true);
    QObject::connect(&failSafe, &QTimer::timeout, [] { QApplication::exit(2); });
    failSafe.start(5000);
    return QApplication::exec();
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    // A member, not a local, so that it outlives the players and can still be read after the
    // Project1 that owned them is destroyed.
    ScriptablePlayer::Calls m_calls;

    // Every call of the factory makes a new player, but all of them are given the same m_calls, so
    // its numbers are totals over the players and not per player.
    Project1::PlayerFactory fakePlayers() {
        return [this] {
            return std::make_unique<ScriptablePlayer>(m_calls);
        };
    }

private slots:
    // Qt Test runs this before each test function and each data row. It resets the call counts but
    // not m_dialogs, whose messages carry over from test to test.
    void init() { m_calls = {}; }

    void recorderIsShownAndPreviewerCreatedHidden() {
        Project1 project(m_dialogs, fakePlayers());
        project.show();
        QVERIFY(project.Form1().isVisible());
        QVERIFY(!project.playbackfrm().isVisible());
        QTest::mouseClick(project.Form1().FlatSpeedButton3, Qt::LeftButton);
        QVERIFY(project.playbackfrm().isVisible());
        QVERIFY(project.Form1().isVisible()); // the recorder stays usable
    }

    // A right click on either window offers the chart editor, on that window's chart and music.
    void contextMenusOpenTheChartEditor() {
        Project1 project(m_dialogs, fakePlayers());
        project.show();
        // Finds a menu entry by its exact text. The policy is checked first because Qt builds a
        // context menu from a widget's actions only under ActionsContextMenu; with another policy
        // the action could exist and never be offered, so that counts as not found.
        const auto action = [](QWidget& window, const char* text) -> QAction* {
            if (window.contextMenuPolicy() != Qt::ActionsContextMenu) {
                return nullptr;
            }
            for (QAction* a : window.actions()) {
                if (a->text() == QLatin1String(text)) {
                    return a;
                }
            }
            return nullptr;
        };
        QAction* editTake = action(project.Form1(), "Edit Take");
        QAction* editChart = action(project.playbackfrm(), "Edit Chart");
        QVERIFY(editTake != nullptr && editChart != nullptr);

        // Two of the three lines become notes; "Q 7" does not, and has to survive as a kept line.
        // Hence the 2 notes and 1 kept line compared below.
        project.Form1().recorder().setSteps({"L 100", "A 250", "Q 7"});
        project.Form1().Edit1->setText(QStringLiteral("/music/song.ogg"));
        editTake->trigger();
        ChartEditorWindow* editor = project.chartEditor();
        QVERIFY(editor != nullptr && editor->isVisible());
        QCOMPARE(editor->chartEditor().notes().size(), std::size_t{2});
        QCOMPARE(editor->chartEditor().chart().keptLines().size(), std::size_t{1});
        QCOMPARE(editor->player().fileName(), std::string("/music/song.ogg"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Chart Editor"));

        // Replaces the question about unsaved changes with a fixed answer, so the test does not
        // wait for a user.
        editor->setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        // Select all and delete leaves the editor with unsaved changes, which makes the next chart
        // ask before it replaces this one.
        QTest::keyClick(&editor->view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&editor->view(), Qt::Key_Delete);
        editChart->trigger(); // the previewer has no chart: the editor's goes, once discarded
        // The editor window is reused, so the pointer taken earlier stays valid. The dirty flag
        // back at false shows that a fresh chart was loaded and not just that the notes were
        // deleted.
        QCOMPARE(project.chartEditor(), editor);
        QVERIFY(editor->chartEditor().notes().empty());
        QVERIFY(!editor->chartEditor().dirty());
    }

    // Beside the editor's entry, both context menus offer the kept takes; the one chosen opens
    // in the editor with its music, or without it when it is gone, and a message says so.
    void openTakeIsInBothContextMenus() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const std::string folder = QFile::encodeName(root.filePath("takes")).toStdString();
        const std::string music = QFile::encodeName(root.filePath("song.ogg")).toStdString();
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before a take refers to it.
        std::ofstream(music) << "music";
        WriteScratchTake(
            folder, "20261215-160503-123_song", {"L 100", "A 250", "Q 7"},
            ScratchSidecar(music, "2026-12-15T16:05:03.123Z", journal::TakeEnd::Escape));
        // This take is the newer one. Its music path is the existing file plus ".gone", which is
        // never created, so opening it takes the path without music.
        WriteScratchTake(folder, "20261215-170000-000_gone", {"B 5"},
                         ScratchSidecar(music + ".gone", "2026-12-15T17:00:00.000Z",
                                        journal::TakeEnd::EndOfSong));
        // init() leaves the recorded messages alone, so they are cleared here for the later checks
        // for no message and then exactly one.
        m_dialogs.messages.clear();
        m_dialogs.messageParents.clear();

        Project1 project(m_dialogs, fakePlayers());
        project.setTakesFolder(folder);
        project.show();
        const auto texts = [](const QWidget& window) {
            QStringList found;
            for (const QAction* a : window.actions()) {
                found << a->text();
            }
            return found;
        };
        const QString openTake = QStringLiteral("Open Take\u2026");
        // The lists are compared in order as well as content; the actions().at(1) calls below rely
        // on "Open Take" being second.
        QCOMPARE(texts(project.Form1()), (QStringList{"Edit Take", openTake}));
        QCOMPARE(texts(project.playbackfrm()), (QStringList{"Edit Chart", openTake}));

        project.Form1().actions().at(1)->trigger();
        // The take window is looked up as a child of the window whose menu opened it, which tells
        // this one from the previewer's further down.
        auto* fromRecorder = project.Form1().findChild<OpenTakeWindow*>();
        QVERIFY(fromRecorder != nullptr && fromRecorder->isVisible());
        // The list starts on the newest take, so one step down reaches the older one and Return
        // opens it.
        QTest::keyClick(&fromRecorder->takeList(), Qt::Key_Down); // the older take
        QTest::keyClick(&fromRecorder->takeList(), Qt::Key_Return);
        ChartEditorWindow* editor = project.chartEditor();
        QVERIFY(editor != nullptr && editor->isVisible());
        QVERIFY(!fromRecorder->isVisible());
        QCOMPARE(editor->chartEditor().notes().size(), std::size_t{2});
        QCOMPARE(editor->chartEditor().chart().keptLines().size(), std::size_t{1});
        // The older take's music exists, so the player has it open and no message was shown.
        QCOMPARE(editor->player().fileName(), music);
        QVERIFY(editor->player().isOpen());
        QVERIFY(m_dialogs.messages.isEmpty());

        project.playbackfrm().actions().at(1)->trigger();
        auto* fromPreviewer = project.playbackfrm().findChild<OpenTakeWindow*>();
        QVERIFY(fromPreviewer != nullptr && fromPreviewer->isVisible());
        QTest::keyClick(&fromPreviewer->takeList(), Qt::Key_Return); // the newest
        QCOMPARE(project.chartEditor(), editor);
        QCOMPARE(editor->chartEditor().notes().size(), std::size_t{1});
        QVERIFY(!editor->player().isOpen()); // not the music of the take before
        QCOMPARE(m_dialogs.messages.size(), 1);
        QVERIFY(m_dialogs.messages[0].contains("gone: it opens without music"));
        // The message belongs to the editor that shows the take, not to the previewer whose menu
        // was used.
        QCOMPARE(m_dialogs.messageParents, QList<QWidget*>{editor});
    }

    void closingTheRecorderSettlesTheEditorsUnsavedChangesFirst() {
        Project1 project(m_dialogs, fakePlayers());
        project.show();
        project.editSteps(StepList{"L 100", "A 250"}, QString());
        ChartEditorWindow* editor = project.chartEditor();
        int asked = 0;
        // The question captures this variable by reference, so assigning to it later changes the
        // reply without installing a new question.
        auto answer = ChartEditorWindow::UnsavedAnswer::Cancel;
        editor->setUnsavedQuestion([&](QWidget*) {
            ++asked;
            return answer;
        });
        QTest::keyClick(&editor->view(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&editor->view(), Qt::Key_Delete);
        QVERIFY(editor->chartEditor().dirty());

        // QWidget::close() returns false when the window refuses to close, which is how the
        // cancelled question reaches the caller.
        QVERIFY(!project.Form1().close()); // cancelled: the recorder and the edit stay
        QCOMPARE(asked, 1);
        QVERIFY(project.Form1().isVisible());
        QVERIFY(editor->isVisible());
        QVERIFY(editor->chartEditor().dirty());

        answer = ChartEditorWindow::UnsavedAnswer::Discard;
        // The close is started from a timer so that it happens while the loop is running; a
        // request to exit made before exec() would have no effect.
        QTimer::singleShot(10, [&] { project.Form1().close(); });
        QCOMPARE(RunEventLoop(), 0);
        // One question per attempt to close: the count goes from 1 to 2, so the accepted close did
        // not ask twice.
        QCOMPARE(asked, 2);
        QVERIFY(!editor->isVisible());
        QVERIFY(!project.Form1().isVisible());
    }

    void closingThePreviewerOnlyHidesItAndClosingTheRecorderEndsTheLoop() {
        Project1 project(m_dialogs, fakePlayers());
        project.show();
        project.playbackfrm().showAndRaise();
        bool previewerClosedWhileRunning = false;
        QTimer::singleShot(10, [&] {
            project.playbackfrm().close();
            // The second timer is started from inside the first, so it can fire only if the loop
            // survived the previewer's closing. Had that ended the loop, the flag would still be
            // false.
            QTimer::singleShot(10, [&] {
                previewerClosedWhileRunning = true;
                project.Form1().close();
            });
        });
        QCOMPARE(RunEventLoop(), 0);
        QVERIFY(previewerClosedWhileRunning);
        QVERIFY(!project.playbackfrm().isVisible());
    }

    void closingTheRecorderEndsTheLoopEvenWithThePreviewerOpen() {
        Project1 project(m_dialogs, fakePlayers());
        project.show();
        // With the previewer still visible, Qt's own rule of quitting after the last window closes
        // does not apply, so the recorder's closing has to end the loop itself.
        project.playbackfrm().showAndRaise();
        QTimer::singleShot(10, [&] { project.Form1().close(); });
        QCOMPARE(RunEventLoop(), 0);
    }

    void everyActivationReachesTheRecorderThenThePreviewer() {
        // The manual source leaves activation to the calls below instead of a running clock.
        Project1 project(m_dialogs, fakePlayers(), display::FrameClock::Source::Manual);
        std::vector<QString> order;
        // The original handlers are kept and called from the wrappers, since the sprite count and
        // the timer states checked at the end come from their work.
        auto recorderActivate = project.Form1().DXTimer1.OnActivate;
        auto previewerActivate = project.playbackfrm().DXTimer1.OnActivate;
        project.Form1().DXTimer1.OnActivate = [&] {
            order.push_back("recorder");
            recorderActivate();
        };
        project.playbackfrm().DXTimer1.OnActivate = [&] {
            order.push_back("previewer");
            previewerActivate();
        };
        // The application may already have been activated once here (it follows the platform).
        const std::size_t receptorsBefore = project.playbackfrm().DXSpriteEngine1.Count();
        // Drops any activation noted before the sequence under test; the sprite count is compared
        // as a difference for the same reason.
        order.clear();
        project.frameClock().activate();
        project.frameClock().deactivate();
        project.frameClock().activate();
        // Two activations give four entries, and the deactivation between them adds none.
        QCOMPARE(order, (std::vector<QString>{"recorder", "previewer", "recorder", "previewer"}));
        QCOMPARE(project.playbackfrm().DXSpriteEngine1.Count(), receptorsBefore + 12);
        QVERIFY(!project.Form1().DXTimer1.Enabled());
        QVERIFY(project.playbackfrm().DXTimer1.Enabled());
    }

    // The rows hold placeholders because the temporary folder does not exist yet when the table is
    // built; the test function puts the real paths in. The folder row shows that a path which
    // exists is not enough: it has to be a file.
    void startFilesFillTheBoxesAsIfTyped_data() {
        QTest::addColumn<QString>("music"); // "<file>": an existing file, "<folder>": a folder
        QTest::addColumn<QString>("chart");
        QTest::addColumn<bool>("startEnabled");
        QTest::newRow("existing music and a chart") << "<file>"
                                                    << "/tmp/out/chart.zvl" << true;
        QTest::newRow("music that is not there") << "/no/such/song.ogg"
                                                 << "" << false;
        QTest::newRow("a folder as music") << "<folder>"
                                           << "" << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }
    void startFilesFillTheBoxesAsIfTyped() {
        QFETCH(QString, music);
        QFETCH(QString, chart);
        QFETCH(bool, startEnabled);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile song(folder.filePath("song.wav"));
        QVERIFY(song.open(QIODevice::WriteOnly));
        // The file stays empty, as it is its existence that counts here and not its content.
        song.close();
        music.replace("<file>", song.fileName()).replace("<folder>", folder.path());

        Project1 project(m_dialogs, fakePlayers());
        project.setStartFiles(music, chart);
        project.show();
        QCOMPARE(project.Form1().Edit1->text(), music);
        QCOMPARE(project.Form1().Edit2->text(), chart);
        QCOMPARE(project.Form1().Button1->isEnabled(), startEnabled); // Edit1Change has run
    }

    // What a screen reader would call each control of both windows, the custom-painted ones
    // included. Left out: the toolkit's own parts (named "qt_...") and the hidden step lists.
    void everyControlHasAnAccessibleName() {
        Project1 project(m_dialogs, fakePlayers());
        project.show();
        project.playbackfrm().showAndRaise();
        QStringList unnamed;
        int checked = 0;
        const QWidget* storage[] = {project.Form1().ListBox1, project.playbackfrm().ListBox1};
        for (QWidget* window : {static_cast<QWidget*>(&project.Form1()),
                                static_cast<QWidget*>(&project.playbackfrm())}) {
            for (QWidget* widget : window->findChildren<QWidget*>()) {
                const bool internal = widget->objectName().startsWith(QLatin1String("qt_"));
                // The lists' inner widgets, such as their viewports, are found by findChildren
                // too, so descendants are skipped along with the lists themselves.
                const bool inStorage = std::any_of(
                    std::begin(storage), std::end(storage), [widget](const QWidget* list) {
                        return list == widget || list->isAncestorOf(widget);
                    });
                if (internal || inStorage) {
                    continue;
                }
                ++checked;
                QAccessibleInterface* access = QAccessible::queryAccessibleInterface(widget);
                if (access == nullptr || access->text(QAccessible::Name).trimmed().isEmpty()) {
                    // Collects every nameless control with its class and place, so that one run
                    // reports them all.
                    unnamed << QStringLiteral("%1 %2 at %3,%4")
                                   .arg(QString::fromLatin1(widget->metaObject()->className()),
                                        widget->objectName())
                                   .arg(widget->x())
                                   .arg(widget->y());
                }
            }
        }
        // Guards against a pass in which the loop found hardly anything to check.
        QVERIFY(checked >= 20);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral("; "))));
        QCOMPARE(QAccessible::queryAccessibleInterface(project.Form1().FlatSpeedButton1)
                     ->text(QAccessible::Name),
                 QStringLiteral("Choose music file"));
        QCOMPARE(
            QAccessible::queryAccessibleInterface(project.Form1().Button1)->text(QAccessible::Name),
            QStringLiteral("Start Recording"));
    }

    // The inner braces destroy the Project1 before the count is read, so the closes made during
    // its destruction are included.
    void endingTheProgramClosesBothPlayers() {
        { Project1 project(m_dialogs, fakePlayers()); }
        QCOMPARE(m_calls.close, 2);
    }
};

// The class has Q_OBJECT and is defined in a source file, so its moc output must be included here,
// after the definition.
ZUVALO_WINDOW_TEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
