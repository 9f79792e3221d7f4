/*
 * Keeps a side list of chart lines in step with the last vector given to showLines, which also
 * decides whether the panel is seen at all.
 */
#include "gui/editor/UnreadableLinesPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace zuvalo::gui {

UnreadableLinesPanel::UnreadableLinesPanel(QWidget* parent)
    : QWidget(parent)
    , m_list(new QListWidget(this)) {
    // Clicking a row leaves the keyboard focus where it was.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setAccessibleName(QStringLiteral("Lines not read as notes"));
    m_list->setMinimumWidth(200);
    m_list->setMaximumWidth(280);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Lines not read as notes:"), this));
    layout->addWidget(m_list, 1);
}

void UnreadableLinesPanel::showLines(const std::vector<editor::KeptLine>& lines) {
    m_list->clear();
    for (const editor::KeptLine& kept : lines) {
        // The text goes in last, so a %1 inside a chart line is shown as written; Latin-1 gives
        // one character per byte.
        m_list->addItem(QStringLiteral("Line %1: %2")
                            .arg(kept.lineNumber)
                            .arg(QString::fromLatin1(kept.text.data(),
                                                     static_cast<qsizetype>(kept.text.size()))));
    }
    setVisible(!lines.empty());
}

} // namespace zuvalo::gui
