#pragma once

#include <QString>

#include <optional>
#include <string>

namespace zuvalo::editor {
class Playback;
class ChartEditor;
class Timeline;
} // namespace zuvalo::editor

namespace zuvalo::gui {

class EditorTempo;

// What the chart editor's status line is made from: its playing state, cursor, zoom, ticks,
// selection, music, rate and punch-in, the offset kept in the settings, the tempo search and
// the latest notice. UI thread.
struct EditorStatus {
    const editor::Playback& playback;
    const editor::ChartEditor& editor;
    const editor::Timeline& timeline;
    const std::string& musicFile;   // empty: none
    bool keepsOffset;               // a settings store is given
    std::optional<double> offsetMs; // the offset kept there, ms late
    const EditorTempo* tempo;       // null while the window is being made
    const QString& notice;          // empty: none
};

// The status line's text, one line per subject.
QString EditorStatusText(const EditorStatus& status);

} // namespace zuvalo::gui
