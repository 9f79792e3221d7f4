/*
 * Walks the list of platforms the toolkit would try and stops at the first that looks usable,
 * returning an empty string. The failed ones add their reasons, which are joined into the message.
 * The X connection test is passed in, so the walk can run with another test in its place.
 */
#include "app/DisplayCheck.h"

#include "app/CommandLine.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <xcb/xcb.h>

namespace zuvalo::app {

bool CanConnectToX(const QString& display) {
    const QByteArray name = display.toLocal8Bit();
    // xcb_connect returns a connection object even on failure, never null, so the error has to be
    // asked for and the object released in both cases.
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
}

QString MissingDisplay(const ToolkitOptions& options, const QProcessEnvironment& environment,
                       const XConnectionTest& canConnect) {
    QString platforms = options.platform;
    if (platforms.isEmpty()) {
        platforms = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    }
    // In a Wayland session X11 still serves as the second choice.
    if (platforms.isEmpty()) {
        platforms =
            environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland")
                ? QStringLiteral("wayland;xcb")
                : QStringLiteral("xcb");
    }

    QStringList reasons;
    for (const QString& entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString platform = entry.section(QLatin1Char(':'), 0, 0); // options follow ':'
        if (platform == QLatin1String("xcb")) {
            const QString display = !options.display.isEmpty()
                                        ? options.display
                                        : environment.value(QStringLiteral("DISPLAY"));
            if (display.isEmpty()) {
                reasons << QStringLiteral("DISPLAY is not set");
            } else if (canConnect(display)) {
                return {};
            } else {
                reasons << QStringLiteral("cannot connect to X display \"%1\"").arg(display);
            }
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            QString socket =
                environment.value(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
            // A relative name lies in the runtime folder: wayland-0 under /run/user/1000 gives
            // /run/user/1000/wayland-0. An absolute one is used as it is, and without
            // XDG_RUNTIME_DIR a relative one counts as missing.
            if (QDir::isRelativePath(socket)) {
                const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
                socket = runtime.isEmpty() ? QString() : QDir(runtime).filePath(socket);
            }
            if (!socket.isEmpty() && QFileInfo::exists(socket)) {
                return {};
            }
            reasons << QStringLiteral("no Wayland display");
        } else {
            return {}; // asked for by name: offscreen, vnc, eglfs, ...
        }
    }
    return QStringLiteral("no display to show the windows on (%1); run it in a desktop session")
        .arg(reasons.join(QStringLiteral("; ")));
}

} // namespace zuvalo::app
