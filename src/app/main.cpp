// The program: the application title, the two windows, and the event loop until the recorder
// is closed.
#include "Application.h"

#include "gui/app/Project1.h"
#include "gui/base/Dialogs.h"
#include "gui/base/Look.h"
#include "media/CreateMediaPlayer.h"

int main(int argc, char** argv) {
    using namespace zuvalo;
    using namespace zuvalo::gui;

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvalo-stepgen"));
    // No application display name: on X11 Qt appends it to every window's caption. The
    // application title is the caption of the message and error boxes, which set it themselves.
    QApplication::setFont(WindowFont());

    QtDialogs dialogs;
    Project1 project(dialogs, [] { return CreateMediaPlayer(); });

    project.show();
    return QApplication::exec();
}
