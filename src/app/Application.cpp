/*
 * Runs each event delivery inside the error guard; after an error the event counts as not handled.
 */
#include "app/Application.h"

#include "gui/base/ErrorBox.h"

namespace zuvalo::app {

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    gui::Guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace zuvalo::app
