/*
 * Turns the shaping commands into calls on the chart editor and reports their outcome. Commands
 * that change notes or time go through edit, which refreshes the window and shows either the
 * command's notice or the error's text. Commands that act at the cursor read it from the playback
 * first. The check window shows the result of the last check, and m_problems holds the same rows
 * so that a chosen row can be turned back into notes and a time.
 */
#include "gui/editor/EditorShape.h"

#include "base/Error.h"
#include "editor/ChartCheck.h"
#include "editor/ChartEditor.h"
#include "editor/CommandKeys.h"
#include "editor/Playback.h"
#include "editor/Timeline.h"
#include "gui/editor/ChartCheckWindow.h"
#include "gui/editor/EditorContext.h"
#include "gui/editor/TimelineView.h"
#include "media/MediaPlayer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>

#include <random>

namespace zuvalo::gui {
namespace {

// LaneLetters takes a set of lanes as bits, so a single lane becomes one bit: lane 2 gives 1 << 2,
// which is 4.
QString LaneText(int lane) {
    return QString::fromStdString(editor::LaneLetters(1U << static_cast<unsigned>(lane)));
}

// "L→X A→R ..." for the lanes a permutation moves.
QString PermutationText(const editor::LanePermutation& permutation) {
    // The entry at index `lane` is where that lane goes. Swapping lanes 0 and 1 gives two moves,
    // one each way, and lanes that stay are left out.
    QStringList moves;
    for (int lane = 0; lane < editor::kLaneCount; ++lane) {
        const int to = permutation.at(static_cast<std::size_t>(lane));
        if (to != lane) {
            moves << LaneText(lane) + QChar(0x2192) + LaneText(to);
        }
    }
    return moves.join(QLatin1Char(' '));
}

// "1 note", "3 notes".
QString NotesText(std::size_t count) {
    return count == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(count);
}

// The selection onto the system clipboard as step lines; how many notes went.
std::size_t CopyToClipboard(const editor::ChartEditor& editor) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(editor.copySelected()));
    return editor.selectedCount();
}

} // namespace

EditorShape::EditorShape(EditorContext& context)
    : m_context(context) {
    m_context.chartEditor().setFindGridKey(std::string(editor::KeyOf("edit.findTempo")));
}

EditorShape::~EditorShape() = default;

// `change` returns the notice, and an empty one leaves the status line's notice alone. changed
// runs after an Error as well. Other exceptions are not caught here and pass on to the caller,
// without changed being called.
template <typename Edit> void EditorShape::edit(Edit&& change) {
    QString notice;
    try {
        notice = change(m_context.chartEditor());
    } catch (const Error& error) {
        notice = QString::fromStdString(error.what());
    }
    m_context.changed();
    if (!notice.isEmpty()) {
        m_context.notify(notice);
    }
}

void EditorShape::copy() {
    m_context.notify(QStringLiteral("Copied ") +
                     NotesText(CopyToClipboard(m_context.chartEditor())));
}

void EditorShape::cut() {
    edit([](editor::ChartEditor& e) {
        // Copying and counting come before the deletion, while the notes are still there and
        // selected.
        const std::size_t count = CopyToClipboard(e);
        e.deleteSelected();
        return QStringLiteral("Cut ") + NotesText(count);
    });
}

void EditorShape::paste() {
    const std::string text = QGuiApplication::clipboard()->text().toStdString();
    const std::int32_t cursor = m_context.playback().cursorMs();
    edit([&](editor::ChartEditor& e) {
        // The number reported is the selection's size after the paste, so it relies on pasteText
        // leaving the pasted notes as the selection.
        e.pasteText(text, cursor);
        return QStringLiteral("Pasted ") + NotesText(e.selectedCount());
    });
}

void EditorShape::duplicate() {
    edit([](editor::ChartEditor& e) {
        e.duplicateSelected();
        return QString();
    });
}

void EditorShape::mirror() {
    edit([](editor::ChartEditor& e) {
        e.mirrorSelected();
        return QString();
    });
}

void EditorShape::reverse() {
    edit([](editor::ChartEditor& e) {
        e.reverseSelected();
        return QString();
    });
}

void EditorShape::rotate(int direction) {
    edit([direction](editor::ChartEditor& e) {
        e.rotateSelectedLanes(direction);
        return QString();
    });
}

