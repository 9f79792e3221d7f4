#pragma once

#include "editor/ChartCheck.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zuvalo::gui {

class ChartCheckWindow;
class EditorContext;

// What the chart editor's shaping commands do in the window: the clipboard (Ctrl+C, Ctrl+X,
// Ctrl+V through the system clipboard as step lines), Ctrl+D, the transforms of Edit > Transform,
// time at the cursor (Ctrl+I, Ctrl+Shift+I), the selections by lane and from the cursor, and the
// "Chart Check" window (F7), which follows every edit. Their rules live in the editor core
// (editor::ChartEditor, editor::CheckChart); this is the wiring, and what a command cannot do it
// says on the status line. UI thread.
class EditorShape {
public:
    explicit EditorShape(EditorContext& context);
    ~EditorShape();
    EditorShape(const EditorShape&) = delete;
    EditorShape& operator=(const EditorShape&) = delete;

    // Where Shuffle Lanes takes its seed (tests); by default a fresh random one each time.
    std::function<std::uint64_t()> seed;

    // --- The commands ---
    void copy();
    void cut();
    void paste();
    void duplicate();
    void mirror();
    void reverse();
    void rotate(int direction);
    void shuffle();
    void scale(double factor);
    void insertTime();
    void removeTime();
    // Ctrl+1..6 (`add` false) and Ctrl+Shift+1..6: the notes of one lane (0..5, left to right).
    void selectLane(int lane, bool add);
    // Shift+Home, Shift+End: from the cursor to the start or the end.
    void selectFromCursor(bool toEnd);
    // F7: the "Chart Check" window, made at the first call.
    void showCheck();

    // After any change of the chart, its map or the music: the check window follows.
    void refresh();
    ChartCheckWindow* checkWindow() const { return m_check; }

private:
    // Runs an edit of the chart; an Error it throws is said on the status line.
    template <typename Edit> void edit(Edit&& change);
    // The end of the music, when music is open and its length known.
    std::optional<std::int32_t> musicEndMs() const;
    void goToProblem(std::size_t index);

    EditorContext& m_context;
    ChartCheckWindow* m_check = nullptr; // owned by the window
    std::uint64_t m_checkedRevision = 0;
    std::optional<std::int32_t> m_checkedEndMs;
    bool m_checked = false;
    std::vector<editor::Problem> m_problems; // the rows the window shows
};

} // namespace zuvalo::gui
