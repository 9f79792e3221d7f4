/*
 * Carries out the beat grid commands by changing the chart editor's tempo map, divisor or snap, or
 * the timeline view's grid, and then letting the rest of the editor follow. Most paths end in
 * changed(), which refreshes the tempo window, repaints the timeline and calls onChanged; say()
 * first replaces the message that statusText() appends. The tempo search is the asynchronous path:
 * findTempo() hands the worker a copy of the note times, and the callback later stores the map and
 * the alternatives.
 */
#include "gui/editor/EditorTempo.h"

#include "editor/ChartEditor.h"
#include "gui/editor/KeyName.h"
#include "gui/editor/TempoWindow.h"
#include "gui/editor/TimelineView.h"
#include "tempo/Grid.h"

#include <QWidget>

namespace zuvalo::gui {

EditorTempo::EditorTempo(editor::ChartEditor& editor, TimelineView& view, QWidget& window)
    : m_editor(editor)
    , m_view(view)
    , m_parent(window)
    , m_worker(window) {}

EditorTempo::~EditorTempo() {
    // The search's callback captures this and writes m_alternatives and m_message. Both are
    // declared after m_worker and so are destroyed before it, which is why the search is stopped
    // while they still exist.
    m_worker.stop();
}

void EditorTempo::findTempo() {
    // The times are copied because the editor's notes can change while the search runs.
    std::vector<std::int32_t> notes;
    notes.reserve(m_editor.notes().size());
    for (const editor::Note& note : m_editor.notes()) {
        notes.push_back(note.timeMs);
    }
    m_worker.start(musicPath ? musicPath() : std::string(), std::move(notes),
                   [this](const TempoOutcome& outcome) {
                       // An outcome without a chosen map leaves the current map and the earlier
                       // alternatives in place; only the message changes.
                       if (!outcome.choice.chosen.empty()) {
                           m_editor.setTempoMap(tempo::TempoMap(outcome.choice.chosen));
                           m_alternatives = outcome.choice.alternatives;
                           if (m_window != nullptr) {
                               m_window->setAlternatives(m_alternatives);
                           }
                       }
                       say(QString::fromStdString(outcome.message));
                   });
    say(QStringLiteral("Finding the tempo\u2026"));
}

void EditorTempo::showWindow() {
    if (m_window == nullptr) {
        m_window = new TempoWindow(m_editor, &m_parent);
        // A search may have finished before the window was first opened, so the alternatives kept
        // here are handed over now.
        m_window->setAlternatives(m_alternatives);
        // The window has refreshed itself by the time it calls this, so onChanged is enough. It is
        // read at the call, so it can be set after the window is made.
        m_window->onEdited = [this] {
            if (onChanged) {
                onChanged();
            }
        };
    }
    refresh();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void EditorTempo::toggleGrid() {
    m_view.setGridShown(!m_view.gridShown());
    changed();
}

void EditorTempo::coarser() {
    m_editor.setDivisor(tempo::CoarserDivisor(m_editor.divisor()));
    changed();
}

void EditorTempo::finer() {
    m_editor.setDivisor(tempo::FinerDivisor(m_editor.divisor()));
    changed();
}

void EditorTempo::quantize() {
    if (m_editor.tempoMap().empty()) {
        say(QStringLiteral("No tempo map to quantize to: find one with %1 or make one with %2")
                .arg(KeyName(editor::KeyOf("edit.findTempo")),
                     KeyName(editor::KeyOf("edit.tempo"))));
        return;
    }
    // The message counts the whole selection, not the notes that moved.
    const std::size_t selected = m_editor.selectedCount();
    if (m_editor.quantizeSelected(m_editor.divisor())) {
        say(QStringLiteral("Quantized %1 notes to %2").arg(selected).arg(divisorText()));
    } else {
        changed();
    }
}

void EditorTempo::toggleSnap() {
    m_editor.setSnap(!m_editor.snap());
    changed();
}

void EditorTempo::cancel() {
    // Without a running search the message stays, so this can be called on any change of music or
    // chart.
    if (m_worker.busy()) {
        m_worker.stop();
        say(QStringLiteral("The search for the tempo was stopped"));
    }
}

void EditorTempo::refresh() {
    if (m_window != nullptr) {
        m_window->refresh(cursorMs ? cursorMs() : 0);
    }
}

QString EditorTempo::divisorText() const {
    const int divisor = m_editor.divisor();
    return divisor == 1 ? QStringLiteral("1 line a beat")
                        : QStringLiteral("%1 lines a beat").arg(divisor);
}

QString EditorTempo::statusText() const {
    const tempo::TempoMap& map = m_editor.tempoMap();
    const QString tempo =
        map.empty()
            ? QStringLiteral("Tempo: none (%1)").arg(KeyName(editor::KeyOf("edit.findTempo")))
            : QStringLiteral("Tempo %1 BPM (%2)")
                  .arg(map.bpmAt(cursorMs ? cursorMs() : 0), 0, 'f', 3)
                  .arg(KeyName(editor::KeyOf("edit.tempo")));
    QString text =
        QStringLiteral("%1  |  Grid %2 (%3 %4)%5  |  Snap %6 (%7)")
            .arg(tempo, divisorText(), KeyName(editor::KeyOf("view.coarserGrid")),
                 KeyName(editor::KeyOf("view.finerGrid")),
                 m_view.gridShown()
                     ? QString()
                     : QStringLiteral(" hidden (%1)").arg(KeyName(editor::KeyOf("view.grid"))),
                 m_editor.snap() ? QStringLiteral("on") : QStringLiteral("off"),
                 KeyName(editor::KeyOf("edit.snap")));
    if (!m_message.isEmpty()) {
        text += QStringLiteral("  |  ") + m_message;
    }
    return text;
}

void EditorTempo::say(QString message) {
    m_message = std::move(message);
    changed();
}

void EditorTempo::changed() {
    refresh();
    m_view.update();
    if (onChanged) {
        onChanged();
    }
}

} // namespace zuvalo::gui
