/*
 * Opens a music file on the player, then has its waveform and onsets made in the background. The
 * caller runs open first and readMusic after it returned true, since readMusic works on the name
 * open stored. The waveform comes back through a callback that puts it on the view, while the
 * onsets are handed on to EditorOnsets.
 */
#include "gui/editor/EditorMusic.h"

#include "editor/Playback.h"
#include "gui/base/ErrorBox.h"
#include "gui/editor/ChartFile.h"
#include "gui/editor/EditorOnsets.h"
#include "gui/editor/KeyName.h"
#include "gui/editor/TimelineView.h"

#include <QFileInfo>

namespace zuvalo::gui {

EditorMusic::EditorMusic(editor::Playback& playback, TimelineView& view, EditorOnsets& onsets,
                         QObject& receiver)
    : m_playback(playback)
    , m_view(view)
    , m_onsets(onsets)
    , m_waves(receiver) {}

bool EditorMusic::open(const QString& fileName) {
    try {
        m_playback.open(LocalName(fileName));
    } catch (const std::exception& error) {
        // With no sound output the file is still there to be read: its waveform and its tempo
        // come from the file itself.
        if (!QFileInfo(fileName).isFile()) {
            ReportError(error);
            return false;
        }
        QString message = ErrorMessage(error);
        // The text added below starts with its own full stop, so one at the end of the error goes:
        // "No device." becomes "No device. Its waveform and ...".
        if (message.endsWith(QLatin1Char('.'))) {
            message.chop(1);
        }
        ReportError(message +
                    QStringLiteral(". Its waveform and Find Tempo (%1) work from the file; "
                                   "it cannot be played")
                        .arg(KeyName(editor::KeyOf("edit.findTempo"))));
    }
    // Reached after a player error too, as long as the file exists. A failed open returns earlier
    // and leaves the former name in place.
    m_file = LocalName(fileName);
    return true;
}

void EditorMusic::readMusic() {
    // The former file's waveform goes at once, not when the new one arrives.
    m_view.setWaveform(nullptr);
    m_waves.start(m_file, [this](std::shared_ptr<const Waveform> wave) {
        m_view.setWaveform(std::move(wave));
    });
    m_onsets.musicOpened(m_file);
}

void EditorMusic::stop() {
    m_waves.stop();
    m_onsets.musicClosed();
}

void EditorMusic::close() {
    stop();
    m_file.clear();
    m_view.setWaveform(nullptr);
    m_playback.close();
}

} // namespace zuvalo::gui
