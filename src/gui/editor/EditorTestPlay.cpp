/*
 * Runs a test play from the editor's cursor and brings its judgements back to the timeline.
 * start() packs notes, rate, offset and window set into a request for the play window; when the
 * play ends, ended() opens the results, whose callbacks mark the notes and move the chart. m_ids
 * joins the two sides: it gives the editor's note id for each index of the judged notes, so it has
 * to stay as start() filled it until the next play. The marks are shared with the view, so mark()
 * refills the same map instead of replacing it.
 */
#include "gui/editor/EditorTestPlay.h"

#include "editor/ChartEditor.h"
#include "editor/Playback.h"
#include "gui/editor/TimelineView.h"
#include "gui/play/TestPlayResultsWindow.h"
#include "gui/play/TestPlayWindow.h"
#include "play/TestPlay.h"
#include "settings/SettingsStore.h"

#include <QComboBox>

#include <filesystem>

namespace zuvalo::gui {

EditorTestPlay::EditorTestPlay(editor::ChartEditor& editor, editor::Playback& playback,
                               TimelineView& view, QWidget& parent)
    : m_editor(editor)
    , m_playback(playback)
    , m_view(view)
    , m_parent(parent) {
    m_view.setJudgementMarks(m_marks);
}

EditorTestPlay::~EditorTestPlay() = default;

void EditorTestPlay::start(bool autoplay) {
    // Comes first so that a throw leaves the last play and its results as they were.
    m_playback.requireMusic();
    m_playback.stop();
    m_results.reset();
    m_play.reset();

    play::TestPlayRequest request;
    request.cursorMs = m_playback.cursorMs();
    m_ids.clear();
    for (const editor::Note& note : m_editor.notes()) {
        request.notes.push_back(play::PlayNote{note.timeMs, note.lane});
        // With the cursor at 5000 and notes at 4000, 5000 and 6000, the request holds three notes
        // but m_ids two, and index 0 is the note at 5000.
        if (note.timeMs >= request.cursorMs) {
            m_ids.push_back(note.id); // the play's notes are these, in this order
        }
    }
    if (m_playback.hasRates()) {
        request.rate = static_cast<double>(m_playback.rate().num()) /
                       static_cast<double>(m_playback.rate().den());
    }
    const std::optional<double> offset = keptOffset ? keptOffset() : std::nullopt;
    request.offsetMs = offset ? settings::WholeMs(*offset) : 0;
    const play::WindowSet* set = play::WindowSetNamed(m_windowSet);
    // A name that finds no set falls back to the first one.
    request.windows = set != nullptr ? *set : play::WindowSets().front();
    request.autoplay = autoplay;
    request.chart = m_editor.fileName().empty() ? std::string("Untitled") : m_editor.fileName();

    m_play = std::make_unique<TestPlayWindow>(
        m_playback.player(), autoplay ? std::string() : m_playsFolder, frames, &m_parent);
    m_play->onEnded = [this] {
        ended();
    };
    m_play->start(std::move(request));
}

void EditorTestPlay::ended() {
    play::TestPlay& played = m_play->testPlay();
    // Hidden, not destroyed: this runs inside the play window's own callback, and `played` is
    // still read below.
    m_play->hide();
    m_playback.moveCursor(m_playback.cursorMs()); // the player back where the cursor is
    if (played.autoplay()) {
        m_parent.activateWindow();
        return;
    }
    TestPlayResultsWindow::Run run;
    run.notes = played.notes();
    run.presses = played.presses();
    run.rate = played.settings().rate;
    run.endedAtMs = played.endedAtMs();
    run.keptOffsetMs = played.settings().offsetMs; // the kept offset the play took off
    run.offsetOn = true;
    run.windowSet = std::string(played.settings().windows.name);
    run.keptPath = played.keptPath();
    m_results = std::make_unique<TestPlayResultsWindow>(std::move(run), &m_parent);
    m_results->onJudged = [this](const play::Judged& judged) {
        mark(judged);
        if (m_results) {
            // Remembered for the next start().
            m_windowSet = m_results->windowSetBox().currentText().toStdString();
        }
    };
    m_results->onMove = [this](std::int32_t deltaMs) {
        if (m_editor.moveAllBy(deltaMs) && onChartMoved) {
            onChartMoved();
        }
    };
    // The callback was attached after the window was made, so the judgement it already holds is
    // marked here.
    mark(m_results->judged());
    m_results->show();
    m_results->raise();
}

void EditorTestPlay::mark(const play::Judged& judged) {
    m_marks->clear();
    for (std::size_t i = 0; i < judged.notes.size() && i < m_ids.size(); ++i) {
        // A note without a judgement gets no mark.
        if (judged.notes[i]) {
            (*m_marks)[m_ids[i]] = judged.notes[i]->judgement;
        }
    }
    m_view.update();
}

void EditorTestPlay::toggleMarks() {
    m_marksShown = !m_marksShown;
    m_view.setJudgementMarksShown(m_marksShown);
}

} // namespace zuvalo::gui
