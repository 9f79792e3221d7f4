#pragma once

#include "gui/base/ErrorBox.h"

#include <QStringList>

#include <functional>

namespace zuvalo::fakes {

// Records what the error box would show; installed for the life of the object,
// after which the box it replaced is back.
class FakeErrorBox final : public gui::ErrorBox {
public:
    FakeErrorBox()
        : m_previous(gui::InstallErrorBox(this)) {}
    ~FakeErrorBox() override { gui::InstallErrorBox(m_previous); }
    FakeErrorBox(const FakeErrorBox&) = delete;
    FakeErrorBox& operator=(const FakeErrorBox&) = delete;

    void showError(const QString& message) override {
        shown << message;
        if (onShow) {
            onShow();
        }
    }

    QStringList shown;
    std::function<void()> onShow;

private:
    gui::ErrorBox* m_previous;
};

} // namespace zuvalo::fakes
