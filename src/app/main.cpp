// The program: the application title, the two windows, and the event loop until the recorder
// is closed.
#include "Application.h"

#include "gui/app/Project1.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/Look.h"
#include "media/CreateMediaPlayer.h"

int main(int argc, char** argv) {
    using namespace zuvalo;
    using namespace zuvalo::gui;

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvalo-stepgen"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    QApplication::setFont(WindowFont());

    QtDialogs dialogs;
    Project1 project(dialogs, [] { return CreateMediaPlayer(); });

    project.show();
    return QApplication::exec();
}
