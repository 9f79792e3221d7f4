/*
 * Matches key presses to notes and grades each match by its distance in time. The LiveJudge
 * constructor sorts the notes into one time-ordered list per lane and one list for the whole
 * chart; press() searches the first, advance() walks the second. What lasts is the raw presses,
 * the strays and which press took which note; judged() works the outcomes out again from these, so
 * a Miss returned by advance() is a report and not a stored verdict. JudgeRun drives the same
 * class, which keeps live and repeated judging in agreement.
 */
#include "play/Judge.h"

#include "base/Error.h"
#include "stepdata/Lanes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

namespace zuvalo::play {
namespace {

// Errors are whole ms and the windows products of a rate: a limit such as 90 ms at 0.7x must
// hold an error of exactly 63 ms however the product rounds.
constexpr double kEdgeSlackMs = 1e-6;

// Widened to 64 bits before subtracting, since the difference of two 32-bit times can overflow 32
// bits.
std::int64_t RawError(const PlayNote& note, const PlayPress& press, std::int32_t offsetMs) {
    return std::int64_t{press.songMs} - note.timeMs - offsetMs;
}

std::int32_t Clamped(std::int64_t ms) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        ms, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// At rate 0.75 a limit of 135 becomes 101.25 ms of song time and an outermost window of 180
// becomes 135.
std::array<double, 5> SongWindowsMs(const JudgeSettings& settings) {
    std::array<double, 5> windows{};
    for (std::size_t i = 0; i < settings.windows.limitsMs.size(); ++i) {
        windows[i] = settings.windows.limitsMs[i] * settings.rate;
    }
    windows[4] = settings.windows.missBeyondMs * settings.rate;
    return windows;
}

LiveJudge::LiveJudge(std::vector<PlayNote> notes, const JudgeSettings& settings)
    : m_notes(std::move(notes))
    , m_settings(settings)
    , m_laneNotes(kLanes.size())
    , m_takenBy(m_notes.size()) {
    // Written as !(rate > 0) so that NaN, which fails every comparison, is refused too; isfinite()
    // then stops infinity.
    if (!(settings.rate > 0) || !std::isfinite(settings.rate)) {
        throw Error("cannot judge a play at rate " + std::to_string(settings.rate) +
                    ": the rate must be positive");
    }
    m_windowsMs = SongWindowsMs(settings);
    // Every note's window closes the same time after it, so time order is close order.
    m_byClose.resize(m_notes.size());
    std::iota(m_byClose.begin(), m_byClose.end(), std::size_t{0});
    // Stable, so notes at the same time keep their given order and the lower index is taken first.
    std::stable_sort(m_byClose.begin(), m_byClose.end(), [this](std::size_t a, std::size_t b) {
        return m_notes[a].timeMs < m_notes[b].timeMs;
    });
    // Filling the lanes in m_byClose order leaves each lane sorted by time, which the binary
    // search in press() needs. A note with a lane outside kLanes joins no lane list, so no press
    // can take it, but it still closes as a Miss.
    for (const std::size_t i : m_byClose) {
        const int lane = m_notes[i].lane;
        if (lane >= 0 && static_cast<std::size_t>(lane) < kLanes.size()) {
            m_laneNotes[static_cast<std::size_t>(lane)].push_back(i);
        }
    }
}

double LiveJudge::closeMs(std::size_t note) const {
    return double(m_notes[note].timeMs) + m_settings.offsetMs + m_windowsMs[4];
}

// The limits are tried from tightest to widest. With Standard at rate 1, an error of -50 fails 22
// and 45 and holds for 90, so i = 2 gives Good. When none of the four holds the result stays Miss,
// though the press has still used up the note.
Outcome LiveJudge::judgeNote(std::size_t note, std::size_t press) const {
    const std::int64_t error = RawError(m_notes[note], m_presses[press], m_settings.offsetMs);
    const double distance = std::abs(double(error));
    Judgement judgement = Judgement::Miss;
    for (std::size_t i = 0; i < 4; ++i) {
        if (distance <= m_windowsMs[i] + kEdgeSlackMs) {
            judgement = static_cast<Judgement>(i);
            break;
        }
    }
    return Outcome{judgement, note, press, Clamped(error)};
}

// The press is stored before it is matched, because judgeNote() reads it back from m_presses by
// index. With Standard at rate 1, offset 0 and lane notes at 1000 and 1200, a press at 1150
// searches 970 to 1330 and takes the note at 1000: the earliest free note wins, not the nearest,
// and its error of 150 makes it a Miss.
Outcome LiveJudge::press(int lane, std::int32_t songMs) {
    const std::size_t index = m_presses.size();
    m_presses.push_back(PlayPress{lane, songMs});
    if (lane >= 0 && static_cast<std::size_t>(lane) < kLanes.size()) {
        const auto& notes = m_laneNotes[static_cast<std::size_t>(lane)];
        // The notes whose error e = songMs - time - offset has |e| <= the outermost window.
        const double centre = double(songMs) - m_settings.offsetMs;
        const double reach = m_windowsMs[4] + kEdgeSlackMs;
        auto it = std::lower_bound(
            notes.begin(), notes.end(), centre - reach,
            [this](std::size_t note, double ms) { return double(m_notes[note].timeMs) < ms; });
        for (; it != notes.end() && double(m_notes[*it].timeMs) <= centre + reach; ++it) {
            if (!m_takenBy[*it]) {
                m_takenBy[*it] = index;
                return judgeNote(*it, index);
            }
        }
    }
    m_strays.push_back(Outcome{Judgement::Stray, std::nullopt, index, 0});
    return m_strays.back();
}

std::vector<Outcome> LiveJudge::advance(std::int32_t songMs) {
    std::vector<Outcome> missed;
    // m_advanced lets the first call through even when `songMs` equals the initial m_nowMs.
    if (m_advanced && songMs <= m_nowMs) {
        return missed;
    }
    m_advanced = true;
    m_nowMs = songMs;
    // m_closed only moves forward, so no note is reported twice. The comparison is strict: a note
    // at 2000 with offset 12 and a window of 180 closes at 2192 and is reported from 2193 on.
    for (; m_closed < m_byClose.size() && closeMs(m_byClose[m_closed]) < songMs; ++m_closed) {
        const std::size_t note = m_byClose[m_closed];
        if (!m_takenBy[note]) {
            missed.push_back(Outcome{Judgement::Miss, note, std::nullopt, 0});
        }
    }
    return missed;
}

Judged LiveJudge::judged() const {
    Judged out;
    out.notes.resize(m_notes.size());
    for (std::size_t i = 0; i < m_notes.size(); ++i) {
        // A taken note is looked at first, so a press handled after its note was reported missed
        // still decides the outcome.
        if (m_takenBy[i]) {
            out.notes[i] = judgeNote(i, *m_takenBy[i]);
        } else if (m_advanced && closeMs(i) < m_nowMs) {
            out.notes[i] = Outcome{Judgement::Miss, i, std::nullopt, 0};
        }
    }
    out.strays = m_strays;
    return out;
}

Judged JudgeRun(const std::vector<PlayNote>& notes, const std::vector<PlayPress>& presses,
                const JudgeSettings& settings, std::int32_t endSongMs) {
    LiveJudge judge(notes, settings);
    // All presses can go in before the one advance() because press() never looks at m_nowMs or
    // m_closed.
    for (const PlayPress& press : presses) {
        judge.press(press.lane, press.songMs);
    }
    judge.advance(endSongMs);
    return judge.judged();
}

} // namespace zuvalo::play
