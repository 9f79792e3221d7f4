// Start-up: the application title, the recorder (the main window), the hidden previewer, and
// the event loop until the recorder is closed.
#include "Application.h"

#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/base/Look.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
#include "media/CreateMediaPlayer.h"

#include <QScreen>

int main(int argc, char** argv) {
    using namespace zuvalo;
    using namespace zuvalo::gui;

    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zuvalo-stepgen"));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));
    QApplication::setFont(WindowFont());

    QtDialogs dialogs;
    TForm1 Form1(CreateMediaPlayer(), dialogs);
    Tplaybackfrm playbackfrm(CreateMediaPlayer(), dialogs);
    Form1.setShowPreviewer([&playbackfrm] { playbackfrm.showAndRaise(); });

    // Closing the recorder ends the program; closing the previewer only hides it.
    Form1.setAttribute(Qt::WA_QuitOnClose, true);
    playbackfrm.setAttribute(Qt::WA_QuitOnClose, false);

    const QRect screen = Form1.screen()->availableGeometry();
    Form1.move(screen.center() - Form1.rect().center());
    playbackfrm.move(screen.center() - playbackfrm.rect().center());
    Form1.show();
    return QApplication::exec();
}
