// The program: the application title, the two windows, and the event loop until the recorder
// is closed.
#include "Application.h"

#include "display/FrameClock.h"
#include "gui/app/Project1.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/Look.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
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

    // One frame clock for both windows' frame timers, the recorder's first (creation order).
    display::FrameClock frameClock;
    frameClock.setErrorHandler([](const std::exception& error) { ReportError(error); });
    frameClock.add(project.Form1().DXTimer1);
    frameClock.add(project.playbackfrm().DXTimer1);
    frameClock.followApplication();

    project.show();
    return QApplication::exec();
}
