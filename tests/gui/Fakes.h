#pragma once

#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "media/MediaPlayer.h"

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

// A player that plays nothing and counts what was asked of it.
class FakePlayer final : public MediaPlayer {
public:
    struct Calls {
        int open = 0;
        int play = 0;
        int stop = 0;
        int close = 0;
    };
    explicit FakePlayer(Calls& calls)
        : m_calls(calls) {}

    void setFileName(const std::string& fileName) override { m_fileName = fileName; }
    std::string fileName() const override { return m_fileName; }
    void open() override {
        ++m_calls.open;
        m_open = true;
    }
    void play() override { ++m_calls.play; }
    void stop() override { ++m_calls.stop; }
    void close() noexcept override {
        ++m_calls.close;
        m_open = false;
    }
    bool isOpen() const noexcept override { return m_open; }
    std::int32_t position() const noexcept override { return 0; }
    std::int32_t length() const override { return 0; }

private:
    Calls& m_calls;
    std::string m_fileName;
    bool m_open = false;
};

} // namespace zuvalo::gui::testing
