#pragma once

#include "gui/editor/EditorCommands.h"

#include <QWidget>

#include <optional>
#include <vector>

class QTreeWidget;

namespace zuvalo::gui {

// The window "Keyboard Shortcuts" (F1 in the chart editor): every command of the command table
// with its keys and what it does, by menu, then the input that is no command. Made from the
// table itself, so it says what the keys do. Escape closes it. UI thread.
class KeyboardShortcutsWindow : public QWidget {
    Q_OBJECT
public:
    KeyboardShortcutsWindow(const std::vector<EditorCommand>& commands, QWidget* parent);

    QTreeWidget& list() { return *m_list; }

private:
    QTreeWidget* m_list;
};

} // namespace zuvalo::gui
