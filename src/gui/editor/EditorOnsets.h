#pragma once

#include "gui/editor/FileWorker.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;

namespace zuvalo::editor {
class ChartEditor;
}

namespace zuvalo::gui {

class TimelineView;

// The music's onsets in the chart editor: found on a worker thread once per music file opened
// (the program's source asks the shared onset cache, so the tempo search finds them made),
// drawn as marks beside the waveform, and what Snap to Onsets (Shift+Q) moves the selected
// notes to. UI thread.
class EditorOnsets {
public:
    // The onsets of a music file in song ms, in time order; throws when the file cannot be
    // read. Worker thread.
    using Source = FileWorker<std::vector<double>>::Source;

    // The snap window: a note moves to an onset at most this far away.
    static constexpr double kSnapWindowMs = 30;

    // `receiver`: the UI thread's object the onsets are posted to; it outlives this.
    EditorOnsets(editor::ChartEditor& editor, TimelineView& view, QObject& receiver);

    // Without a source no onsets are found. Applies from the next music file opened.
    void setSource(Source source) { m_worker.setSource(std::move(source)); }
    // A music file opened (its name as the system's calls take it): its onsets are looked for.
    void musicOpened(const std::string& path);
    // The music closed, or the editor going: the search stops and the marks go.
    void musicClosed();

    // Shift+Q: each selected note to the nearest onset within kSnapWindowMs, as one undo step.
    // Returns the status line's message: how many moved and stayed, or why nothing was done
    // (no music, the onsets still being found, none found).
    QString snapSelected();
    // The onsets of the music opened are being looked for.
    bool finding() const { return m_state == State::Finding; }

private:
    enum class State { NoMusic, Finding, Ready, Failed };

    editor::ChartEditor& m_editor;
    TimelineView& m_view;
    FileWorker<std::vector<double>> m_worker;
    State m_state = State::NoMusic;
    std::shared_ptr<const std::vector<double>> m_onsets;
};

} // namespace zuvalo::gui
