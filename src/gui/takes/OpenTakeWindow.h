#pragma once

#include "journal/TakeListing.h"
#include "stepdata/StepText.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace zuvalo::gui {

class EditorContext;
class Dialogs;

// The "Open Take…" window: the takes kept in the take journal's folder, newest first and the
// newest selected, each with its start time, steps, how it ended, its music file and where it
// was saved (a music file that is gone and a take not written in full are marked). Enter,
// "Open" or a double click opens the chosen take with its music through the opener it was
// given, and the window goes; a take whose music file is gone opens without music, and a
// message says so. UI thread.
class OpenTakeWindow final : public QDialog {
    Q_OBJECT
public:
    // Opens a take's steps (as a chart not saved anywhere yet) with the music file `music`
    // (empty: none) and returns the window that shows it, where a message about the take goes;
    // nullptr when it did not open (the author chose to keep the chart the editor had).
    // `takeName`: the take's file name without its folder and suffix, for titles.
    using Opener = std::function<QWidget*(const StepList& steps, const QString& music,
                                          const QString& takeName)>;

    OpenTakeWindow(Dialogs& dialogs, QWidget* parent = nullptr);

    // Lists the takes in `folder` (empty: there is no takes folder), the newest selected; what
    // is chosen then goes to `open`. A folder that cannot be read is said in the window.
    void listTakes(const std::string& folder, Opener open);
    // Opens the selected take. A take whose steps cannot be read is shown in the error box, and
    // the window stays.
    void openSelected();

    const std::vector<journal::TakeEntry>& takes() const { return m_takes; }
    QTreeWidget& takeList() { return *m_list; }
    QPushButton& openButton() { return *m_openButton; }
    QString heading() const;

private:
    Dialogs& m_dialogs;
    Opener m_open;
    std::vector<journal::TakeEntry> m_takes;
    QLabel* m_heading;
    QTreeWidget* m_list;
    QPushButton* m_openButton;
};

// The "Open Take…" window over `parent` (made the first time, then kept as its child), listing
// the takes in `folder` afresh and shown in front: what the context menus and the editor call.
OpenTakeWindow& ShowOpenTake(QWidget& parent, const std::string& folder, Dialogs& dialogs,
                             OpenTakeWindow::Opener open);

// The opener for the chart editor: opens a take's steps in `editor` as a chart not saved anywhere
// yet (after the editor asks about its unsaved changes) with `music`, or, when that is empty,
// with no music at all (closing the one the editor had). Returns `editor`, or nullptr when the
// editor kept its chart.
QWidget* OpenTakeIn(EditorContext& editor, const StepList& steps, const QString& music,
                    const QString& takeName);

// A take's start time (as kept: "2026-12-15T16:05:03.123Z") as the window shows it, in this
// machine's local time: "2026-12-15 17:05:03". One that cannot be read is shown as it stands.
QString LocalStartText(const std::string& started);

// The window's title (UTF-8), which is also the text of the commands that show it.
inline constexpr const char* kOpenTakeTitle = "Open Take\u2026";

} // namespace zuvalo::gui
