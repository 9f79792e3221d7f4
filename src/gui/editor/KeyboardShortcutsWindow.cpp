/*
 * Builds a three-column tree of the editor's commands, grouped by menu, with a last group for
 * mouse and lane input. All of it happens in the constructor, so the window shows the commands as
 * they were when it was made.
 */
#include "gui/editor/KeyboardShortcutsWindow.h"

#include <QHeaderView>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zuvalo::gui {

KeyboardShortcutsWindow::KeyboardShortcutsWindow(const std::vector<EditorCommand>& commands,
                                                 QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_list(new QTreeWidget(this)) {
    setObjectName(QStringLiteral("KeyboardShortcuts"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {QStringLiteral("Keys"), QStringLiteral("Command"), QStringLiteral("What it does")});
    m_list->setRootIsDecorated(false);
    m_list->setAccessibleName(QStringLiteral("Keyboard shortcuts"));

    QTreeWidgetItem* group = nullptr;
    std::optional<EditorMenu> groupMenu;
    for (const EditorCommand& command : commands) {
        // groupMenu starts without a value, so the first command always opens a group and `group`
        // is set before an item needs it. A group is a run of equal menus: commands ordered File,
        // Edit, File would give three groups, so each menu's commands have to stand together.
        if (command.menu != groupMenu) {
            groupMenu = command.menu;
            group = new QTreeWidgetItem(m_list, {MenuName(command.menu)});
            // Spanning and expanding act through the tree, so the item must already belong to it.
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
        auto* item =
            new QTreeWidgetItem(group, {KeysText(command), PlainText(command.text), command.does});
        item->setToolTip(2, item->text(2)); // the longest answers are cut in a narrow window
    }
    group = new QTreeWidgetItem(m_list, {QStringLiteral("Mouse and lane keys")});
    group->setFirstColumnSpanned(true);
    group->setExpanded(true);
    for (const EditorInput& input : EditorInputs()) {
        new QTreeWidgetItem(
            group, {QString::fromUtf8(input.keys), QString(), QString::fromUtf8(input.does)});
    }
    m_list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    // A QShortcut works for its whole window by default, so Escape also closes it while the list
    // has the focus.
    auto* closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(1100, 640);
}

} // namespace zuvalo::gui
