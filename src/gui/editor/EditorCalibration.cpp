/*
 * Runs the calibration window over the editor and words what taking the offset off did. The window
 * is made when show() finds none open, and its result goes through a callback into the settings
 * store, where keptOffsetMs() reads it.
 */
#include "gui/editor/EditorCalibration.h"

#include "editor/Playback.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/editor/KeyName.h"
#include "settings/SettingsStore.h"

#include <cstdlib>

namespace zuvalo::gui {

EditorCalibration::EditorCalibration(editor::Playback& playback, QWidget& parent)
    : m_playback(playback)
    , m_parent(parent) {}

CalibrationWindow* EditorCalibration::window() const {
    return m_window.data();
}

std::optional<double> EditorCalibration::keptOffsetMs() const {
    return m_store != nullptr ? m_store->offsetMs() : std::nullopt;
}

void EditorCalibration::show(std::function<void()> kept) {
    if (!canCalibrate()) {
        return;
    }
    if (m_window == nullptr) {
        m_playback.stop(); // the clicks alone on the output
        m_window = new CalibrationWindow(
            m_makePlayer(),
            [this, kept = std::move(kept)](double offsetMs) {
                // False tells the window that the offset was not kept; kept() runs only after the
                // store has taken it.
                if (m_store == nullptr || !m_store->setOffsetMs(offsetMs)) {
                    return false;
                }
                kept();
                return true;
            },
            keptOffsetMs(), &m_parent);
        // Closing deletes the window, which sets the QPointer to null, so the next show() makes a
        // new one from the offset kept by then.
        m_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

QString AppliedOffsetNotice(double offsetMs, bool moved) {
    // Positive means late: 23 ms late moves the notes 23 ms earlier, and -5 moves them 5 ms later.
    const int lateMs = settings::WholeMs(offsetMs);
    if (moved) {
        return QStringLiteral("Moved %1 ms %2: your offset %3 taken off (%4 undoes it)")
            .arg(std::abs(lateMs))
            .arg(lateMs > 0 ? QStringLiteral("earlier") : QStringLiteral("later"))
            .arg(OffsetText(offsetMs))
            .arg(KeyName(editor::KeyOf("edit.undo")));
    }
    return lateMs == 0  ? QStringLiteral("Nothing moved: your offset is 0 ms")
           : lateMs > 0 ? QStringLiteral("Nothing moved: the selection is at 0 ms already")
                        : QStringLiteral("Nothing moved: the selection is as late as a step "
                                         "file holds");
}

} // namespace zuvalo::gui
