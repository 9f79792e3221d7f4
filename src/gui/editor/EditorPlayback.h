#pragma once

#include "editor/Playback.h"
#include "media/MediaPlayer.h"
#include "timers/MessageTimer.h"
#include "timers/QtTimerDriver.h"

#include <memory>

namespace zuvalo::gui {

class TimelineView;

// The chart editor's playback in its window: the music player it owns, the core's frame timer
// driven by a toolkit timer (an error in a frame goes to the error box) and the play cursor
// drawn on the timeline view. The rules are editor::Playback's. UI thread.
class EditorPlayback final : private editor::CursorView {
public:
    EditorPlayback(std::unique_ptr<MediaPlayer> player, editor::ChartEditor& editor,
                   editor::Timeline& timeline, TimelineView& view);
    ~EditorPlayback();
    EditorPlayback(const EditorPlayback&) = delete;
    EditorPlayback& operator=(const EditorPlayback&) = delete;

    editor::Playback& core() { return m_core; }
    const editor::Playback& core() const { return m_core; }

private:
    void showCursor(std::int32_t ms) override;

    std::unique_ptr<MediaPlayer> m_player;
    TimelineView& m_view;
    MessageTimer m_frameTimer{editor::Playback::kFrameMs};
    QtTimerDriver m_driver{m_frameTimer};
    editor::Playback m_core;
};

} // namespace zuvalo::gui
