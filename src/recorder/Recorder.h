#pragma once

#include "journal/TakeLog.h"
#include "media/MediaPlayer.h"
#include "recorder/RecorderView.h"
#include "stepdata/StepFile.h"
#include "timers/MessageTimer.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zuvalo::recorder {

// The recording: "Start Recording" runs a five-second countdown on Timer2, then the music file
// is opened and played and every lane key-down is captured with the player's position into the
// step list and shown as a rising note; Escape or the end of the song (found by Timer1) ends
// the capture. Owns the recorder's step list and state; the window forwards its handlers here.
// Errors are raised to the caller (the window's error box). UI thread.
class Recorder {
public:
    // Whether a name is that of an existing file (links followed), as the file system says.
    using FileCheck = std::function<bool(const std::string& fileName)>;

    // Timer1: progress, 1 ms. Timer2: countdown, 1000 ms. All must outlive the recorder.
    // `isExistingFile` decides the Start Recording rule (default: the real file system).
    Recorder(RecorderView& view, MediaPlayer& player, MessageTimer& timer1, MessageTimer& timer2,
             FileCheck isExistingFile = IsExistingFile);
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // The state's working values: KeyPosition 0, Countdown 5, Recording false.
    void FormCreate();

    // The music file's name changed: "Start Recording" is enabled exactly when it names an
    // existing file.
    void Edit1Change();
    // Start Recording: empties the step list and (re)starts the countdown from 5.
    void Button1Click();
    // Countdown tick: 4, 3, 2, 1, then the music starts and capture begins.
    void Timer2Timer();
    // Progress tick: shows the strip, and ends the capture when the song is over.
    void Timer1Timer();
    // A key went down (virtual-key code, modifiers ignored) at `instant` on the steady clock
    // (nanoseconds since its epoch: the event's own stamp, see EventInstantNow). The press is
    // recorded at the player's position at that instant. Auto-repeats count as presses.
    void FormKeyDown(int keyCode, std::chrono::nanoseconds instant);
    // A key went up. An auto-repeat release is not the finger leaving the key: ignored.
    void FormKeyUp(bool autoRepeat);

    // Save Steps: writes the step list to `fileName` and closes the player. Does nothing while
    // recording or without a name (returns false); true when saved.
    bool Button2Click(const std::string& fileName);

    // The window is closing (no question is asked): a capture still running ends as "window
    // closed" for the take journal. Nothing else changes; the program ends.
    void FormClose();

    // Where each take is handed as it is captured (the take journal); none by default. It must
    // outlive the recorder.
    void setTakeLog(journal::TakeLog* takeLog) { m_takeLog = takeLog; }

    const StepList& steps() const { return m_steps; }
    void setSteps(StepList steps) { m_steps = std::move(steps); }

    bool Recording = false;
    std::int32_t Countdown = 0;
    std::int32_t KeyPosition = 0; // ms: the player's position when the latest key went down

private:
    void stopCapture();
    void cancelCountdown();
    void endCapture();                  // what both ways of stopping undo
    void endTake(journal::TakeEnd how); // tells the take log, once per capture
    void enableFileControls(bool enabled);

    RecorderView& m_view;
    MediaPlayer& m_player;
    MessageTimer& m_timer1;
    MessageTimer& m_timer2;
    FileCheck m_isExistingFile;
    StepList m_steps;
    journal::TakeLog* m_takeLog = nullptr;
    bool m_takeRunning = false;  // a capture began and has not been told to end
    bool m_stepsAreTake = false; // the step list is the latest take's (not emptied since)
};

} // namespace zuvalo::recorder
