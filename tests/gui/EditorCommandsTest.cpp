// The chart editor's command table: every command in its menu with a handler and its keys, no
// key taken twice or from the lane keys, the keys reaching the timeline before the menus'
// shortcuts, the Keyboard Shortcuts window and the README's key table made from the same rows.
#include "fakes/FakeDialogs.h"
#include "fakes/FakeErrorBox.h"
#include "fakes/ScriptablePlayer.h"
#include "fakes/WindowTestMain.h"

#include "editor/CommandKeys.h"
#include "editor/Playback.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/EditorCommands.h"
#include "gui/editor/KeyboardShortcutsWindow.h"
#include "gui/editor/TimelineView.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace zuvalo;
using namespace zuvalo::gui;
using namespace zuvalo::fakes;

class EditorCommandsTest : public QObject {
    Q_OBJECT

    FakeDialogs m_dialogs;
    ScriptablePlayer* m_player = nullptr; // owned by the window
    std::unique_ptr<FakeErrorBox> m_box;
    std::unique_ptr<ChartEditorWindow> m_window;
    QTemporaryDir m_dir;

    ChartEditorWindow& window() { return *m_window; }
    EditorCommands& commands() { return window().commands(); }
    QWidget* view() { return &window().view(); }

    void open(const QByteArray& chart) {
        const QString path = m_dir.filePath(QStringLiteral("c.zvl"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(chart);
        out.close();
        QVERIFY(window().openChart(path));
    }
    // Sends a ShortcutOverride as the toolkit does before a key press: true when the timeline
    // keeps the key from the menus' shortcuts.
    bool keptFromShortcuts(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        override.ignore();
        QApplication::sendEvent(view(), &override);
        return override.isAccepted();
    }
    // The command a key press is for ("" for none).
    QString commandFor(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QKeyEvent press(QEvent::KeyPress, key, modifiers);
        const EditorCommand* command = commands().commandFor(press);
        return command == nullptr ? QString() : QString::fromLatin1(command->id);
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

    // Each command: a unique id, a handler, its action in its own menu with its first key as
    // the shortcut shown there; no key belongs to two commands, nor is a plain lane key (those
    // add notes while playing).
    void everyCommandHasAMenuEntryAndAHandler() {
        QSet<QString> ids;
        QSet<QKeySequence> keys;
        for (const EditorCommand& command : commands().table()) {
            const QString id = QString::fromLatin1(command.id);
            QVERIFY2(!ids.contains(id), qPrintable(id));
            ids.insert(id);
            QVERIFY2(static_cast<bool>(command.run), qPrintable(id));
            QVERIFY2(!command.does.isEmpty(), qPrintable(id));
            QAction* action = commands().action(id);
            QVERIFY2(action != nullptr, qPrintable(id));
            QMenu* home = commands().menu(command.menu);
            if (command.submenu != nullptr) {
                QMenu* submenu = nullptr;
                for (QAction* entry : home->actions()) {
                    if (entry->menu() != nullptr &&
                        entry->text() == QString::fromUtf8(command.submenu)) {
                        submenu = entry->menu();
                    }
                }
                QVERIFY2(submenu != nullptr, qPrintable(id));
                home = submenu;
            }
            QVERIFY2(home->actions().contains(action), qPrintable(id));
            QCOMPARE(action->isCheckable(), static_cast<bool>(command.checked));
            for (const QKeySequence& key : action->shortcuts()) {
                QVERIFY2(!keys.contains(key),
                         qPrintable(id + QStringLiteral(": ") + key.toString()));
                keys.insert(key);
                const Qt::Key plain = key[0].key();
                QVERIFY2(key[0].keyboardModifiers() != Qt::NoModifier ||
                             (plain != Qt::Key_Z && plain != Qt::Key_X && plain != Qt::Key_Left &&
                              plain != Qt::Key_Right && plain != Qt::Key_Up &&
                              plain != Qt::Key_Down),
                         qPrintable(id));
            }
        }
        QCOMPARE(commands().action(QStringLiteral("help.shortcuts"))->shortcut(),
                 QKeySequence(Qt::Key_F1));
        QStringList menus;
        for (QAction* menu : window().menuBar()->actions()) {
            menus << menu->text().remove(QLatin1Char('&'));
        }
        QCOMPARE(menus, (QStringList{"File", "Edit", "View", "Play", "Help"}));
    }

    // Which command a key is for: Shift, Ctrl and Alt count; a key with a Shift that no command
    // has is the key without it ("+" is typed with Shift); Shift+Tab arrives as Backtab.
    // The key table holds exactly the commands of the command table, each once: a command
    // added to one and not the other, or a key table row left behind, shows here.
    void theKeyTableHoldsEveryCommandOnce() {
        QStringList fromTable;
        for (const EditorCommand& command : commands().table()) {
            fromTable << QString::fromLatin1(command.id);
            QCOMPARE(command.keys, editor::KeysOf(command.id));
        }
        QStringList fromKeys;
        for (const editor::CommandKeys& row : editor::kCommandKeys) {
            fromKeys << QString::fromLatin1(row.id.data(), static_cast<qsizetype>(row.id.size()));
        }
        fromKeys.removeDuplicates();
        QCOMPARE(fromKeys.size(), static_cast<qsizetype>(editor::kCommandKeys.size()));
        fromTable.sort();
        fromKeys.sort();
        QCOMPARE(fromKeys, fromTable);
    }

    void keysFindTheirCommands_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("command");
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << ctrl << "edit.undo";
        QTest::newRow("Ctrl+Shift+Z") << int(Qt::Key_Z) << (ctrl | shift) << "edit.redo";
        QTest::newRow("Ctrl+Shift+A as Ctrl+A")
            << int(Qt::Key_A) << (ctrl | shift) << "edit.selectAll";
        QTest::newRow("Ctrl+Alt+Z none") << int(Qt::Key_Z) << (ctrl | alt) << "";
        QTest::newRow("Shift+ +") << int(Qt::Key_Plus) << shift << "view.zoomIn";
        QTest::newRow("Ctrl+Shift+ +") << int(Qt::Key_Plus) << (ctrl | shift) << "view.zoomIn";
        QTest::newRow("keypad -") << int(Qt::Key_Minus) << int(Qt::KeypadModifier)
                                  << "view.zoomOut";
        QTest::newRow("Backtab") << int(Qt::Key_Backtab) << shift << "edit.selectPrevious";
        QTest::newRow("Alt+Shift+Up") << int(Qt::Key_Up) << (alt | shift) << "edit.nudgeEarlier10";
        QTest::newRow("Alt+Shift+Left as Alt+Left")
            << int(Qt::Key_Left) << (alt | shift) << "edit.laneLeft";
        QTest::newRow("Shift+T as T") << int(Qt::Key_T) << shift << "view.ticks";
        QTest::newRow("Left none") << int(Qt::Key_Left) << 0 << "";
        QTest::newRow("Alt+F none (the File menu's)") << int(Qt::Key_F) << alt << "";
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << "edit.selectLane1";
        QTest::newRow("Ctrl+Shift+6") << int(Qt::Key_6) << (ctrl | shift) << "edit.addLane6";
        QTest::newRow("Ctrl+7 none") << int(Qt::Key_7) << ctrl << "";
        QTest::newRow("Shift+Home") << int(Qt::Key_Home) << shift << "edit.selectToStart";
        QTest::newRow("Shift+End") << int(Qt::Key_End) << shift << "edit.selectToEnd";
        QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << "edit.insertTime";
        QTest::newRow("Ctrl+Shift+I") << int(Qt::Key_I) << (ctrl | shift) << "edit.removeTime";
        QTest::newRow("Ctrl+H") << int(Qt::Key_H) << ctrl << "edit.mirror";
        QTest::newRow("Ctrl+J, not J") << int(Qt::Key_J) << ctrl << "edit.reverse";
        QTest::newRow("F7") << int(Qt::Key_F7) << 0 << "view.chartCheck";
    }
    void keysFindTheirCommands() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, command);
        QCOMPARE(commandFor(key, Qt::KeyboardModifiers(modifiers)), command);
    }

