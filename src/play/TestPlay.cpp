/*
 * Runs a play from start through repeated ticks to finish, all three working on the same song
 * time. Key presses and the misses found by tick or finish meet in onJudged, which updates the
 * combo, writes to the log and then tells the view. Song time comes from the clock until the music
 * starts and from the player after that. Autoplay goes round the judge and the log.
 */
#include "play/TestPlay.h"

#include "base/Error.h"
#include "media/SeekablePlayer.h"
#include "media/TickTrack.h"
#include "stepdata/Lanes.h"

#include <algorithm>
#include <cmath>

namespace zuvalo::play {

// Seeking and ticks are optional abilities of the player: a pointer stays null when the player
// lacks one, and each use checks for that. The judge starts with no notes so that judged() and
// presses() work before the first start.
TestPlay::TestPlay(TestPlayView& view, MediaPlayer& player, const MonotonicClock& clock,
                   MessageTimer& timer, PlayLog* log)
    : m_view(view)
    , m_player(player)
    , m_seek(dynamic_cast<SeekablePlayer*>(&player))
    , m_ticks(dynamic_cast<TickTrack*>(&player))
    , m_clock(clock)
    , m_timer(timer)
    , m_log(log)
    , m_judge(std::make_unique<LiveJudge>(std::vector<PlayNote>{}, m_settings)) {
    m_timer.SetEnabled(false);
    m_timer.SetInterval(kTickMs);
    m_timer.OnTimer = [this] {
        tick();
    };
}

// Ends without finish(), so the view gets no ended() call. The timer outlives this object, so its
// callback, which holds this, has to be cleared.
TestPlay::~TestPlay() {
    m_timer.SetEnabled(false);
    m_timer.OnTimer = nullptr;
    if (m_running && m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksWere);
    }
    if (m_log != nullptr) {
        m_log->finish();
    }
}

void TestPlay::start(TestPlayRequest request) {
    if (m_running) {
        stop();
    }
    // Written as a negation so that NaN is refused too. A play that was running has already been
    // ended by now.
    if (!(request.rate > 0)) {
        throw Error("The playback rate must be above 0");
    }
    m_request = std::move(request);
    m_settings = JudgeSettings{m_request.windows, m_request.rate, m_request.offsetMs};
    m_notes = NotesFrom(m_request.notes, m_request.cursorMs);
    m_request.notes.clear();
    m_judge = std::make_unique<LiveJudge>(m_notes, m_settings);
    m_lead = LeadInFor(m_request.cursorMs, m_request.rate);
    // A length of -1 tells PlayEndMs that there is no music.
    m_endMs = PlayEndMs(m_notes, m_request.cursorMs, m_player.isOpen() ? m_player.length() : -1);
    m_endedAtMs = m_lead.startMs;
    m_nextRelease = 0;
    m_nextAutoHit = 0;
    m_combo = 0;
    m_music.reset();
    m_keptPath.clear();

    if (m_player.isOpen()) {
        m_player.stop();
        if (m_seek != nullptr) {
            m_seek->seek(m_lead.musicFromMs);
        }
    }
    if (m_ticks != nullptr) {
        // The game plays no ticks.
        m_ticksWere = m_ticks->ticksEnabled();
        m_ticks->setTicksEnabled(false);
    }
    if (m_log != nullptr && !m_request.autoplay) {
        try {
            m_keptPath = m_log->start(HeaderFor(m_request.chart, m_settings));
        } catch (const std::exception& error) {
            m_view.notice(std::string("This play is not kept: ") + error.what());
        }
    }
    // Set only once the judge and player are prepared, so a failure in those steps leaves no play
    // running.
    m_running = true;
    m_t0 = m_clock.now();
    if (m_lead.silenceMs <= 0) {
        startMusic();
    }
    m_timer.SetEnabled(true);
    // A note right at the cursor is due at the very start, so the first tick does not wait for the
    // timer.
    tick();
}

void TestPlay::startMusic() {
    // Recorded even with no track open, so that tick() does not come here again.
    m_music = m_clock.now();
    if (m_player.isOpen()) {
        m_player.play();
    }
}

// From a start of -600 at rate 0.5, 400 real ms later the song is at -400.
double TestPlay::clockSongMs(std::chrono::nanoseconds instant) const {
    const double realMs = std::chrono::duration<double, std::milli>(instant - m_t0).count();
    return m_lead.startMs + realMs * m_request.rate;
}

