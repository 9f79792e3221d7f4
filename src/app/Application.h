#pragma once

#include <QApplication>

namespace zuvalo::app {

// The application object: an error that escapes any event handler is shown in the error box
// instead of ending the program, and the event loop goes on.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace zuvalo::app
