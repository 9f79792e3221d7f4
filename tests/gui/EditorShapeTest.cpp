// The chart editor's shaping commands in the window: the system clipboard both ways, what a
// command that needs a beat grid says, the transforms and time at the cursor as undo steps, the
// selections by lane and from the cursor, the "Chart Check" window following the edits and
// going to a problem, and the overview strip beside the lanes. The rules themselves are the
// editor core's and tested there.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/ChartEditor.h"
#include "editor/NoteTransforms.h"
#include "editor/Playback.h"
#include "editor/Timeline.h"
#include "gui/editor/ChartCheckWindow.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/EditorShape.h"
#include "gui/editor/OverviewStrip.h"
#include "gui/editor/TimelineView.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

namespace {

// The notes as step lines, in chart order: "L 100, A 200".
QString Lines(const std::vector<editor::Note>& notes) {
    QStringList lines;
    for (const editor::Note& note : notes) {
        lines << QStringLiteral("%1 %2")
                     .arg(QString::fromStdString(editor::LaneLetters(1U << note.lane)))
                     .arg(note.timeMs);
    }
    return lines.join(QStringLiteral(", "));
}

} // namespace

class EditorShapeTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    ScriptablePlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<ChartEditorWindow> m_window;
    QTemporaryDir m_dir;

    ChartEditorWindow& window() { return *m_window; }
    editor::ChartEditor& editor() { return window().chartEditor(); }
    QWidget* view() { return &window().view(); }
    QString notes() { return Lines(editor().notes()); }
    QString selected() {
        std::vector<editor::Note> chosen;
        for (const editor::Note& note : editor().notes()) {
            if (note.selected) {
                chosen.push_back(note);
            }
        }
        return Lines(chosen);
    }

    void open(const QByteArray& chart) {
        const QString path = m_dir.filePath(QStringLiteral("c.zvl"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(chart);
        out.close();
        QVERIFY(window().openChart(path));
    }
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(view(), static_cast<Qt::Key>(code), modifiers);
    }

private slots:
    void init() {
        m_dialogs = FakeDialogs{};
        m_box = std::make_unique<FakeErrorBox>();
        auto player = std::make_unique<ScriptablePlayer>();
        m_player = player.get();
        m_player->lengthMs = 60'000;
        m_window = std::make_unique<ChartEditorWindow>(std::move(player), m_dialogs);
        window().setUnsavedQuestion(
            [](QWidget*) { return ChartEditorWindow::UnsavedAnswer::Discard; });
        window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&window()));
        view()->setFocus();
    }
    void cleanup() {
        m_window.reset();
        m_box.reset();
    }

    // Ctrl+C puts the selection on the system clipboard as CR LF step lines; Ctrl+V pastes
    // them at the cursor as the new selection; Ctrl+X takes them out again; step lines typed
    // elsewhere paste; text without one says so on the status line and changes nothing.
    void theClipboardCarriesStepLines() {
        open("L 100\r\nA 200\r\nR 300\r\n");
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("L 100\r\nA 200\r\nR 300\r\n"));
        window().playback().moveCursor(1000);
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("L 100, A 200, R 300, L 1000, A 1100, R 1200"));
        QCOMPARE(selected(), QStringLiteral("L 1000, A 1100, R 1200"));
        key(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("L 100, A 200, R 300"));
        QVERIFY2(window().statusText().contains(QStringLiteral("Cut 3 notes")),
                 qPrintable(window().statusText()));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("L 1000\r\nA 1100\r\nR 1200\r\n"));

        QGuiApplication::clipboard()->setText(QStringLiteral("from a text editor\nY 40\n"));
        window().playback().moveCursor(2000);
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("L 100, A 200, R 300, Y 2000"));
        QVERIFY2(window().statusText().contains(QStringLiteral("Pasted 1 note")),
                 qPrintable(window().statusText()));

        QGuiApplication::clipboard()->setText(QStringLiteral("no steps here"));
        key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("L 100, A 200, R 300, Y 2000"));
        QVERIFY2(window().statusText().contains(QStringLiteral("Nothing to paste")),
                 qPrintable(window().statusText()));
        QVERIFY(m_box->shown.isEmpty());
    }

    // Without a map, the commands that need a beat grid say so on the status line with the key
    // that finds one, and change nothing.
    void commandsNeedingAGridSaySo_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("message");
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << ctrl
                                << "Duplicate needs a beat grid: Ctrl+B finds one";
        QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl
                                << "Inserting time needs a beat grid: Ctrl+B finds one";
        QTest::newRow("Ctrl+Shift+I")
            << int(Qt::Key_I) << (ctrl | int(Qt::ShiftModifier))
            << QString::fromStdString(editor::RemoveTimeNeedsGridMessage("Ctrl+B"));
    }
    void commandsNeedingAGridSaySo() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, message);
        open("L 100\r\nA 200\r\n");
        this->key(Qt::Key_A, Qt::ControlModifier);
        window().playback().moveCursor(150);
        this->key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY2(window().statusText().contains(message), qPrintable(window().statusText()));
        QCOMPARE(notes(), QStringLiteral("L 100, A 200"));
        QVERIFY(!editor().canUndo());
        QVERIFY(m_box->shown.isEmpty());
    }

    // Each transform from its menu entry or key is one undo step; Shuffle Lanes names its seed
    // and the lanes it moved.
    void transformsAreUndoSteps() {
        open("L 100\r\nA 200\r\nR 400\r\n");
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("R 100, B 200, L 400"));
        key(Qt::Key_J, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("L 100, B 300, R 400"));
        window().commands().trigger(QStringLiteral("edit.rotateRight"));
        QCOMPARE(notes(), QStringLiteral("A 100, R 300, L 400"));
        window().commands().trigger(QStringLiteral("edit.expand"));
        QCOMPARE(notes(), QStringLiteral("A 100, R 500, L 700"));
        for (int step = 0; step < 4; ++step) {
            key(Qt::Key_Z, Qt::ControlModifier);
        }
        QCOMPARE(notes(), QStringLiteral("L 100, A 200, R 400"));
        QVERIFY(!editor().canUndo());

        window().shape().seed = [] {
            return std::uint64_t{7};
        };
        window().commands().trigger(QStringLiteral("edit.shuffle"));
        const editor::LanePermutation drawn = editor::ShufflePermutation(7);
        QCOMPARE(notes(),
                 Lines(editor::PermuteLanes(
                     {{100, 1, 0, false}, {200, 2, 1, false}, {400, 3, 5, false}}, drawn)));
        QVERIFY2(window().statusText().contains(QStringLiteral("seed 7")),
                 qPrintable(window().statusText()));
    }

    // With a map, Ctrl+I opens one grid line at the cursor (a quarter beat at 120 BPM: 125 ms)
    // and Ctrl+Shift+I closes it again.
    void timeAtTheCursorMovesLaterNotes() {
        open("L 500\r\nA 1500\r\n");
        editor().setTempoMap(tempo::TempoMap({{0.0, 120.0, 4}}));
        window().playback().moveCursor(1000);
        key(Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(notes(), QStringLiteral("L 500, A 1625"));
        key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(notes(), QStringLiteral("L 500, A 1500"));
    }

    // Shift+Home and Shift+End select from the cursor, its own instant included; Ctrl+2 one lane.
    void selectionsFromTheCursorAndByLane() {
        open("L 100\r\nA 200\r\nR 300\r\nA 400\r\n");
        window().playback().moveCursor(200);
        key(Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(selected(), QStringLiteral("L 100, A 200"));
        QCOMPARE(window().cursorMs(), 200);
        key(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(selected(), QStringLiteral("A 200, R 300, A 400"));
        key(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(selected(), QStringLiteral("A 200, A 400"));
    }

    // The Edit menu in groups (undo, selection, edits, beat grid) with the transforms in their
    // own submenu.
    void theEditMenuIsGrouped() {
        QMenu* edit = window().commands().menu(EditorMenu::Edit);
        QStringList groups{QString()};
        QMenu* transform = nullptr;
        for (QAction* entry : edit->actions()) {
            if (entry->isSeparator()) {
                groups << QString();
            } else if (groups.back().isEmpty()) {
                groups.back() = entry->objectName();
            }
            if (entry->menu() != nullptr) {
                transform = entry->menu();
            }
        }
        QCOMPARE(groups,
                 (QStringList{"edit.undo", "edit.selectAll", "edit.cut", "edit.findTempo"}));
        QVERIFY(transform != nullptr);
        QCOMPARE(transform->title(), QStringLiteral("&Transform"));
        QCOMPARE(transform->actions().size(), 7);
    }

    // F7: the statistics and one row per problem; the window follows every edit; Enter on a
    // row moves the cursor there and selects the row's notes.
    void theChartCheckFollowsAndGoesToAProblem() {
        open("L 4000\r\nL 4010\r\nA 5000\r\n");
        key(Qt::Key_F7);
        ChartCheckWindow* check = window().shape().checkWindow();
        QVERIFY(check != nullptr);
        QVERIFY(check->isVisible());
        QCOMPARE(check->windowTitle(), QStringLiteral("Chart Check"));
        QVERIFY2(check->statistics().text().startsWith(
                     QStringLiteral("Notes: 3 (L 2, A 1, X 0, Y 0, B 0, R 0)")),
                 qPrintable(check->statistics().text()));
        QTreeWidget& rows = check->problems();
        QCOMPARE(rows.topLevelItemCount(), 1);
        QCOMPARE(rows.topLevelItem(0)->text(0), QStringLiteral("0:04.000"));
        QCOMPARE(rows.topLevelItem(0)->text(1), QStringLiteral("L"));

        window().playback().moveCursor(0);
        rows.setFocus();
        rows.setCurrentItem(rows.topLevelItem(0));
        QTest::keyClick(&rows, Qt::Key_Return);
        QCOMPARE(window().cursorMs(), 4000);
        QCOMPARE(selected(), QStringLiteral("L 4000, L 4010"));

        key(Qt::Key_Delete);
        QCOMPARE(rows.topLevelItemCount(), 0);
        QVERIFY(check->statistics().text().startsWith(QStringLiteral("Notes: 1 ")));
        key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(rows.topLevelItemCount(), 1);
    }

    // The strip stands right of the lanes and shares the window's width with them; a click on
    // it moves the view to that part of the song.
    void theOverviewMovesTheView() {
        open("L 1000\r\nA 59000\r\n");
        OverviewStrip& strip = window().overview();
        QVERIFY(strip.isVisible());
        QVERIFY(strip.geometry().left() >= view()->geometry().right());
        QCOMPARE(window().view().width() + strip.width() <= window().width(), true);
        QCOMPARE(window().timeline().firstVisibleMs(), std::int64_t{0});
        QTest::mouseClick(&strip, Qt::LeftButton, Qt::NoModifier,
                          QPoint(strip.width() / 2, strip.height() - 2));
        QVERIFY2(window().timeline().lastVisibleMs() >= 59000,
                 qPrintable(QString::number(window().timeline().lastVisibleMs())));
        const editor::Overview& model = strip.model();
        QCOMPARE(model.count(model.rowAt(59000)), 1U);
    }
};

ZUVALO_WINDOW_TEST_MAIN(EditorShapeTest)
#include "EditorShapeTest.moc"
