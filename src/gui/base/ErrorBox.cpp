/*
 * Turns failures into messages and shows them one at a time. Exceptions come in through
 * ReportCurrentException, become text in ErrorMessage, and reach the box through ReportError. The
 * installed box, the open flag and the queue are plain globals without a lock, which is why all
 * this stays on one thread.
 */
#include "gui/base/ErrorBox.h"

#include "base/Error.h"
#include "gui/base/ApplicationBox.h"

#include <QMessageBox>
#include <QStringList>

#include <cstdio>
#include <new>
#include <utility>

namespace zuvalo::gui {
namespace {

class ModalErrorBox final : public ErrorBox {
public:
    void showError(const QString& message) override {
        MakeApplicationBox(QMessageBox::Critical, message, nullptr)->exec();
    }
};

// Not owned: whoever installs a box keeps it alive until it is replaced.
ErrorBox* g_installed = nullptr;
bool g_showing = false;
QStringList g_pending;

ErrorBox& CurrentBox() {
    static ModalErrorBox modal;
    return g_installed != nullptr ? *g_installed : modal;
}

// Marks a box as open for as long as it lives, however showing it ends.
class ShowingScope {
public:
    ShowingScope() { g_showing = true; }
    ~ShowingScope() { g_showing = false; }
    ShowingScope(const ShowingScope&) = delete;
    ShowingScope& operator=(const ShowingScope&) = delete;
};

// The last resort when the box cannot be shown: one line on the standard error stream.
void WriteToStandardError(const char* message) noexcept {
    std::fprintf(stderr, "zuvalo-stepgen: %s\n", message);
}

} // namespace

QString ErrorBoxText(const QString& message) {
    // "Disk full" gains a full stop; "Done." and "Stop!" stay as they are, since neither '.' nor
    // '!' sorts after '.'.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

ErrorBox* InstallErrorBox(ErrorBox* box) {
    return std::exchange(g_installed, box);
}

void ReportError(const QString& message) {
    const QString text = ErrorBoxText(message);
    // A modal box runs its own event loop, so a timer can fail and get here while one is open.
    // Texts are compared with their full stop on, so "Disk full" and "Disk full." count as one.
    if (g_showing) {
        if (!g_pending.contains(text)) {
            g_pending.append(text);
        }
        return;
    }
    const ShowingScope showing;
    CurrentBox().showError(text);
    // Each text leaves the queue before it is shown. If showing throws, the remaining ones stay
    // queued and follow the next error's box.
    while (!g_pending.isEmpty()) {
        CurrentBox().showError(g_pending.takeFirst());
    }
}

void ReportError(const std::exception& error) {
    ReportError(ErrorMessage(error));
}

QString ErrorMessage(const std::exception& error) {
    if (dynamic_cast<const Error*>(&error) != nullptr) {
        return QString::fromLocal8Bit(error.what());
    }
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return QStringLiteral("Out of memory");
    }
    return QStringLiteral("Unexpected error: ") + QString::fromLocal8Bit(error.what());
}

void ReportCurrentException() noexcept {
    const char* what = "Unexpected error";
    try {
        try {
            throw;
        } catch (const std::exception& error) {
            // Kept before reporting, for the outer catch. The pointer stays valid there because
            // the caller's catch block still holds the exception.
            what = error.what();
            ReportError(error);
        } catch (...) {
            ReportError(QString::fromLatin1(what));
        }
    } catch (...) {
        WriteToStandardError(what);
    }
}

} // namespace zuvalo::gui
