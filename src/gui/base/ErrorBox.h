#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace zuvalo::gui {

// Shows one failure to the user. The application installs the modal box; tests install a fake.
class ErrorBox {
public:
    virtual ~ErrorBox() = default;
    virtual void showError(const QString& message) = 0;
};

// The text the error box shows: the message, with a full stop appended when its last character
// sorts after the full stop.
QString ErrorBoxText(const QString& message);

// Makes `box` the application's error box (nullptr: the built-in modal box) and returns the box
// it replaces, so that a caller can put it back. Not owned.
ErrorBox* InstallErrorBox(ErrorBox* box);

// The application's default handler for an error that ended a handler: shows it in the error
// box and returns, so the event loop and timers go on. Errors raised while a box is open are
// shown one after another once it closes (the same message is not queued twice), so a failing
// timer cannot pile up boxes. A box that fails to show ends only itself: the next error is shown
// again. UI thread only.
void ReportError(const std::exception& error);
void ReportError(const QString& message);

// What the error box says about an exception: an Error's own message; "Out of memory" for a
// failed allocation; for anything else a sentence naming it as unexpected.
QString ErrorMessage(const std::exception& error);

// Reports the exception being handled (call it only inside a catch block). Never throws: should
// the box itself fail, the message goes to the standard error stream instead.
void ReportCurrentException() noexcept;

// Runs `handler`; any exception it raises ends it there and goes to the error box.
template <typename Handler> void Guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        ReportCurrentException();
    }
}

// Wraps a handler that takes no arguments for use as a slot: every call runs it through Guarded.
// (A slot may take fewer arguments than its signal; the signal's arguments are not passed.)
template <typename Handler> auto GuardedSlot(Handler handler) {
    return [handler = std::move(handler)]() {
        Guarded(handler);
    };
}

} // namespace zuvalo::gui
