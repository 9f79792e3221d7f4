/*
 * Sets the application-wide names, icon and font by static calls, made ahead of the windows so
 * that these start with them.
 */
#include "app/StartUp.h"

#include "AssetPaths.h"
#include "base/ProgramInfo.h"
#include "gui/base/Look.h"

#include <QApplication>
#include <QIcon>

namespace zuvalo::app {

void ConfigureApplication() {
    QApplication::setApplicationName(QString::fromLatin1(kProgramName));
    QApplication::setApplicationVersion(QString::fromLatin1(kProgramVersion));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
    // One icon gathers a picture for each listed size, and the toolkit picks a fitting one.
    QIcon icon;
    for (const int size : assets::kIconSizes) {
        icon.addFile(assets::IconPath(size), QSize(size, size));
    }
    QApplication::setWindowIcon(icon);
    QApplication::setFont(gui::WindowFont());
}

} // namespace zuvalo::app