void EditorShape::shuffle() {
    // Drawn here and not inside the editor, so that the notice can name the seed used. An unset
    // `seed` function falls back to the random device.
    const std::uint64_t drawn = seed ? seed() : std::random_device{}();
    edit([drawn](editor::ChartEditor& e) {
        const auto permutation = e.shuffleSelectedLanes(drawn);
        // No permutation means that the shuffle moved nothing, which gets its own notice.
        if (!permutation) {
            return QStringLiteral("Shuffle Lanes (seed %1) moved no note").arg(drawn);
        }
        return QStringLiteral("Lanes shuffled with seed %1: %2")
            .arg(drawn)
            .arg(PermutationText(*permutation));
    });
}

void EditorShape::scale(double factor) {
    edit([factor](editor::ChartEditor& e) {
        e.scaleSelected(factor);
        return QString();
    });
}

void EditorShape::insertTime() {
    const std::int32_t cursor = m_context.playback().cursorMs();
    edit([cursor](editor::ChartEditor& e) {
        e.insertTimeAt(cursor);
        return QString();
    });
}

void EditorShape::removeTime() {
    const std::int32_t cursor = m_context.playback().cursorMs();
    edit([cursor](editor::ChartEditor& e) {
        e.removeTimeAt(cursor);
        return QString();
    });
}

// Selecting does not go through edit: there is no notice to show, and an Error would reach the
// caller.
void EditorShape::selectLane(int lane, bool add) {
    m_context.chartEditor().selectLane(lane, add);
    m_context.changed();
}

void EditorShape::selectFromCursor(bool toEnd) {
    m_context.chartEditor().selectFromCursor(m_context.playback().cursorMs(), toEnd);
    m_context.changed();
}

void EditorShape::showCheck() {
    // The window is made once and parented to the editor's widget, which deletes it; later calls
    // show the same one again.
    if (m_check == nullptr) {
        m_check = new ChartCheckWindow(&m_context.widget());
        m_check->onChosen = [this](std::size_t index) {
            goToProblem(index);
        };
    }
    // Clearing the flag forces a new check even for an unchanged chart. show has to come before
    // refresh, which returns early while the window is hidden.
    m_checked = false;
    m_check->show();
    refresh();
    m_check->raise();
    m_check->activateWindow();
}

std::optional<std::int32_t> EditorShape::musicEndMs() const {
    try {
        return m_context.playback().player().length();
    } catch (const Error&) {
        return std::nullopt; // no music open, or none the player could open
    }
}

void EditorShape::refresh() {
    if (m_check == nullptr || !m_check->isVisible()) {
        return;
    }
    const editor::ChartEditor& e = m_context.chartEditor();
    const auto endMs = musicEndMs();
    // The last result stands while both the chart's revision and the music's end are the same.
    // Opening music can change the end from none to 180000, and the check then runs again although
    // the revision did not move.
    if (m_checked && m_checkedRevision == e.revision() && m_checkedEndMs == endMs) {
        return;
    }
    editor::ChartCheck check = editor::CheckChart({e.chart(), e.tempoMap(), endMs});
    // The window gets the check before its problems are moved out, as the move leaves that list
    // empty.
    m_check->setCheck(check, !e.tempoMap().empty());
    m_problems = std::move(check.problems);
    m_checked = true;
    m_checkedRevision = e.revision();
    m_checkedEndMs = endMs;
}

void EditorShape::goToProblem(std::size_t index) {
    // The index is a row of the last check shown, so one beyond the present list is ignored.
    if (index >= m_problems.size()) {
        return;
    }
    // A copy, so that the problem stays whole should a refresh replace m_problems during the calls
    // below.
    const editor::Problem problem = m_problems[index];
    editor::ChartEditor& e = m_context.chartEditor();
    e.clearSelection();
    // Toggle adds a note only because the selection was just cleared; on a note still selected it
    // would take it out.
    for (const std::uint32_t id : problem.noteIds) {
        e.click(id, editor::ClickMode::Toggle);
    }
    m_context.playback().moveCursor(problem.timeMs);
    m_context.timeline().reveal(problem.timeMs);
    m_context.changed();
}

} // namespace zuvalo::gui
