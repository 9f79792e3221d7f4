/*
 * Lets the user pick one of a file's charts in a modal dialog and returns its row number. Rows are
 * added in the order of the entries, so a row number is also the index into them; ChooseChart runs
 * the window and reads chosen() after it has closed.
 */
#include "gui/editor/ChooseChartWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace zuvalo::gui {

ChooseChartWindow::ChooseChartWindow(const std::vector<charts::ChartEntry>& entries,
                                     QWidget* parent)
    : QDialog(parent)
    , m_list(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Choose Chart"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("The file holds %1 six-lane charts. Open:").arg(entries.size()), this));
    for (const charts::ChartEntry& entry : entries) {
        m_list->addItem(rowText(entry));
    }
    // Lets Enter open the first chart at once. With no entries there is no current row, and open()
    // then does nothing.
    m_list->setCurrentRow(0);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Open)->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { open(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::activated, this, [this] { open(); });
    m_list->setFocus(Qt::OtherFocusReason);
}

void ChooseChartWindow::open() {
    // m_chosen is set nowhere else, so Escape and Cancel leave it empty.
    if (m_list->currentRow() >= 0) {
        m_chosen = static_cast<std::size_t>(m_list->currentRow());
        accept();
    }
}

QString ChooseChartWindow::rowText(const charts::ChartEntry& entry) {
    QStringList parts;
    // Trimmed so that a missing half leaves no stray space: "Hard" without a meter gives "Hard",
    // and both empty give no part at all.
    const QString level = (QString::fromStdString(entry.difficulty) + QLatin1Char(' ') +
                           QString::fromStdString(entry.meter))
                              .trimmed();
    if (!level.isEmpty()) {
        parts << level;
    }
    if (!entry.name.empty()) {
        parts << QString::fromStdString(entry.name);
    }
    parts << QStringLiteral("%1 notes").arg(entry.notes);
    return parts.join(QStringLiteral(" \u00b7 "));
}

std::optional<std::size_t> ChooseChart(QWidget* parent,
                                       const std::vector<charts::ChartEntry>& entries) {
    ChooseChartWindow window(entries, parent);
    window.exec();
    return window.chosen();
}

} // namespace zuvalo::gui
