#pragma once

#include "editor/ChartEditor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zuvalo::editor {

// Recording a stretch of the chart again. I and O set the in and out points at the cursor; R
// starts: playback from kPreRollMs of song time before the in point, the lane keys pressed
// meanwhile collected; once the position has passed the out point, the notes of the range are
// replaced by the presses made in it, as one undo step. Escape (or the playback stopping some
// other way) before then changes nothing.
//
// The range is in <= time < out: a note at the in point is replaced, a note at the out point
// stays, and so does a press. Presses before the in point (during the pre-roll) or at or after
// the out point are left out. No Qt; UI thread.
class PunchIn {
public:
    static constexpr std::int32_t kPreRollMs = 2000;

    void setIn(std::int32_t ms) { m_in = ms; }
    void setOut(std::int32_t ms) { m_out = ms; }
    const std::optional<std::int32_t>& in() const { return m_in; }
    const std::optional<std::int32_t>& out() const { return m_out; }

    // Starts a punch-in (over one already running, afresh): returns the song time to play from,
    // kPreRollMs before the in point and not before 0. Throws Error, and starts nothing, when the
    // in or the out point is missing or the out point is not after the in point.
    std::int32_t start();
    bool active() const { return m_active; }

    // A key pressed during a punch-in at the song time `instantMs` (the player's position at the
    // key's own instant): a lane key in the range is kept. Returns whether it was a lane key.
    bool laneKeyDown(int keyCode, std::int32_t instantMs);
    const std::vector<ChartEditor::Press>& presses() const { return m_presses; }

    // Whether a running punch-in has reached its end: the position read `positionMs` at or after
    // the out point.
    bool passed(std::int32_t positionMs) const { return m_active && positionMs >= *m_out; }
    // Ends a punch-in that has passed its out point: the range's notes in `editor` replaced by
    // the presses. Returns whether the chart changed.
    bool finish(ChartEditor& editor);
    // Ends a punch-in with nothing changed (Escape, or the playback stopped before the out point).
    void cancel();

    // What the window shows: the points set and whether a punch-in runs.
    std::string label() const;

private:
    std::optional<std::int32_t> m_in;
    std::optional<std::int32_t> m_out;
    bool m_active = false;
    std::vector<ChartEditor::Press> m_presses;
};

} // namespace zuvalo::editor
