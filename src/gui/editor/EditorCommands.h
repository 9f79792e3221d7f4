#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QWidget;

namespace zuvalo::gui {

class EditorContext;

// The chart editor's menus, in the menu bar's order.
enum class EditorMenu { File, Edit, View, Play, Help };

// How a command was called: by a key (perhaps a repeat of one held down) or from its menu.
struct CommandCall {
    bool autoRepeat = false;
};

// One command of the chart editor: one row of its command table, one menu entry, its keys.
struct EditorCommand {
    const char* id; // the QAction's object name
    EditorMenu menu;
    const char* text; // the menu entry (UTF-8); "&" marks its mnemonic
    // What it does: the Keyboard Shortcuts window and the README say this. A number in it is
    // the core's constant, never written again here.
    QString does;
    std::function<void(const CommandCall&)> run;
    std::function<bool()> enabled = {}; // empty: always
    std::function<bool()> checked = {}; // empty: not checkable
    bool duringPunchIn = false;    // also while a punch-in runs (when every other command waits)
    const char* submenu = nullptr; // a submenu of its menu ("&Transform"), or none
    // Its keys, from the one table of them (editor::kCommandKeys, by id): in QKeySequence's
    // portable text, "; " between keys; the menu shows the first. Empty: none.
    std::string_view keys = {};
};

// The input that is no command (the mouse, the lane keys while playing), listed with the keys.
struct EditorInput {
    const char* keys;
    const char* does;
};

// The chart editor's commands, in menu order, calling into `window`. A new command is one row
// (with a small handler, its rules in the editor core), its keys in editor::kCommandKeys and
// its row in the README's key table; its keys may be neither another command's nor a plain lane
// key (editor_commands_test checks).
std::vector<EditorCommand> EditorCommandTable(EditorContext& window);
const std::vector<EditorInput>& EditorInputs();

// A command's keys as people read them: "Ctrl+Shift+Z, Ctrl+Y", "Delete", "Escape".
QString KeysText(const EditorCommand& command);
// A menu's title without its mnemonic mark: "File".
QString MenuName(EditorMenu menu);
// A menu entry without its mnemonic mark and ellipsis: "Save As".
QString PlainText(const char* text);

// The digit (0..9) of a key on the keyboard's digit row, read from the key itself or, when the
// layout or Shift made another character of it, from the platform's own code for the key
// (`platform`: the toolkit's platform name); nothing for any other key.
std::optional<int> DigitRowDigit(const QKeyEvent& event, const QString& platform);

// The command table at work in a window: a QAction per command in the menu bar, the keys that
// reach the timeline dispatched to them, and the enabled and checked states kept up from the
// table's rules. UI thread.
class EditorCommands {
public:
    // `punchingIn`: whether a punch-in runs, when only the commands marked for it may run.
    EditorCommands(std::vector<EditorCommand> table, QWidget& window, QMenuBar& menuBar,
                   std::function<bool()> punchingIn);

    const std::vector<EditorCommand>& table() const { return m_table; }
    QAction* action(const QString& id) const;
    QMenu* menu(EditorMenu which) const { return m_menus.at(static_cast<std::size_t>(which)); }

    // The command whose key this is, or nullptr. Shift, Ctrl and Alt count, other modifiers do
    // not; Shift+Tab arrives as Backtab. A key with Shift that no command has with Shift is the
    // key without it (as "+" is typed with Shift). A key of the digit row counts as its digit
    // whatever character the layout and Shift make of it (Ctrl+Shift+1 arrives as "!" on many).
    const EditorCommand* commandFor(const QKeyEvent& event) const;
    // Runs the key's command when it is enabled; false when no command has this key.
    bool runKey(const QKeyEvent& event);
    // Runs a command by id as its menu entry does (tests).
    void trigger(const QString& id);
    bool enabled(const EditorCommand& command) const;
    // The actions' enabled and checked states from the rules, after the editor changed.
    void refresh();

private:
    std::size_t indexOf(QKeyCombination chord) const;
    // The submenu `title` of `parent`, made at its first command.
    QMenu* submenu(QMenu* parent, const QString& title, QWidget& window);
    void run(std::size_t index, const CommandCall& call);

    std::vector<EditorCommand> m_table;
    std::vector<QList<QKeyCombination>> m_keys; // per command
    std::vector<QAction*> m_actions;            // per command, owned by the window
    std::vector<QMenu*> m_menus;                // per EditorMenu, owned by the menu bar
    std::vector<QMenu*> m_submenus;             // owned by their menus
    std::function<bool()> m_punchingIn;
};

} // namespace zuvalo::gui
