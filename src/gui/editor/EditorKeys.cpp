#include "gui/editor/EditorKeys.h"

#include "base/EventStamp.h"
#include "editor/ChartEditor.h"
#include "editor/KeyRoute.h"
#include "editor/Playback.h"
#include "gui/base/KeyCodes.h"
#include "gui/editor/EditorCommands.h"
#include "stepdata/Lanes.h"

#include <QKeyEvent>

namespace zuvalo::gui {
namespace {

// A key as the routing sees it: a lane key counts only without Shift, Ctrl and Alt.
editor::KeyPress PressOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    return {modifiers == Qt::NoModifier && LaneForKey(VirtualKeyCode(event)) != nullptr,
            event.key() == Qt::Key_Escape || event.key() == Qt::Key_Space, event.isAutoRepeat()};
}

} // namespace

EditorKeys::EditorKeys(editor::ChartEditor& editor, editor::Playback& playback,
                       EditorCommands& commands, std::function<void()> changed)
    : m_editor(editor)
    , m_playback(playback)
    , m_commands(commands)
    , m_changed(std::move(changed)) {}

// The one reading of the player for lane keys.
std::int32_t EditorKeys::instantPosition(const QKeyEvent& event) const {
    return m_playback.player().positionAt(EventInstantNow(event.timestamp()));
}

bool EditorKeys::press(const QKeyEvent& event) {
    // Only a lane key asks the player for its instant: no other key has a song time, and the
    // key stamp counters then count presses alone.
    switch (editor::RouteKey(PressOf(event), m_playback.punch().active(), m_playback.playing())) {
    case editor::KeyRoute::PunchPress:
        m_playback.punch().laneKeyDown(VirtualKeyCode(event), instantPosition(event));
        return true;
    case editor::KeyRoute::StopPunch:
        m_playback.stop();
        return true;
    case editor::KeyRoute::Ignore:
        return true;
    case editor::KeyRoute::AddNote:
        if (m_editor.laneKeyDown(VirtualKeyCode(event), instantPosition(event))) {
            m_changed();
        }
        return true;
    case editor::KeyRoute::Command:
        break;
    }
    return m_commands.runKey(event);
}

bool EditorKeys::takes(const QKeyEvent& event) const {
    return editor::RouteKey(PressOf(event), m_playback.punch().active(), m_playback.playing()) !=
               editor::KeyRoute::Command ||
           m_commands.commandFor(event) != nullptr;
}

} // namespace zuvalo::gui
