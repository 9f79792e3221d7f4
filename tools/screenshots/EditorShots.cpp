/*
 * Writes a made-up take to a temporary chart file, opens it with its music in a new editor window,
 * then polls until the picture can be saved. The function returns before that happens: the rest
 * runs in a timer's callback, which owns copies of what it needs. The chart, and in the grid scene
 * its tempo file, must be on disk before the window opens them, and both are removed before `done`
 * is called, since `done` may start another shot under the same file names.
 */
#include "EditorShots.h"

#include "gui/base/Dialogs.h"
#include "gui/editor/ChartEditorWindow.h"
#include "gui/editor/TimelineView.h"
#include "media/CreateMediaPlayer.h"
#include "media/Waveform.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"
#include "tempo/TempoFile.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace zuvalo::screenshots {

void ShootEditor(const QString& music, const QString& file,
                 const std::function<bool(QWidget&, const QString&)>& save,
                 std::function<void(bool)> done, EditorScene scene) {
    // A take as an author plays it: on the beats, a little early or late, one line mistyped.
    StepList take;
    for (int beat = 2; beat < 40; ++beat) {
        // Stays within -11..11 ms and is the same on every run: beat 2 gives 74 % 23 - 11 = -6, so
        // its line falls at 994 ms.
        const int offset = (beat * 37) % 23 - 11;
        take.push_back(
            FormatStepLine(kLanes.at(static_cast<std::size_t>(beat * 5 % 6)), beat * 500 + offset));
        if (beat % 4 == 0) {
            take.push_back(FormatStepLine(kLanes.at(static_cast<std::size_t>(beat % 6)),
                                          beat * 500 + 250 + offset));
        }
        if (beat == 9) {
            take.emplace_back("K 4700");
        }
    }
    const QString chart = QDir::temp().filePath(QStringLiteral("take-0412.zvl"));
    SaveStepFile(take, QFile::encodeName(chart).toStdString());

    // The track's beat, 120 BPM from its start, as the tempo file beside the chart.
    const std::string tempoFile = tempo::TempoFileNameFor(QFile::encodeName(chart).toStdString());
    if (scene == EditorScene::Grid) {
        tempo::SaveTempoFile(tempo::TempoMap({{0.0, 120.0, 4}}), tempoFile);
    }

    // Static because the window is still open after this function has returned.
    static gui::QtDialogs dialogs;
    auto* window = new gui::ChartEditorWindow(CreateMediaPlayer(), dialogs);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWaveformSource([](const std::string& path, const std::atomic<bool>& cancel) {
        return ComputeWaveform(path, 1, cancel);
    });
    window->resize(820, 620);
    window->move(40, 40);
    window->show();
    window->openFiles(chart, music);
    if (scene == EditorScene::Grid) {
        window->timeline().setMsPerPixel(4, 0);
        window->timeline().setTopMs(2900);
        window->view().onCursorRequested(2930);
    } else {
        window->timeline().setMsPerPixel(5, 0);
        window->timeline().setTopMs(2600);
        window->chartEditor().selectRange(4000, 6000, 1, 4, false);
        // As a band drawn with the mouse and a click on the ruler would.
        window->view().onEdited();
        window->view().onCursorRequested(4750);
    }

    auto waited = std::make_shared<int>(0);
    auto* poll = new QTimer(window);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, window, [=] {
        // The count goes up only while the waveform is missing; the 50th tick of 100 ms goes ahead
        // without it.
        if (!window->view().hasWaveform() && ++*waited < 50) {
            return;
        }
        // Stopped first: `save` may process events, and another tick would then run this again.
        poll->stop();
        const bool saved = save(*window, file);
        QFile::remove(chart);
        std::remove(tempoFile.c_str());
        window->close();
        done(saved);
    });
    poll->start();
}

} // namespace zuvalo::screenshots
