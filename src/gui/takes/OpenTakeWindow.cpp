/*
 * Shows the kept takes in a dialog and hands the chosen one to an opener. listTakes fills the tree
 * from m_takes in the same order, and openSelected relies on that by using the row number as the
 * index into m_takes. openSelected loads the steps, calls the opener and closes the window only
 * when a widget comes back. ShowOpenTake keeps one such window per parent and refills it on each
 * call, while OpenTakeIn does an opener's work for the chart editor.
 */
#include "gui/takes/OpenTakeWindow.h"

#include "base/Error.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/editor/EditorContext.h"
#include "stepdata/StepFile.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zuvalo::gui {
namespace {

// The columns, in the order of journal::TakeRow.
const char* const kColumns[] = {"Started", "Music file", "Steps", "Ended", "Saved as", "Note"};
// Positions in kColumns: the alignment, tooltip and strike-out in listTakes go to the wrong cells
// if the columns are reordered without these.
constexpr int kMusicColumn = 1;
constexpr int kStepsColumn = 2;

// File names and messages hold the bytes of file names: shown as the file dialogs show them.
QString Shown(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

} // namespace

QString LocalStartText(const std::string& started) {
    // The trailing 'Z' makes the parsed time UTC, which is what lets toLocalTime shift it; the
    // milliseconds are read but not shown.
    const QDateTime utc = QDateTime::fromString(QString::fromStdString(started), Qt::ISODateWithMs);
    if (!utc.isValid()) {
        // Text with the right shape but an impossible date, such as month 13, also ends here and
        // is shown unchanged.
        return started.empty() ? QStringLiteral("(unknown)") : Shown(started);
    }
    return utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

OpenTakeWindow::OpenTakeWindow(Dialogs& dialogs, QWidget* parent)
    : QDialog(parent)
    , m_dialogs(dialogs)
    , m_heading(new QLabel(this))
    , m_list(new QTreeWidget(this)) {
    setWindowTitle(QString::fromUtf8(kOpenTakeTitle));
    // Folder names and error texts land in this label; plain text keeps a '<' in them from being
    // taken as markup.
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setWordWrap(true);
    QStringList columns;
    for (const char* column : kColumns) {
        columns << QString::fromLatin1(column);
    }
    m_list->setHeaderLabels(columns);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(QStringLiteral("Takes"));
    m_heading->setBuddy(m_list);

    auto* buttons = new QDialogButtonBox(this);
    m_openButton = buttons->addButton(QStringLiteral("Open"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_openButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(900, 420);

    // Enter reaches the default button "Open"; Escape and Cancel close the window.
    connect(buttons, &QDialogButtonBox::accepted, this, GuardedSlot([this] { openSelected(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, GuardedSlot([this] { openSelected(); }));
}

void OpenTakeWindow::listTakes(const std::string& folder, Opener open) {
    m_open = std::move(open);
    // Both are emptied before the folder is read, so when ListTakes throws, the error in the
    // heading stands over an empty list with "Open" disabled.
    m_list->clear();
    m_takes.clear();
    try {
        m_takes = journal::ListTakes(folder);
        // The empty folder is tested first because it also yields no takes: opening "" fails with
        // ENOENT, which ListTakes answers with an empty list.
        m_heading->setText(
            folder.empty() ? QStringLiteral("There is no takes folder: neither "
                                            "XDG_STATE_HOME nor HOME is set.")
            : m_takes.empty()
                ? QStringLiteral("No takes are kept in %1 yet.").arg(Shown(folder))
                : QStringLiteral("Takes kept in %1, newest first:").arg(Shown(folder)));
    } catch (const Error& error) {
        m_heading->setText(Shown(error.what()));
    }
    for (const journal::TakeEntry& take : m_takes) {
        const journal::TakeRow row = journal::DescribeTake(take);
        // Constructing the item with m_list as parent appends it and gives the list ownership, so
        // row i stays m_takes[i]. The texts must follow the order of kColumns.
        auto* item = new QTreeWidgetItem(m_list, QStringList{LocalStartText(take.sidecar.started),
                                                             Shown(row.music), Shown(row.steps),
                                                             Shown(row.ended), Shown(row.saved),
                                                             Shown(row.note)});
        item->setTextAlignment(kStepsColumn, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(kMusicColumn, Shown(row.music));
        if (take.musicGone) {
            QFont font = item->font(kMusicColumn);
            font.setStrikeOut(true);
            item->setFont(kMusicColumn, font);
        }
    }
    for (int column = 0; column < m_list->columnCount(); ++column) {
        m_list->resizeColumnToContents(column);
    }
    m_openButton->setEnabled(!m_takes.empty());
    if (!m_takes.empty()) {
        m_list->setCurrentItem(m_list->topLevelItem(0));
    }
    m_list->setFocus(Qt::OtherFocusReason);
}

void OpenTakeWindow::openSelected() {
    // No current item gives -1, and before the first listTakes there is no opener; the check below
    // makes both a no-op.
    const int index = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (index < 0 || static_cast<std::size_t>(index) >= m_takes.size() || !m_open) {
        return;
    }
    const journal::TakeEntry& take = m_takes[static_cast<std::size_t>(index)];
    // The steps are read before the opener runs, so a take that cannot be read never disturbs the
    // chart being edited.
    StepList steps;
    try {
        LoadStepFile(take.stepsPath, steps);
    } catch (const std::exception& error) {
        ReportError(error);
        return;
    }
    // Looks at the disk again rather than using take.musicGone, which dates from the listing: the
    // music file may have gone or come back since.
    const journal::TakeOpening how = journal::HowTakeOpens(take);
    QWidget* shown =
        m_open(steps, Shown(how.music), QFileInfo(Shown(take.stepsPath)).completeBaseName());
    if (shown == nullptr) {
        return;
    }
    // The dialog closes first, so the notice appears over the window that now shows the take.
    accept();
    if (!how.notice.empty()) {
        m_dialogs.message(shown, Shown(how.notice));
    }
}

QString OpenTakeWindow::heading() const {
    return m_heading->text();
}

OpenTakeWindow& ShowOpenTake(QWidget& parent, const std::string& folder, Dialogs& dialogs,
                             OpenTakeWindow::Opener open) {
    // Direct children only: a window that belongs to a nested widget is not taken for this
    // parent's own.
    auto* window = parent.findChild<OpenTakeWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (window == nullptr) {
        // `dialogs` is used only here, on the first call; the window keeps a reference, so it must
        // outlive the window.
        window = new OpenTakeWindow(dialogs, &parent);
    }
    window->listTakes(folder, std::move(open));
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

QWidget* OpenTakeIn(EditorContext& editor, const StepList& steps, const QString& music,
                    const QString& takeName) {
    if (!editor.openSteps(steps, music, takeName)) {
        return nullptr;
    }
    // Reached only after openSteps succeeded, so an editor that kept its chart keeps its music
    // too.
    if (music.isEmpty()) {
        editor.closeMusic();
    }
    return &editor.widget();
}

} // namespace zuvalo::gui
