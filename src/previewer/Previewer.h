#pragma once

#include "media/MediaPlayer.h"
#include "previewer/PreviewerView.h"
#include "stepdata/LeadTime.h"
#include "stepdata/StepFile.h"
#include "timers/MessageTimer.h"

#include <cstdint>
#include <string>

namespace zuvalo::previewer {

// How long before its time a step's note leaves the bottom of the surface, in ms.
inline constexpr std::int32_t kLeadTimeMs = kNoteLeadTimeMs;

// The step previewer's rules: a step list and a track are loaded, "Play" starts the music and
// the scheduler (Timer1), which releases each line's note, strictly in list order and at most
// one per tick, once the player's position reaches the line's time minus the lead time. Owns
// the previewer's step list and NextStep; the window forwards its handlers here. Errors are
// raised to the caller (the window's error box). UI thread.
class Previewer {
public:
    // Timer1: the scheduler, 1 ms. Both must outlive the previewer.
    Previewer(PreviewerView& view, MediaPlayer& player, MessageTimer& timer1);
    Previewer(const Previewer&) = delete;
    Previewer& operator=(const Previewer&) = delete;

    // Load Step File, once a file is chosen: the whole list is replaced; NextStep, the
    // scheduler and the track are left alone. On failure the list keeps its lines.
    void LoadStepFile(const std::string& fileName);
    // Load Track File, once a file is chosen: opens it (closing the track that was open, so a
    // playing track falls silent) and enables "Play". The music does not start.
    void LoadTrackFile(const std::string& fileName);
    // Play: the schedule restarts at the first line, the music plays on from where it is (from
    // the start after the end), and the scheduler runs without its rhythm being restarted.
    void Button3Click();
    // The scheduler: releases the current line's note when it is due.
    void Timer1Timer();
    // Any key-down: a test note, the left arrow at X 70 just below the surface.
    void FormKeyDown();
    // The surface is ready: the receptors are made, in their order, at the previewer columns of
    // their lanes, and the frames start.
    void DXDraw1Initialize();
    // The window closes: the music stops (no track open is no error here) and both the
    // scheduler and the frames stop.
    void FormClose();

    const StepList& steps() const { return m_steps; }

    std::int32_t NextStep = 0; // index of the line the scheduler examines next

private:
    PreviewerView& m_view;
    MediaPlayer& m_player;
    MessageTimer& m_timer1;
    StepList m_steps;
};

} // namespace zuvalo::previewer
