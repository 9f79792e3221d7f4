/*
 * Builds the editor's status text from the state it is handed, changing nothing. The parts that
 * depend on the player or the music are worked out first, then put into one two-line template. The
 * offset is appended to the second line, and the tempo's text and the notice follow on lines of
 * their own when there are any.
 */
#include "gui/editor/EditorStatus.h"

#include "editor/ChartEditor.h"
#include "editor/Playback.h"
#include "editor/Timeline.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/editor/EditorTempo.h"
#include "gui/editor/KeyName.h"

#include <QFile>
#include <QFileInfo>

namespace zuvalo::gui {

QString EditorStatusText(const EditorStatus& status) {
    const editor::Playback& playback = status.playback;
    QString ticks = playback.ticksOn() ? QStringLiteral("on") : QStringLiteral("off");
    // The on or off choice is still shown when the player has no ticks, with the remark after it.
    if (!playback.hasTicks()) {
        ticks += QStringLiteral(" (not with this player)");
    }
    QString music = QStringLiteral("none (%1)").arg(KeyName(editor::KeyOf("file.openMusic")));
    if (!status.musicFile.empty()) {
        music = QFileInfo(QFile::decodeName(status.musicFile.c_str())).fileName();
        // A music file can be set without being open on the player; its name is then shown with
        // this remark.
        if (!playback.player().isOpen()) {
            music += QStringLiteral(" (cannot be played)");
        }
    }
    QString rate =
        QString::fromStdString(playback.rate().label()) +
        QStringLiteral(" (%1 %2 %3)")
            .arg(KeyName(editor::KeyOf("play.slower")), KeyName(editor::KeyOf("play.faster")),
                 KeyName(editor::KeyOf("play.keepPitch")));
    // Replaces the whole text, key names included, since those keys have no rate to change.
    if (!playback.hasRates()) {
        rate = QStringLiteral("Rate 1x (not with this player)");
    }
    // Each arg fills the lowest number left, so the values follow the numbers and not the places
    // in the text: the ticks key is %10 and comes second to last, though it stands right after %4.
    // A new value needs the next number and its arg at the matching place.
    QString text =
        QStringLiteral("%1  Cursor %2 ms  |  %3 ms/px  |  Ticks %4 (%10)  |  %5 of %6 selected  "
                       "|  Music: %7\n%8  |  Punch-in: %9 (%11)")
            .arg(playback.playing() ? QStringLiteral("Playing") : QStringLiteral("Stopped"))
            .arg(playback.cursorMs())
            .arg(status.timeline.msPerPixel())
            .arg(ticks)
            .arg(status.editor.selectedCount())
            .arg(status.editor.notes().size())
            .arg(music)
            .arg(rate)
            .arg(QString::fromStdString(playback.punch().label()))
            .arg(KeyName(editor::KeyOf("view.ticks")))
            .arg(KeyName(editor::KeyOf("play.punchIn")));
    // The offset is tested for being there, not for its value, so an offset of 0 is shown as one
    // and only a missing one reads "none yet". The key named differs too: applying it in the first
    // case, calibrating in the second.
    if (status.keepsOffset) {
        text += status.offsetMs ? QStringLiteral("  |  Your offset %1 (%2)")
                                      .arg(OffsetText(*status.offsetMs),
                                           KeyName(editor::KeyOf("edit.applyOffset")))
                                : QStringLiteral("  |  Your offset: none yet (%1)")
                                      .arg(KeyName(editor::KeyOf("play.calibrate")));
    }
    if (status.tempo != nullptr) {
        text += QLatin1Char('\n') + status.tempo->statusText();
    }
    // The notice comes last, so it stays the bottom line with or without a tempo line.
    if (!status.notice.isEmpty()) {
        text += QLatin1Char('\n') + status.notice;
    }
    return text;
}

} // namespace zuvalo::gui