double TestPlay::songMsAt(std::chrono::nanoseconds instant) const {
    if (!m_music || instant < *m_music || !m_player.isOpen()) {
        // Before the music (or with none), song time is the clock's.
        const double clock = clockSongMs(instant);
        // The music starts on a tick, which may come a little late. If it starts from 0 and a key
        // went down when the clock already said 2, the press is held at 0, as the song had not
        // moved on.
        return m_music && m_player.isOpen()
                   ? std::min(clock, static_cast<double>(m_lead.musicFromMs))
                   : clock;
    }
    // Unrounded, so a press is judged by the millisecond nearest to it, not the one it falls in.
    return m_player.exactPositionAt(instant);
}

double TestPlay::songMsNow() const {
    if (!m_running) {
        return m_endedAtMs;
    }
    if (m_music && m_player.isOpen()) {
        return m_player.position();
    }
    return clockSongMs(m_clock.now());
}

double TestPlay::progress() const {
    const double span = m_endMs - m_lead.startMs;
    // Nothing to play counts as complete, which also covers the time before the first start.
    if (span <= 0) {
        return 1.0;
    }
    return std::clamp((songMsNow() - m_lead.startMs) / span, 0.0, 1.0);
}

void TestPlay::press(int lane, std::chrono::nanoseconds instant) {
    if (!m_running || lane < 0 || lane >= static_cast<int>(kLanes.size())) {
        return;
    }
    // Lit before the autoplay check, so keys still light their receptors there without being
    // judged.
    m_view.lightLane(lane);
    if (m_request.autoplay) {
        return;
    }
    const auto songMs = static_cast<std::int32_t>(std::lround(songMsAt(instant)));
    onJudged(m_judge->press(lane, songMs));
}

void TestPlay::onJudged(const Outcome& outcome) {
    switch (outcome.judgement) {
    case Judgement::Perfect:
    case Judgement::Great:
    case Judgement::Good:
        ++m_combo;
        break;
    case Judgement::Bad:
    case Judgement::Miss:
        m_combo = 0;
        break;
    // A stray press neither adds to the combo nor breaks it.
    case Judgement::Stray:
        break;
    }
    keep(outcome);
    m_view.showJudgement(outcome);
}

void TestPlay::keep(const Outcome& outcome) {
    if (m_log == nullptr || !m_log->isOpen()) {
        return;
    }
    try {
        m_log->write(RowOf(outcome, m_judge->notes(), m_judge->presses()));
    } catch (const std::exception& error) {
        // A failed write becomes a notice, so the play itself goes on.
        m_view.notice(std::string("This play is no longer kept: ") + error.what());
    }
}

void TestPlay::tick() {
    if (!m_running) {
        return;
    }
    if (!m_music && clockSongMs(m_clock.now()) >= m_lead.musicFromMs) {
        startMusic();
    }
    const double now = songMsNow();
    // Several notes can fall due in one tick, hence the loop; it can stop at the first that is not
    // due because m_notes is in time order.
    while (m_nextRelease < m_notes.size() && m_notes[m_nextRelease].timeMs - kRiseMs <= now) {
        m_view.releaseNote(m_nextRelease++);
    }
    if (m_request.autoplay) {
        while (m_nextAutoHit < m_notes.size() && m_notes[m_nextAutoHit].timeMs <= now) {
            m_view.lightLane(m_notes[m_nextAutoHit++].lane);
            ++m_combo;
        }
    } else {
        // Rounded down so that no window closes early: 99.9 counts as 99, and -0.5 as -1 where a
        // plain cast would give 0.
        for (const Outcome& miss : m_judge->advance(static_cast<std::int32_t>(std::floor(now)))) {
            onJudged(miss);
        }
    }
    if (now >= m_endMs) {
        // Ends at the planned time rather than at now, so a late tick does not shift endedAtMs().
        finish(m_endMs);
    }
}

void TestPlay::stop() {
    if (m_running) {
        finish(static_cast<std::int32_t>(std::floor(songMsNow())));
    }
}

// The last misses are judged before the log is finished, so that they are kept too. The view is
// told last, when running() is already false and songMsNow() stays at atMs.
void TestPlay::finish(std::int32_t atMs) {
    m_endedAtMs = atMs;
    if (!m_request.autoplay) {
        for (const Outcome& miss : m_judge->advance(atMs)) {
            onJudged(miss);
        }
    }
    m_running = false;
    m_timer.SetEnabled(false);
    if (m_player.isOpen()) {
        m_player.stop();
    }
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksWere);
    }
    if (m_log != nullptr) {
        try {
            m_log->finish();
        } catch (const std::exception& error) {
            m_view.notice(std::string("This play could not be kept whole: ") + error.what());
        }
    }
    m_view.ended();
}

Judged TestPlay::judged() const {
    return m_judge->judged();
}

const std::vector<PlayPress>& TestPlay::presses() const {
    return m_judge->presses();
}

} // namespace zuvalo::play
