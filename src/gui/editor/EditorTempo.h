#pragma once

#include "gui/editor/TempoWorker.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace zuvalo::editor {
class ChartEditor;
}

namespace zuvalo::gui {

class TempoWindow;
class TimelineView;

// What the chart editor's beat grid commands do: finding the tempo map on a worker (Ctrl+B), the
// tempo window (Ctrl+T), the grid shown or hidden (G), the divisor (, and .), quantizing the
// selection (Q) and snap (S), and their part of the status line. Their rules live in the
// editor core; this is the wiring. UI thread.
class EditorTempo {
public:
    // `window`: the editor's window (the tempo window's parent, the worker's receiver).
    EditorTempo(editor::ChartEditor& editor, TimelineView& view, QWidget& window);
    ~EditorTempo();
    EditorTempo(const EditorTempo&) = delete;
    EditorTempo& operator=(const EditorTempo&) = delete;

    // Where the music's tempo candidates come from (see TempoWorker::setSource).
    void setSource(TempoCandidates source) { m_worker.setSource(std::move(source)); }
    TempoWorker& worker() { return m_worker; }

    // The song time at the cursor, the music file being edited against (empty: none).
    std::function<std::int32_t()> cursorMs;
    std::function<std::string()> musicPath;
    // The map, the grid's look or the message changed (the window's title, view and status
    // follow).
    std::function<void()> onChanged;

    // --- The commands ---
    void findTempo();
    void showWindow();
    void toggleGrid();
    void coarser();
    void finer();
    void quantize();
    void toggleSnap();

    // A search running is cancelled (the music or the chart changed, the window closes).
    void cancel();
    // The chart changed under the editor (opened, undone, edited): the tempo window follows.
    void refresh();
    // "Tempo 128.000 BPM  |  Grid 4 lines a beat (, .)  |  Snap off (S)", then the last search's
    // outcome or the last message, if any.
    QString statusText() const;
    // A line shown in the status line until the next one.
    void say(QString message);
    TempoWindow* window() const { return m_window; }

private:
    void changed();
    // "4 lines a beat".
    QString divisorText() const;

    editor::ChartEditor& m_editor;
    TimelineView& m_view;
    QWidget& m_parent;
    TempoWorker m_worker;
    TempoWindow* m_window = nullptr; // made at the first Ctrl+T; owned by the parent
    std::vector<tempo::TempoAlternative> m_alternatives;
    QString m_message;
};

} // namespace zuvalo::gui
