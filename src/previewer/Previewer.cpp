#include "previewer/Previewer.h"

#include "base/Error.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

namespace zuvalo::previewer {

Previewer::Previewer(PreviewerView& view, MediaPlayer& player, MessageTimer& timer1)
    : m_view(view)
    , m_player(player)
    , m_timer1(timer1) {}

void Previewer::LoadStepFile(const std::string& fileName) {
    zuvalo::LoadStepFile(fileName, m_steps);
}

void Previewer::LoadTrackFile(const std::string& fileName) {
    m_player.setFileName(fileName);
    m_player.open();
    m_view.setPlayEnabled(true);
}

void Previewer::DXDraw1Initialize() {
    for (const char letter : kReceptorOrder) {
        const Lane& lane = *LaneForLetter(std::string_view(&letter, 1));
        m_view.createReceptor(lane.previewerPicture, lane.previewerX);
    }
    m_view.setFrameTimerEnabled(true);
}

void Previewer::Button3Click() {
    NextStep = 0;
    m_player.play();
    m_timer1.SetEnabled(true);
}

void Previewer::Timer1Timer() {
    if (NextStep < 0 || static_cast<std::size_t>(NextStep) >= m_steps.size()) {
        return; // after the last line the scheduler goes on ticking and does nothing
    }
    const ParsedStep step = [this] {
        try {
            return ParseStepLine(m_steps[static_cast<std::size_t>(NextStep)]);
        } catch (const Error&) {
            // Reported once, then the chart plays on without this line.
            ++NextStep;
            throw;
        }
    }();
    if (!m_player.isOpen()) {
        return; // no track (a load failed): nothing is due until one is open
    }
    // In 64 bits: a time near the bottom of the range is due at once, not never.
    const std::int64_t due = std::int64_t{step.timeMs} - kLeadTimeMs;
    if (m_player.position() < due) {
        return;
    }
    ++NextStep;
    if (const Lane* lane = LaneForLetter(step.letter)) {
        m_view.createNote(lane->previewerPicture, lane->previewerX, display::RowAtBottom);
    }
    // A letter that is none of the six is passed over without a note.
}

void Previewer::FormKeyDown() {
    m_view.createNote(kTestNoteLane.previewerPicture, kTestNoteLane.recorderX,
                      display::RowBelowSurface);
}

void Previewer::FormClose() {
    try {
        m_player.stop();
    } catch (const Error&) {
        // No track open: closing the window is no failure.
    }
    m_timer1.SetEnabled(false);
    m_view.setFrameTimerEnabled(false);
}

} // namespace zuvalo::previewer
