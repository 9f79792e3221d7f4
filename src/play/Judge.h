#pragma once

#include "play/Judgement.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zuvalo::play {

// A note to be played: its time (song ms) and its lane, an index into kLanes (0..5).
struct PlayNote {
    std::int32_t timeMs;
    int lane;
};

// A lane key pressed, raw: its lane (index into kLanes) and the song time (ms) at the key's own
// instant, not at the moment the press was handled.
struct PlayPress {
    int lane;
    std::int32_t songMs;
};

// How a run is judged.
struct JudgeSettings {
    WindowSet windows;
    // The playback rate (> 0). The windows hold in real time: a window of w ms is w * rate ms of
    // song time. Errors stay in song ms.
    double rate = 1.0;
    // Taken off every error (song ms): the author's kept calibration; 0 for none. A press at
    // note + offsetMs has error 0.
    std::int32_t offsetMs = 0;
};

// One judgement: a note's (with the press that took it, if any) or a stray press's.
struct Outcome {
    Judgement judgement = Judgement::Miss;
    std::optional<std::size_t> note;  // index into the notes; none for a stray
    std::optional<std::size_t> press; // index into the presses; none for a note never pressed
    std::int32_t errorMs = 0; // press - note - offset (song ms, early negative); 0 unless both set
};

// A whole run judged.
struct Judged {
    // One per note, in the notes' order; empty for a note not reached (play ended before its
    // window closed and it was not pressed).
    std::vector<std::optional<Outcome>> notes;
    std::vector<Outcome> strays; // in press order
};

// The windows in song ms at `settings.rate`: Perfect..Bad's limits, then the outermost (the
// results draw them as bands).
std::array<double, 5> SongWindowsMs(const JudgeSettings& settings);

// The whole run judged again from its raw presses (pure). Each press, in the given order, takes
// the earliest note of its lane not yet taken whose error is within the outermost window; a
// press that takes none is a stray. A note not taken whose outermost window closed before
// `endSongMs` (where play ended) is a Miss; one whose window was still open is not reached.
// Throws Error when the rate is not positive.
Judged JudgeRun(const std::vector<PlayNote>& notes, const std::vector<PlayPress>& presses,
                const JudgeSettings& settings, std::int32_t endSongMs);

// The same judging, live, as the play goes (UI thread): press() judges a press at once (what the
// view shows under the receptor), advance() reports the notes whose window closed unpressed.
// After any sequence of calls, judged() equals JudgeRun over the presses so far with the last
// advance's time as the end. A press handled late (stamped before an advance that already
// reported its note missed) still takes that note: its outcome replaces the Miss.
// press() and advance() cost O(log notes) plus the notes they pass; judged() O(notes).
class LiveJudge {
public:
    // Throws Error when the rate is not positive.
    LiveJudge(std::vector<PlayNote> notes, const JudgeSettings& settings);

    // Judges a press of `lane` (index into kLanes; any other value is a stray) at `songMs`
    // (the key's own instant) and keeps it raw.
    Outcome press(int lane, std::int32_t songMs);
    // Song time has reached `songMs`: returns, in note time order, a Miss for each note not
    // pressed whose outermost window has closed (ended before `songMs`) since the last call.
    // Time going back is ignored.
    std::vector<Outcome> advance(std::int32_t songMs);

    // The run so far, as JudgeRun judges it.
    Judged judged() const;
    const std::vector<PlayNote>& notes() const { return m_notes; }
    const std::vector<PlayPress>& presses() const { return m_presses; }
    const JudgeSettings& settings() const { return m_settings; }

private:
    Outcome judgeNote(std::size_t note, std::size_t press) const;
    double closeMs(std::size_t note) const;

    std::vector<PlayNote> m_notes;
    JudgeSettings m_settings;
    std::array<double, 5> m_windowsMs{};
    // Per lane, the note indexes in time order.
    std::vector<std::vector<std::size_t>> m_laneNotes;
    // All note indexes in order of their window's close.
    std::vector<std::size_t> m_byClose;
    std::size_t m_closed = 0; // m_byClose[0, m_closed) have closed
    std::int32_t m_nowMs = INT32_MIN;
    bool m_advanced = false;

    std::vector<PlayPress> m_presses;
    std::vector<std::optional<std::size_t>> m_takenBy; // per note: the press that took it
    std::vector<Outcome> m_strays;
};

} // namespace zuvalo::play
