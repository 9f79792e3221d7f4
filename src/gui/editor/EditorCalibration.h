#pragma once

#include "media/MediaPlayer.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zuvalo::settings {
class SettingsStore;
}

namespace zuvalo::editor {
class Playback;
}

namespace zuvalo::gui {

class CalibrationWindow;

// Ctrl+K and Ctrl+L of the chart editor: the calibration window over the editor and the offset
// it keeps in the settings. UI thread.
class EditorCalibration {
public:
    using PlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

    // `parent`: the editor window, the calibration window's parent; it outlives this.
    EditorCalibration(editor::Playback& playback, QWidget& parent);

    // Where the calibration window gets its player, made each time it opens.
    void setPlayerFactory(PlayerFactory makePlayer) { m_makePlayer = std::move(makePlayer); }
    // The store the offset is kept in (it outlives this; null: none yet).
    void setStore(settings::SettingsStore* store) { m_store = store; }
    bool canCalibrate() const { return m_store != nullptr && m_makePlayer; }
    // The calibration window while it is open (else nullptr).
    CalibrationWindow* window() const;
    // The offset kept in the store, ms late (none without a store or before a calibration).
    std::optional<double> keptOffsetMs() const;

    // Stops playing and shows the calibration window (made anew once closed); `kept` is called
    // after each new offset is kept.
    void show(std::function<void()> kept);

private:
    editor::Playback& m_playback;
    QWidget& m_parent;
    settings::SettingsStore* m_store = nullptr;
    PlayerFactory m_makePlayer;
    QPointer<CalibrationWindow> m_window;
};

// The status line's notice after Ctrl+L took `offsetMs` (ms late) off the selection: how far it
// moved, or why nothing moved.
QString AppliedOffsetNotice(double offsetMs, bool moved);

} // namespace zuvalo::gui
