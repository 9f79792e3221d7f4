#include "recorder/Recorder.h"

#include "stepdata/Lanes.h"
#include "stepdata/StepLine.h"

#include <string>
#include <utility>

namespace zuvalo::recorder {

namespace {
constexpr std::int32_t kCountdownSeconds = 5;
constexpr int kPictureAtRest = 0;
constexpr int kPictureHeld = 2;
} // namespace

Recorder::Recorder(RecorderView& view, MediaPlayer& player, MessageTimer& timer1,
                   MessageTimer& timer2, FileCheck isExistingFile)
    : m_view(view)
    , m_player(player)
    , m_timer1(timer1)
    , m_timer2(timer2)
    , m_isExistingFile(std::move(isExistingFile)) {}

void Recorder::Edit1Change() {
    const std::string name = m_view.musicFileName();
    m_view.setEnabled(Control::Button1, !name.empty() && m_isExistingFile(name));
}

void Recorder::FormCreate() {
    KeyPosition = 0;
    Countdown = kCountdownSeconds;
    Recording = false;
}

void Recorder::Button1Click() {
    m_steps.clear();
    m_stepsAreTake = false;
    m_view.setEnabled(Control::Button1, false);
    Countdown = kCountdownSeconds;
    m_view.setLabel10Text(std::to_string(Countdown));
    m_view.setLabel10Visible(true);
    // Already enabled during a countdown: the rhythm goes on, so the next tick may come sooner.
    m_timer2.SetEnabled(true);
}

void Recorder::Timer2Timer() {
    --Countdown;
    m_view.setLabel10Text(std::to_string(Countdown));
    if (Countdown != 0) {
        return;
    }
    Recording = true;
    m_view.focusEdit3();
    // The name as it is now: it could still be edited during the countdown.
    m_player.setFileName(m_view.musicFileName());
    try {
        m_player.open();
        m_player.play();
    } catch (...) {
        // Nothing plays, so nothing can be captured: back to idle, the countdown over.
        m_timer2.SetEnabled(false);
        Recording = false;
        m_view.setLabel10Visible(false);
        enableFileControls(true);
        Edit1Change();
        throw;
    }
    m_view.setLabel10Text("GO");
    m_stepsAreTake = true;
    m_takeRunning = true;
    if (m_takeLog != nullptr) {
        m_takeLog->takeStarted(m_player.fileName());
    }
    enableFileControls(false);
    m_timer1.SetEnabled(true);
    m_timer2.SetEnabled(false);
}

void Recorder::Timer1Timer() {
    m_view.setLabel10Visible(false);
    m_view.setDXDraw1Visible(true);
    const std::int32_t position = m_player.position();
    if (position < m_player.length()) {
        return;
    }
    // The song is over.
    endTake(journal::TakeEnd::EndOfSong);
    m_view.setDXDraw1Visible(false);
    Recording = false;
    m_view.setEnabled(Control::Button1, true);
    m_view.setLabel10Visible(false);
    m_view.setEnabled(Control::Button2, true);
    enableFileControls(true);
    m_timer1.SetEnabled(false);
}

void Recorder::FormKeyDown(int keyCode, std::chrono::nanoseconds instant) {
    // First, before anything else: the position at the key's own instant is the time the press
    // is recorded at. No offset: only the moment it is read for is the press's.
    KeyPosition = m_player.positionAt(instant);
    if (const Lane* lane = LaneForKey(keyCode)) {
        m_view.showIndicator(lane->indicator, kPictureHeld);
        if (Recording) {
            m_steps.push_back(FormatStepLine(*lane, KeyPosition));
            if (m_takeLog != nullptr) {
                m_takeLog->stepAdded(m_steps.back());
            }
            m_view.createNote(lane->recorderPicture, lane->recorderX, display::RowBelowSurface);
        }
    }
    if (keyCode == vk::kEscape) {
        if (m_timer2.Enabled()) {
            cancelCountdown();
        } else {
            stopCapture();
        }
    }
}

void Recorder::FormKeyUp(bool autoRepeat) {
    if (autoRepeat) {
        return;
    }
    for (const Lane& lane : kLanes) {
        m_view.showIndicator(lane.indicator, kPictureAtRest);
    }
}

bool Recorder::Button2Click(const std::string& fileName) {
    if (Recording || fileName.empty()) {
        return false;
    }
    SaveStepFile(m_steps, fileName);
    if (m_stepsAreTake && m_takeLog != nullptr) {
        m_takeLog->takeSaved(fileName);
    }
    m_player.close();
    return true;
}

// Escape: the capture ends where it is; the strip stays on screen with its notes. With no
// music file open the final stop reports it, after everything else is done.
void Recorder::stopCapture() {
    endTake(journal::TakeEnd::Escape);
    endCapture();
    m_player.stop();
}

// Escape during the countdown: it ends unseen and no capture follows. Nothing plays yet, so
// there is nothing to stop and nothing to report.
void Recorder::cancelCountdown() {
    m_timer2.SetEnabled(false);
    endCapture();
}

void Recorder::FormClose() {
    endTake(journal::TakeEnd::WindowClosed);
}

void Recorder::endTake(journal::TakeEnd how) {
    if (m_takeRunning && m_takeLog != nullptr) {
        m_takeLog->takeEnded(how);
    }
    m_takeRunning = false;
}

void Recorder::endCapture() {
    Recording = false;
    m_view.setEnabled(Control::Button1, true);
    m_timer1.SetEnabled(false);
    m_view.setLabel10Visible(false);
    m_view.setEnabled(Control::Button2, true);
    enableFileControls(true);
}

void Recorder::enableFileControls(bool enabled) {
    m_view.setEnabled(Control::Edit1, enabled);
    m_view.setEnabled(Control::Edit2, enabled);
    m_view.setEnabled(Control::FlatSpeedButton1, enabled);
    m_view.setEnabled(Control::FlatSpeedButton2, enabled);
}

} // namespace zuvalo::recorder
