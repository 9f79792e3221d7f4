#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zuvalo::gui {

// The modal dialogs a window asks the user through. The application passes the real ones; tests
// pass a fake that answers by itself. Filters are in the "Description|*.a;*.b" form.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A file-open dialog; the chosen file need not exist. Nothing when cancelled.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& filter) = 0;

    // A file-save dialog that does not ask before an existing file is chosen.
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& filter) = 0;

    // The message box: application title, no icon, one OK.
    virtual void message(QWidget* parent, const QString& text) = 0;

    // As openFile and saveFile, starting in `folder` (empty: where the toolkit starts).
    virtual std::optional<QString> openFileIn(QWidget* parent, const QString& filter,
                                              const QString& /*folder*/) {
        return openFile(parent, filter);
    }
    virtual std::optional<QString> saveFileIn(QWidget* parent, const QString& filter,
                                              const QString& /*folder*/) {
        return saveFile(parent, filter);
    }
};

// The toolkit's own dialogs.
class QtDialogs final : public Dialogs {
public:
    QtDialogs() = default;
    // `places`: folders offered beside the toolkit's own in every file-open dialog's side bar
    // (the takes folder, so the previewer's "Load Step File" can open a take).
    explicit QtDialogs(QStringList places)
        : m_places(std::move(places)) {}

    std::optional<QString> openFile(QWidget* parent, const QString& filter) override;
    std::optional<QString> saveFile(QWidget* parent, const QString& filter) override;
    std::optional<QString> openFileIn(QWidget* parent, const QString& filter,
                                      const QString& folder) override;
    std::optional<QString> saveFileIn(QWidget* parent, const QString& filter,
                                      const QString& folder) override;
    void message(QWidget* parent, const QString& text) override;

private:
    QStringList m_places;
};

// The toolkit's file dialog as QtDialogs runs it: any file name may be chosen, the filter in the
// toolkit's form, and no question before an existing file is chosen to save into. `places` are
// added to the side bar.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* parent, const QString& filter,
                                            QFileDialog::AcceptMode mode,
                                            const QStringList& places = {});

// "All Music Files|*.wav;*.mp3;" as the toolkit writes it: "All Music Files (*.wav *.WAV ...)".
// Each pattern is offered in lower and upper case, since file names here are case-sensitive.
QString ToolkitFilter(const QString& filter);

} // namespace zuvalo::gui
