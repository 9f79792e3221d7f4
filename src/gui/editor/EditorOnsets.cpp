/*
 * Keeps the onset search of one music file as a state that snapSelected answers from. musicOpened
 * resets everything and goes to Finding, or straight to Failed without a source; the worker's
 * callback then ends in Ready or Failed, and musicClosed returns to NoMusic. The view shares the
 * same onset list for its marks.
 */
#include "gui/editor/EditorOnsets.h"

#include "editor/ChartEditor.h"
#include "gui/editor/KeyName.h"
#include "gui/editor/TimelineView.h"

namespace zuvalo::gui {

EditorOnsets::EditorOnsets(editor::ChartEditor& editor, TimelineView& view, QObject& receiver)
    : m_editor(editor)
    , m_view(view)
    , m_worker(receiver) {}

void EditorOnsets::musicOpened(const std::string& path) {
    musicClosed();
    if (!m_worker.hasSource()) {
        m_state = State::Failed;
        return;
    }
    m_state = State::Finding;
    m_worker.start(path, [this](std::shared_ptr<const std::vector<double>> onsets) {
        // A null result means the search failed. The state is set before the move, which leaves
        // `onsets` null.
        m_state = onsets ? State::Ready : State::Failed;
        m_onsets = std::move(onsets);
        m_view.setOnsetMarks(m_onsets);
    });
}

void EditorOnsets::musicClosed() {
    m_worker.stop();
    m_state = State::NoMusic;
    m_onsets.reset();
    m_view.setOnsetMarks(nullptr);
}

QString EditorOnsets::snapSelected() {
    switch (m_state) {
    case State::NoMusic:
        return QStringLiteral("Snap to Onsets needs the music: open it with %1")
            .arg(KeyName(editor::KeyOf("file.openMusic")));
    case State::Finding:
        return QStringLiteral("The music's onsets are still being found: press %1 again in a "
                              "moment")
            .arg(KeyName(editor::KeyOf("edit.snapOnsets")));
    case State::Failed:
        return QStringLiteral("No onsets could be found in this music: nothing snapped");
    case State::Ready:
        break;
    }
    // Ready is set only together with a non-null list, so the list can be dereferenced here. With
    // the 30 ms window, a note at 1000 can reach an onset at 1025 but not one at 1040.
    const auto snap = m_editor.snapSelectedToOnsets(*m_onsets, kSnapWindowMs);
    return QStringLiteral("Snapped to onsets: %1 moved, %2 stayed (no onset within %3 ms)")
        .arg(snap.moved)
        .arg(snap.stayed)
        .arg(kSnapWindowMs);
}

} // namespace zuvalo::gui
