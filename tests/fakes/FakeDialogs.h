#pragma once

#include "gui/base/Dialogs.h"

#include <QStringList>

#include <deque>
#include <optional>

namespace zuvalo::fakes {

// Answers file dialogs from a queue (nothing queued: cancel) and records every call.
class FakeDialogs final : public gui::Dialogs {
public:
    std::deque<std::optional<QString>> answers;
    QStringList filters;
    QStringList messages;
    QList<QWidget*> messageParents; // the window each message was shown over

    std::optional<QString> openFile(QWidget*, const QString& filter) override {
        return answer(filter);
    }
    std::optional<QString> saveFile(QWidget*, const QString& filter) override {
        return answer(filter);
    }
    // The folder each openFileIn / saveFileIn call started in.
    QStringList folders;
    std::optional<QString> openFileIn(QWidget*, const QString& filter,
                                      const QString& folder) override {
        folders << folder;
        return answer(filter);
    }
    std::optional<QString> saveFileIn(QWidget*, const QString& filter,
                                      const QString& folder) override {
        folders << folder;
        return answer(filter);
    }
    void message(QWidget* parent, const QString& text) override {
        messages << text;
        messageParents << parent;
    }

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

} // namespace zuvalo::fakes
