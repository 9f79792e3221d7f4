#pragma once

#include "display/FrameClock.h"
#include "play/Judge.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QWidget;

namespace zuvalo::editor {
class ChartEditor;
class Playback;
} // namespace zuvalo::editor

namespace zuvalo::gui {

class TestPlayResultsWindow;
class TestPlayWindow;
class TimelineView;

// The editor's last judgement of each note (by note id), as its marks show it.
using JudgementMarks = std::unordered_map<std::uint32_t, play::Judgement>;

// F5 and Shift+F5 in the chart editor: the chart played in the "Test Play" window from the
// cursor at the editor's rate and pitch (the editor's own player), then "Test Play Results";
// the notes' last judgements marked on the timeline (J shows or hides them), and the results'
// move by the median applied as one undo step. UI thread.
class EditorTestPlay {
public:
    EditorTestPlay(editor::ChartEditor& editor, editor::Playback& playback, TimelineView& view,
                   QWidget& parent);
    ~EditorTestPlay();
    EditorTestPlay(const EditorTestPlay&) = delete;
    EditorTestPlay& operator=(const EditorTestPlay&) = delete;

    // Where plays are kept (empty: not kept).
    void setPlaysFolder(std::string folder) { m_playsFolder = std::move(folder); }
    // The author's kept offset (ms late; none: not kept), taken off every error.
    std::function<std::optional<double>()> keptOffset;
    // After the chart was moved by the results.
    std::function<void()> onChartMoved;
    // Manual in tests.
    display::FrameClock::Source frames = display::FrameClock::Source::Display;

    // F5 (judged) or Shift+F5 (autoplay): stops the editor's playback and plays from the cursor.
    // Throws Error when there is no music to play.
    void start(bool autoplay);
    // J.
    void toggleMarks();
    bool marksShown() const { return m_marksShown; }
    const JudgementMarks& marks() const { return *m_marks; }

    TestPlayWindow* playWindow() const { return m_play.get(); }
    TestPlayResultsWindow* resultsWindow() const { return m_results.get(); }

private:
    void ended();
    void mark(const play::Judged& judged);

    editor::ChartEditor& m_editor;
    editor::Playback& m_playback;
    TimelineView& m_view;
    QWidget& m_parent;
    std::string m_playsFolder;
    std::string m_windowSet;          // the set last chosen in the results
    std::vector<std::uint32_t> m_ids; // per note of the play: the editor's note id
    std::unique_ptr<TestPlayWindow> m_play;
    std::unique_ptr<TestPlayResultsWindow> m_results;
    std::shared_ptr<JudgementMarks> m_marks = std::make_shared<JudgementMarks>();
    bool m_marksShown = true;
};

} // namespace zuvalo::gui
