// Shows the two windows on the current display (Xvfb in `make screenshots`) and saves a picture
// of each into the folder given as the first argument. Given a music file as the second, it
// also records a little of it and saves pictures of the recorder at work. On a screen of double
// pixel density (QT_SCALE_FACTOR=2) it saves only previewer-2x.png, the previewer playing, and
// with music recorder-2x.png, the recorder at work. Given a rhythmic track as the third, it
// saves the chart editor on a take of it: editor.png and the take on its beat grid,
// editor-grid.png, or editor-2x.png alone at double density; then the test play mid-play and its
// results, test-play.png and test-play-results.png.
#include "app/Project1.h"
#include "gui/base/Dialogs.h"
#include "gui/base/ErrorBox.h"
#include "gui/controls/TFlatEdit.h"
#include "gui/previewer/Tplaybackfrm.h"
#include "gui/recorder/TForm1.h"
#include "media/CreateMediaPlayer.h"

#include "EditorShots.h"
#include "PreviewerPlaying.h"
#include "RecorderShots.h"
#include "TestPlayShots.h"

#include <QApplication>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv) {
    using namespace zuvalo;
    using namespace zuvalo::gui;
    using app::Project1;
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(folder);

    QtDialogs dialogs;
    Project1 project(dialogs, [] { return CreateMediaPlayer(); });
    TForm1& recorder = project.Form1();
    Tplaybackfrm& previewer = project.playbackfrm();
    recorder.move(20, 20);
    previewer.move(600, 20);
    recorder.show();
    previewer.show();
    // As a click on it would: the application becomes active, so the windows' frames run.
    previewer.activateWindow();
    recorder.Edit1->setText(QStringLiteral("/home/author/music/song.ogg"));
    recorder.Edit2->setText(QStringLiteral("/home/author/charts/song.zvl"));

    const bool doubleDensity = app.devicePixelRatio() > 1.0;
    const auto file = [&](const char* name) {
        return folder + QLatin1Char('/') + QLatin1String(name);
    };
    int status = 0;
    QTimer::singleShot(500, [&] {
        const auto save = screenshots::SaveWindowPicture;
        if (doubleDensity) {
            status = SavePreviewerPlaying(previewer, file("previewer-2x.png"), save) ? 0 : 1;
        } else if (!save(recorder, file("recorder.png")) ||
                   !save(previewer, file("previewer.png")) ||
                   !SavePreviewerPlaying(previewer, file("previewer-playing.png"), save)) {
            status = 1;
        }
        if (argc < 3) {
            QApplication::quit();
            return;
        }
        // With a music file: the recorder while it records.
        const screenshots::RecordingShots shots =
            doubleDensity ? screenshots::RecordingShots{{}, file("recorder-2x.png")}
                          : screenshots::RecordingShots{file("recorder-countdown.png"),
                                                        file("recorder-recording.png")};
        screenshots::ShootRecording(recorder, QString::fromLocal8Bit(argv[2]), shots, [&](bool ok) {
            status = ok ? status : 1;
            if (argc < 4) {
                QApplication::quit();
                return;
            }
            const QString track = QString::fromLocal8Bit(argv[3]);
            screenshots::ShootEditor(
                track, file(doubleDensity ? "editor-2x.png" : "editor.png"),
                screenshots::SaveWindowPicture, [&, track](bool saved) {
                    status = saved ? status : 1;
                    if (doubleDensity) {
                        QApplication::quit();
                        return;
                    }
                    screenshots::ShootEditor(
                        track, file("editor-grid.png"), screenshots::SaveWindowPicture,
                        [&](bool gridSaved) {
                            status = gridSaved ? status : 1;
                            if (!screenshots::ShootTestPlay(file("test-play.png"),
                                                            file("test-play-results.png"),
                                                            screenshots::SaveWindowPicture)) {
                                status = 1;
                            }
                            QApplication::quit();
                        },
                        screenshots::EditorScene::Grid);
                });
        });
    });
    QApplication::exec();
    return status;
}
