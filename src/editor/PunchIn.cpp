/*
 * Holds the range and the presses of one punch-in. start() checks the range and arms it,
 * laneKeyDown() collects presses, and finish() or cancel() disarms it and empties the list; the
 * range itself stays set for another go.
 */
#include "editor/PunchIn.h"

#include "base/Error.h"
#include "editor/CommandKeys.h"
#include "stepdata/Lanes.h"

#include <algorithm>

namespace zuvalo::editor {

std::int32_t PunchIn::start() {
    if (!m_in || !m_out) {
        throw Error(std::string("No punch-in range: ") +
                    (m_in ? "O sets its out point at the cursor"
                          : "I sets its in point at the cursor, O its out point"));
    }
    // Equal points are refused too, since a range that leaves out its end would hold nothing.
    if (*m_out <= *m_in) {
        throw Error("The punch-in range is empty: its out point (" + std::to_string(*m_out) +
                    " ms, O) must come after its in point (" + std::to_string(*m_in) + " ms, I)");
    }
    m_presses.clear();
    m_active = true;
    // An in point at 5000 starts playback at 3000; one at 1500 would give -500 and starts at 0.
    return std::max(*m_in - kPreRollMs, 0);
}

bool PunchIn::laneKeyDown(int keyCode, std::int32_t instantMs) {
    const Lane* lane = LaneForKey(keyCode);
    if (lane == nullptr) {
        return false;
    }
    // An active punch-in has both points, as start() checked them and the setters cannot clear
    // them. A lane key outside the range is dropped but still reported as a lane key.
    if (m_active && instantMs >= *m_in && instantMs < *m_out) {
        m_presses.push_back(ChartEditor::Press{lane->indicator - 1, instantMs});
    }
    return true;
}

bool PunchIn::finish(ChartEditor& editor) {
    if (!m_active) {
        return false;
    }
    m_active = false;
    const bool changed = editor.replaceRange(*m_in, *m_out, m_presses);
    m_presses.clear();
    return changed;
}

void PunchIn::cancel() {
    m_active = false;
    m_presses.clear();
}

std::string PunchIn::label() const {
    const auto shown = [](const std::optional<std::int32_t>& point) {
        return point ? std::to_string(*point) + " ms" : std::string("-");
    };
    std::string text = "In " + shown(m_in) + " (" + std::string(KeyOf("play.punchInPoint")) +
                       "), out " + shown(m_out) + " (" + std::string(KeyOf("play.punchOutPoint")) +
                       ")";
    if (m_active) {
        text += ", punching in (" + std::string(KeyOf("play.stop")) + " stops)";
    }
    return text;
}

} // namespace zuvalo::editor
