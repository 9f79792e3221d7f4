#include "gui/base/ErrorBox.h"

#include "gui/base/ApplicationBox.h"

#include <QStringList>

namespace zuvalo::gui {
namespace {

class ModalErrorBox final : public ErrorBox {
public:
    void showError(const QString& message) override {
        MakeApplicationBox(QMessageBox::Critical, message, nullptr)->exec();
    }
};

ErrorBox* g_installed = nullptr;
bool g_showing = false;
QStringList g_pending;

ErrorBox& currentBox() {
    static ModalErrorBox modal;
    return g_installed != nullptr ? *g_installed : modal;
}

} // namespace

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void InstallErrorBox(ErrorBox* box) {
    g_installed = box;
}

void ReportError(const QString& message) {
    const QString text = ErrorBoxText(message);
    if (g_showing) {
        if (!g_pending.contains(text)) {
            g_pending.append(text);
        }
        return;
    }
    g_showing = true;
    currentBox().showError(text);
    while (!g_pending.isEmpty()) {
        currentBox().showError(g_pending.takeFirst());
    }
    g_showing = false;
}

void ReportError(const std::exception& error) {
    ReportError(QString::fromLocal8Bit(error.what()));
}

} // namespace zuvalo::gui
