#pragma once

#include "media/MediaPlayer.h"
#include "media/MonotonicClock.h"
#include "play/Judge.h"
#include "play/PlayLog.h"
#include "play/Schedule.h"
#include "timers/MessageTimer.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zuvalo {
class SeekablePlayer;
class TickTrack;
} // namespace zuvalo

namespace zuvalo::play {

// What a test play needs of its window. The window draws the stage over it; tests record the
// calls. UI thread.
class TestPlayView {
public:
    // The note at `index` (into TestPlay::notes()) leaves the bottom of the stage.
    virtual void releaseNote(std::size_t index) = 0;
    // A lane key went down (or autoplay hit a note): its receptor lights.
    virtual void lightLane(int lane) = 0;
    // A note or a press was judged: shown under the receptors for a while.
    virtual void showJudgement(const Outcome& outcome) = 0;
    // Something the author should know that does not stop the play (the play cannot be kept).
    virtual void notice(const std::string& text) = 0;
    // Play has ended (the song's end, the tail after the last note, or Escape).
    virtual void ended() = 0;

protected:
    ~TestPlayView() = default;
};

// What a test play is asked to do.
struct TestPlayRequest {
    std::vector<PlayNote> notes; // the whole chart, any order
    std::int32_t cursorMs = 0;   // play begins kRiseMs before this; notes before it are left out
    double rate = 1.0;           // the player's rate, set on it already (> 0)
    std::int32_t offsetMs = 0;   // taken off every error (0: none kept)
    WindowSet windows;
    bool autoplay = false; // every note hit on time; nothing judged or kept
    std::string chart;     // the chart's file or name, for the kept play
};

// One test play: the lead-in (silence before the music's start, as long as it takes), the
// note schedule (each note released kRiseMs ahead of its time), the lane keys judged at their
// own instants, the misses as their windows close, the end, and the play kept as it goes.
//
// Song time runs on the monotonic clock until the music plays, then is the player's position:
// a press is placed at the player's unrounded position at its key's instant (exactPositionAt),
// rounded to the nearest ms, or on the clock before the music started. The timer (kTickMs) releases
// notes, reports misses and ends the play. Errors (the player failing) are thrown; a play that
// cannot be kept still runs and says so. No Qt; UI thread.
class TestPlay {
public:
    static constexpr int kTickMs = 1;

    // The player has the music open (or none: then the play runs on the clock alone), at the
    // request's rate. `log` may be null (nothing kept). All must outlive the play.
    TestPlay(TestPlayView& view, MediaPlayer& player, const MonotonicClock& clock,
             MessageTimer& timer, PlayLog* log);
    TestPlay(const TestPlay&) = delete;
    TestPlay& operator=(const TestPlay&) = delete;
    ~TestPlay();

    // Begins a play (the music positioned, the clock started); ends one still running first.
    void start(TestPlayRequest request);
    // A lane key (index into kLanes) went down at `instant` (steady clock): lit and judged.
    void press(int lane, std::chrono::nanoseconds instant);
    // Escape: ends the play now.
    void stop();
    // The timer's tick: the due notes released, closed windows reported, the end found.
    void tick();

    bool running() const { return m_running; }
    bool autoplay() const { return m_request.autoplay; }
    // The song time now (ms, fractional before the music plays).
    double songMsNow() const;
    // The notes played, in time order (the view's indexes).
    const std::vector<PlayNote>& notes() const { return m_notes; }
    const LeadIn& leadIn() const { return m_lead; }
    std::int32_t endMs() const { return m_endMs; }
    // How far the play has come, 0..1.
    double progress() const;
    // Notes hit in a row (Perfect, Great or Good; a Bad or a Miss starts again from 0).
    int combo() const { return m_combo; }
    // The run judged so far (empty for autoplay); after the end, the whole run.
    Judged judged() const;
    const std::vector<PlayPress>& presses() const;
    const JudgeSettings& settings() const { return m_settings; }
    // The song time the play ended at (for judging it again).
    std::int32_t endedAtMs() const { return m_endedAtMs; }
    // The kept play's file (empty: not kept).
    const std::string& keptPath() const { return m_keptPath; }

private:
    double songMsAt(std::chrono::nanoseconds instant) const;
    double clockSongMs(std::chrono::nanoseconds instant) const;
    void startMusic();
    void onJudged(const Outcome& outcome);
    void keep(const Outcome& outcome);
    void finish(std::int32_t atMs);

    TestPlayView& m_view;
    MediaPlayer& m_player;
    SeekablePlayer* m_seek = nullptr;
    TickTrack* m_ticks = nullptr;
    const MonotonicClock& m_clock;
    MessageTimer& m_timer;
    PlayLog* m_log;

    TestPlayRequest m_request;
    JudgeSettings m_settings{WindowSets().front()};
    std::vector<PlayNote> m_notes;
    std::unique_ptr<LiveJudge> m_judge;
    LeadIn m_lead;
    std::int32_t m_endMs = 0;
    std::int32_t m_endedAtMs = 0;
    std::chrono::nanoseconds m_t0{0};                // the clock when play began
    std::optional<std::chrono::nanoseconds> m_music; // the clock when the music was started
    bool m_running = false;
    bool m_ticksWere = false;
    std::size_t m_nextRelease = 0;
    std::size_t m_nextAutoHit = 0;
    int m_combo = 0;
    std::string m_keptPath;
};

} // namespace zuvalo::play