    // A key of the digit row is its digit whatever the layout and Shift made of it: the
    // platform's own code for the key tells (X's and Wayland's key codes, the X key symbol or
    // Windows' virtual key); other keys are no digit.
    void digitRowKeysAreTheirDigits_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<uint>("scanCode");
        QTest::addColumn<uint>("virtualKey");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("digit"); // -1: none
        QTest::newRow("1 as itself") << int(Qt::Key_1) << 0U << 0U << "xcb" << 1;
        QTest::newRow("X: Shift+1 as !") << int(Qt::Key_Exclam) << 10U << 0x21U << "xcb" << 1;
        QTest::newRow("X: Shift+6 as ^") << int(Qt::Key_AsciiCircum) << 15U << 0x5eU << "xcb" << 6;
        QTest::newRow("X: 0 key as =") << int(Qt::Key_Equal) << 19U << 0x3dU << "xcb" << 0;
        QTest::newRow("Wayland: & on 1")
            << int(Qt::Key_Ampersand) << 10U << 0x26U << "wayland-egl" << 1;
        QTest::newRow("Windows: ! from VK 1")
            << int(Qt::Key_Exclam) << 2U << 0x31U << "windows" << 1;
        QTest::newRow("Windows: scan code 10 is no digit")
            << int(Qt::Key_BracketLeft) << 10U << 0xdbU << "windows" << -1;
        QTest::newRow("Windows: Tab's scan code 15")
            << int(Qt::Key_Tab) << 15U << 0x09U << "windows" << -1;
        QTest::newRow("X: Q is no digit") << int(Qt::Key_Q) << 24U << 0x71U << "xcb" << -1;
        QTest::newRow("Mac: Space's code 0x31")
            << int(Qt::Key_Space) << 0U << 0x31U << "cocoa" << -1;
    }
    void digitRowKeysAreTheirDigits() {
        QFETCH(int, key);
        QFETCH(uint, scanCode);
        QFETCH(uint, virtualKey);
        QFETCH(QString, platform);
        QFETCH(int, digit);
        const QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier | Qt::ShiftModifier,
                              scanCode, virtualKey, 0);
        QCOMPARE(DigitRowDigit(press, platform).value_or(-1), digit);
    }
    // Ctrl+Shift+1 as a real keyboard sends it ("!") reaches its command and adds the lane.
    void shiftedDigitsAddALane() {
        open("L 100\r\nA 200\r\nR 300\r\n");
        QTest::keyClick(view(), Qt::Key_1, Qt::ControlModifier);
        QKeyEvent shifted(QEvent::KeyPress, Qt::Key_AsciiCircum,
                          Qt::ControlModifier | Qt::ShiftModifier, 15, '6', 0, QStringLiteral("^"));
        QVERIFY(keptFromShortcuts(Qt::Key_1, Qt::ControlModifier));
        QVERIFY(window().editorKey(shifted));
        std::vector<bool> selected;
        for (const editor::Note& note : window().chartEditor().notes()) {
            selected.push_back(note.selected);
        }
        QCOMPARE(selected, (std::vector<bool>{true, false, true}));
    }

    // The keys of commands, the lane keys while playing and every key during a punch-in reach
    // the timeline with their instant and auto-repeat; other keys go on to the menus (Alt+F).
    void keysReachTheTimelineBeforeTheMenus() {
        QVERIFY(keptFromShortcuts(Qt::Key_Z, Qt::ControlModifier));
        QVERIFY(keptFromShortcuts(Qt::Key_Space));
        QVERIFY(!keptFromShortcuts(Qt::Key_Left));
        QVERIFY(!keptFromShortcuts(Qt::Key_F, Qt::AltModifier));
        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        QTest::keyClick(view(), Qt::Key_Space);
        QVERIFY(window().playing());
        QVERIFY(keptFromShortcuts(Qt::Key_Left));
        QVERIFY(!keptFromShortcuts(Qt::Key_F, Qt::AltModifier));
    }

    // A held nudge (its repeats) is one undo step; a held Space does not toggle again.
    void heldKeysRepeatAsBefore() {
        open("L 100\r\n");
        QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
        for (const bool repeat : {false, true, true}) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier, QString(), repeat);
            QVERIFY(window().editorKey(press));
        }
        QCOMPARE(window().chartEditor().notes().front().timeMs, 103);
        QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(window().chartEditor().notes().front().timeMs, 100);
        QVERIFY(!window().chartEditor().canUndo());

        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        QTest::keyClick(view(), Qt::Key_Space);
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
        QVERIFY(window().editorKey(held));
        QVERIFY(window().playing());
    }

    // The menus alone edit the chart; what is not possible is greyed out, toggles show their
    // state, and during a punch-in only Play / Pause and Stop stay.
    void menusRunTheCommandsAndFollowTheState() {
        open("L 100\r\nA 200\r\n");
        QAction* undo = commands().action(QStringLiteral("edit.undo"));
        QAction* del = commands().action(QStringLiteral("edit.delete"));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!del->isEnabled());
        commands().trigger(QStringLiteral("edit.selectAll"));
        QVERIFY(del->isEnabled());
        commands().trigger(QStringLiteral("edit.delete"));
        QVERIFY(window().chartEditor().notes().empty());
        QVERIFY(undo->isEnabled());
        commands().trigger(QStringLiteral("edit.undo"));
        QCOMPARE(window().chartEditor().notes().size(), std::size_t{2});

        QAction* ticks = commands().action(QStringLiteral("view.ticks"));
        QVERIFY(ticks->isChecked());
        QTest::keyClick(view(), Qt::Key_T);
        QVERIFY(!ticks->isChecked());
        ticks->trigger();
        QVERIFY(ticks->isChecked());
        QVERIFY(window().playback().ticksOn());

        QVERIFY(window().openMusic(m_dir.filePath(QStringLiteral("song.ogg"))));
        QTest::keyClick(view(), Qt::Key_I);
        QTest::keyClick(view(), Qt::Key_End);
        QTest::keyClick(view(), Qt::Key_O);
        commands().trigger(QStringLiteral("play.punchIn"));
        QVERIFY(window().punchIn().active());
        QVERIFY(!commands().action(QStringLiteral("file.save"))->isEnabled());
        QVERIFY(!commands().action(QStringLiteral("edit.selectAll"))->isEnabled());
        QVERIFY(commands().action(QStringLiteral("play.stop"))->isEnabled());
        commands().trigger(QStringLiteral("play.stop"));
        QVERIFY(!window().punchIn().active());
        QVERIFY(commands().action(QStringLiteral("file.save"))->isEnabled());
        QVERIFY(m_box->shown.isEmpty());
    }

    // F1: the window lists every command with its keys, by menu, and the input beside them.
    void keyboardShortcutsWindowListsTheTable() {
        QTest::keyClick(view(), Qt::Key_F1);
        auto* shortcuts = window().findChild<KeyboardShortcutsWindow*>();
        QVERIFY(shortcuts != nullptr);
        QVERIFY(shortcuts->isVisible());
        QCOMPARE(shortcuts->windowTitle(), QStringLiteral("Keyboard Shortcuts"));
        QTreeWidget& list = shortcuts->list();
        QStringList rows;
        for (int group = 0; group < list.topLevelItemCount(); ++group) {
            for (int row = 0; row < list.topLevelItem(group)->childCount(); ++row) {
                const QTreeWidgetItem* item = list.topLevelItem(group)->child(row);
                rows << item->text(0) + QStringLiteral(" | ") + item->text(1);
            }
        }
        QCOMPARE(rows.size(),
                 static_cast<qsizetype>(commands().table().size() + EditorInputs().size()));
        QVERIFY(rows.contains(QStringLiteral("Ctrl+Shift+Z, Ctrl+Y | Redo")));
        QVERIFY(rows.contains(QStringLiteral("Delete | Delete")));
        QVERIFY(rows.contains(QStringLiteral("Escape | Stop")));
        QCOMPARE(list.topLevelItem(0)->text(0), QStringLiteral("File"));
    }

    // The README's table of the editor's keys, between its two marks: one row per command that
    // has keys, in the table's order, then the input that is no command.
    void readmeKeyTableMatchesTheCommandTable() {
        QFile readme(QStringLiteral(ZUVALO_README));
        QVERIFY2(readme.open(QIODevice::ReadOnly | QIODevice::Text), ZUVALO_README);
        const QString text = QString::fromUtf8(readme.readAll());
        const QString begin = QStringLiteral("<!-- editor keys: begin -->");
        const QString end = QStringLiteral("<!-- editor keys: end -->");
        const qsizetype from = text.indexOf(begin);
        const qsizetype to = text.indexOf(end);
        QVERIFY2(from >= 0 && to > from, "README.md has no editor key table between its marks");
        QStringList found;
        for (const QString& line : text.mid(from + begin.size(), to - from - begin.size())
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('|')) && !line.startsWith(QStringLiteral("|---")) &&
                line != QStringLiteral("| Keys | What they do |")) {
                found << line.trimmed();
            }
        }
        QStringList expected;
        for (const EditorCommand& command : commands().table()) {
            if (!command.keys.empty()) {
                expected << QStringLiteral("| %1 | %2 |").arg(KeysText(command), command.does);
            }
        }
        for (const EditorInput& input : EditorInputs()) {
            expected << QStringLiteral("| %1 | %2 |")
                            .arg(QString::fromUtf8(input.keys), QString::fromUtf8(input.does));
        }
        if (found != expected) {
            qInfo().noquote() << "The rows the command table makes:\n" +
                                     expected.join(QLatin1Char('\n'));
        }
        for (qsizetype i = 0; i < std::max(found.size(), expected.size()); ++i) {
            const QString have = i < found.size() ? found[i] : QStringLiteral("(no row)");
            const QString want = i < expected.size() ? expected[i] : QStringLiteral("(no row)");
            QVERIFY2(have == want, qPrintable(QStringLiteral("README editor key row %1 is\n  %2\n"
                                                             "the command table has\n  %3")
                                                  .arg(i + 1)
                                                  .arg(have, want)));
        }
    }
};

ZUVALO_WINDOW_TEST_MAIN(EditorCommandsTest)
#include "EditorCommandsTest.moc"
