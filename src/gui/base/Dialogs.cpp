/*
 * Runs the toolkit's file dialogs and reduces each outcome to one path or nothing. The four file
 * methods of QtDialogs differ in accept mode, side-bar places and starting folder, and share
 * RunFileDialog, which gets its dialog from MakeFileDialog. Filters pass through ToolkitFilter on
 * the way.
 */
#include "gui/base/Dialogs.h"

#include "gui/base/ApplicationBox.h"

#include <QStringList>
#include <QUrl>

namespace zuvalo::gui {
namespace {

std::optional<QString> RunFileDialog(QWidget* parent, const QString& filter,
                                     QFileDialog::AcceptMode mode, const QStringList& places,
                                     const QString& folder = {}) {
    const auto dialog = MakeFileDialog(parent, filter, mode, places);
    if (!folder.isEmpty()) {
        dialog->setDirectory(folder);
    }
    // The list is checked before constFirst, which must not be called on an empty one.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog->selectedFiles().constFirst();
}

} // namespace

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& filter,
                                            QFileDialog::AcceptMode mode,
                                            const QStringList& places) {
    // The dialog has both a parent and a unique_ptr as owner. That works because a QObject deleted
    // first takes itself off its parent's list, so the parent does not delete it again.
    auto dialog = std::make_unique<QFileDialog>(parent);
    if (!places.isEmpty()) {
        // setSidebarUrls replaces the whole list, so the toolkit's own entries are read first and
        // kept. A place already among them is not added twice.
        QList<QUrl> sidebar = dialog->sidebarUrls();
        for (const QString& place : places) {
            const QUrl url = QUrl::fromLocalFile(place);
            if (!sidebar.contains(url)) {
                sidebar << url;
            }
        }
        dialog->setSidebarUrls(sidebar);
    }
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(ToolkitFilter(filter));
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    return dialog;
}

QString ToolkitFilter(const QString& filter) {
    QStringList entries;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Descriptions and patterns come in pairs, and a last description without patterns is dropped.
    // "All|*.*|Steps|*.zvl" becomes "All (*.*);;Steps (*.zvl *.ZVL)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        // Skipping empty parts keeps a trailing semicolon from adding an empty pattern.
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << pattern.toLower();
            // A pattern without letters, such as "*.*", is the same in both cases and is listed
            // once.
            if (pattern.toUpper() != pattern.toLower()) {
                patterns << pattern.toUpper();
            }
        }
        entries << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> QtDialogs::openFile(QWidget* parent, const QString& filter) {
    return RunFileDialog(parent, filter, QFileDialog::AcceptOpen, m_places);
}

std::optional<QString> QtDialogs::saveFile(QWidget* parent, const QString& filter) {
    return RunFileDialog(parent, filter, QFileDialog::AcceptSave, {});
}

std::optional<QString> QtDialogs::openFileIn(QWidget* parent, const QString& filter,
                                             const QString& folder) {
    return RunFileDialog(parent, filter, QFileDialog::AcceptOpen, m_places, folder);
}

std::optional<QString> QtDialogs::saveFileIn(QWidget* parent, const QString& filter,
                                             const QString& folder) {
    return RunFileDialog(parent, filter, QFileDialog::AcceptSave, {}, folder);
}

void QtDialogs::message(QWidget* parent, const QString& text) {
    // The temporary unique_ptr lives to the end of the statement, so the box outlasts exec() and
    // is deleted right after it.
    MakeApplicationBox(QMessageBox::NoIcon, text, parent)->exec();
}

} // namespace zuvalo::gui
