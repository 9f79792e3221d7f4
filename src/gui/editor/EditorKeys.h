#pragma once

#include <cstdint>
#include <functional>

class QKeyEvent;

namespace zuvalo::editor {
class Playback;
class ChartEditor;
} // namespace zuvalo::editor

namespace zuvalo::gui {

class EditorCommands;

// The chart editor's keys as editor::RouteKey routes them: a lane key adds a note at its own
// instant (or is a punch-in press while punching in), Escape and Space stop a punch-in, and any
// other key is the command table's. UI thread.
class EditorKeys {
public:
    // `changed`: called after a lane key added a note.
    EditorKeys(editor::ChartEditor& editor, editor::Playback& playback, EditorCommands& commands,
               std::function<void()> changed);

    // Handles a key press; returns whether the key was the editor's.
    bool press(const QKeyEvent& event);
    // Whether press would take the key: then no shortcut of the menus may have it first, so
    // that every key reaches the timeline with its instant and its auto-repeat.
    bool takes(const QKeyEvent& event) const;

private:
    // The player's position for a lane key, at the key's own instant where the player can say.
    std::int32_t instantPosition(const QKeyEvent& event) const;

    editor::ChartEditor& m_editor;
    editor::Playback& m_playback;
    EditorCommands& m_commands;
    std::function<void()> m_changed;
};

} // namespace zuvalo::gui
