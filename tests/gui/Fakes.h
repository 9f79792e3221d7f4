#pragma once

#include "fakes/ScriptablePlayer.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"

#include <QStringList>

#include <deque>
#include <optional>

namespace zuvalo::gui::testing {

// Answers file dialogs from a queue (nothing queued: cancel) and records every call.
class FakeDialogs final : public Dialogs {
public:
    std::deque<std::optional<QString>> answers;
    QStringList filters;
    QStringList messages;

    std::optional<QString> openFile(QWidget*, const QString& filter) override {
        return answer(filter);
    }
    std::optional<QString> saveFile(QWidget*, const QString& filter) override {
        return answer(filter);
    }
    void message(QWidget*, const QString& text) override { messages << text; }

private:
    std::optional<QString> answer(const QString& filter) {
        filters << filter;
        if (answers.empty()) {
            return std::nullopt;
        }
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
};

// Records what the error box would show; installed for the life of the object.
class FakeErrorBox final : public ErrorBox {
public:
    FakeErrorBox() { InstallErrorBox(this); }
    ~FakeErrorBox() override { InstallErrorBox(nullptr); }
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
};

// The scriptable player, also under the name the window tests use.
using zuvalo::testing::ScriptablePlayer;
using FakePlayer = ScriptablePlayer;

} // namespace zuvalo::gui::testing
