#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace zuvalo::app {

struct ToolkitOptions;

// Whether an X display can be opened: the display's name, as DISPLAY gives it.
using XConnectionTest = std::function<bool(const QString& display)>;

// Tries a connection to the X display and closes it again.
bool CanConnectToX(const QString& display);

// Checks, before the application object is made, that the toolkit will find somewhere to show
// the windows, so that a program started outside a desktop session ends with a clear message
// instead of the toolkit's abort. The platform is the one the toolkit would choose: -platform,
// else QT_QPA_PLATFORM (a ';'-separated list, each tried in turn), else Wayland in a Wayland
// session and X11. X11 is usable when its display answers, Wayland when its socket exists; any
// other platform (offscreen, vnc, ...) is asked for explicitly and taken as usable. Returns an
// empty string when one is usable, else the reason, in one line without the program's name.
QString MissingDisplay(const ToolkitOptions& options, const QProcessEnvironment& environment,
                       const XConnectionTest& canConnect = CanConnectToX);

} // namespace zuvalo::app
