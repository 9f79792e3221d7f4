/*
 * Binds the playback core to its player, its frame timer and the timeline view, where each cursor
 * position is set and then repainted.
 */
#include "gui/editor/EditorPlayback.h"

#include "gui/base/ErrorBox.h"
#include "gui/editor/TimelineView.h"

namespace zuvalo::gui {

EditorPlayback::EditorPlayback(std::unique_ptr<MediaPlayer> player, editor::ChartEditor& editor,
                               editor::Timeline& timeline, TimelineView& view)
    : m_player(std::move(player))
    , m_view(view)
    , m_core(*m_player, editor, timeline, *this, m_frameTimer) {
    // The core was built with this timer before the body runs, so its handler is what gets
    // wrapped.
    m_frameTimer.OnTimer = GuardedSlot(m_frameTimer.OnTimer);
}

EditorPlayback::~EditorPlayback() = default;

void EditorPlayback::showCursor(std::int32_t ms) {
    m_view.setCursorMs(ms);
    m_view.update();
}

} // namespace zuvalo::gui
