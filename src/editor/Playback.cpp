/*
 * Drives a music player and keeps the cursor, timeline and tick schedule in step with it.
 * togglePlay() starts the player and the frame timer; each tick then reads the player's position,
 * moves the view and checks whether a punch-in or the music has ended. Every way of ending
 * playback goes through stop(), which also cancels a punch-in, so a completed one has to be
 * finished first. Abilities the player lacks are null pointers, tested before use.
 */
#include "editor/Playback.h"

#include "base/Error.h"
#include "editor/CommandKeys.h"
#include "media/RatePlayer.h"
#include "media/SeekablePlayer.h"
#include "media/TickTrack.h"

#include <algorithm>

namespace zuvalo::editor {

Playback::Playback(MediaPlayer& player, ChartEditor& editor, Timeline& timeline, CursorView& view,
                   MessageTimer& frameTimer)
    : m_player(player)
    , m_ticks(dynamic_cast<TickTrack*>(&player))
    , m_seek(dynamic_cast<SeekablePlayer*>(&player))
    , m_ratePlayer(dynamic_cast<RatePlayer*>(&player))
    , m_editor(editor)
    , m_timeline(timeline)
    , m_view(view)
    , m_frameTimer(frameTimer) {
    m_frameTimer.SetEnabled(false);
    m_frameTimer.SetInterval(kFrameMs);
    m_frameTimer.OnTimer = [this] {
        frame();
    };
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksOn);
    }
}

void Playback::showCursor() {
    m_view.showCursor(m_cursorMs);
}

// The timer outlives this object and its callback holds `this`, so it is switched off here.
Playback::~Playback() {
    m_frameTimer.SetEnabled(false);
    m_player.close();
}

void Playback::stateChanged() {
    if (onStateChanged) {
        onStateChanged();
    }
}

void Playback::open(const std::string& fileName) {
    // Stopping comes before closing, because stop() reads the final cursor position only from a
    // player that is still open.
    stop();
    m_player.close();
    m_cannotPlay.clear();
    m_player.setFileName(fileName);
    try {
        m_player.open();
    } catch (const std::exception& error) {
        // Kept for requireMusic(), which repeats the reason when playback is asked for later.
        m_cannotPlay = error.what();
        throw;
    }
    m_tickRevision = 0; // a new track: hand over the schedule again
    followNotes();
    moveCursor(0);
}

void Playback::close() {
    stop();
    m_player.close();
    m_cannotPlay.clear();
    m_tickRevision = 0; // a track to come gets the schedule again
    followNotes();
    moveCursor(0);
}

void Playback::togglePlay() {
    if (m_playing) {
        stop();
        return;
    }
    requireMusic();
    // The cursor may have moved since the player last stood still; a player that cannot seek
    // starts from wherever it is.
    if (m_seek != nullptr) {
        m_seek->seek(m_cursorMs);
    }
    m_player.play();
    m_playing = true;
    m_frameTimer.SetEnabled(true);
    stateChanged();
}

void Playback::requireMusic() const {
    if (m_player.isOpen()) {
        return;
    }
    if (!m_cannotPlay.empty()) {
        throw Error("The music cannot be played. " + m_cannotPlay);
    }
    throw Error("No music file is open: " + std::string(KeyOf("file.openMusic")) + " opens one");
}

// The rate chosen goes to the player; while playing, from where the music is at once.
void Playback::applyRate() {
    if (m_ratePlayer == nullptr) {
        return;
    }
    m_ratePlayer->setPlaybackSpeed(m_rate.num(), m_rate.den(), m_rate.keepPitch());
    if (m_playing && m_seek != nullptr) {
        m_seek->seek(m_player.position());
    }
}

void Playback::startPunchIn() {
    requireMusic();
    // stop() cancels any punch-in, so it has to run before m_punch.start() or it would end the new
    // one. Missing music is reported earlier still, leaving current playback alone, while a bad
    // range throws only after playback has stopped.
    stop();
    const std::int32_t from = m_punch.start();
    // The punch-in is already active here, so a failed seek or start must cancel it, or it would
    // stay active with no playback to end it.
    try {
        moveCursor(from);
        togglePlay();
    } catch (...) {
        m_punch.cancel();
        stateChanged();
        throw;
    }
}

void Playback::stop() {
    m_punch.cancel();
    if (!m_playing) {
        stateChanged();
        return;
    }
    // Cleared before the callbacks run, so a listener asking playing() is told false.
    m_playing = false;
    m_frameTimer.SetEnabled(false);
    if (m_player.isOpen()) {
        m_player.stop();
        m_cursorMs = m_player.position();
        showCursor();
    }
    stateChanged();
}

void Playback::setPunchPoint(bool in) {
    if (in) {
        m_punch.setIn(m_cursorMs);
    } else {
        m_punch.setOut(m_cursorMs);
    }
    stateChanged();
}

void Playback::moveCursor(std::int32_t ms) {
    m_cursorMs = std::max(ms, 0);
    if (m_seek != nullptr && m_player.isOpen()) {
        m_seek->seek(m_cursorMs);
        // While playing, the player's own position after the seek counts; when stopped, the cursor
        // keeps the time asked for.
        m_cursorMs = m_playing ? m_player.position() : m_cursorMs;
    }
    if (m_playing) {
        m_timeline.follow(m_cursorMs);
    } else {
        m_timeline.reveal(m_cursorMs);
    }
    showCursor();
    stateChanged();
}

std::int32_t Playback::endMs() const {
    std::int32_t end = m_editor.notes().empty() ? 0 : m_editor.notes().back().timeMs;
    if (m_player.isOpen()) {
        end = std::max(end, m_player.length());
    }
    return end;
}

void Playback::changeRate(bool (*change)(PlaybackRate&)) {
    // Without a rate player `change` is not called, so the rate shown never differs from what is
    // heard.
    if (m_ratePlayer != nullptr && change(m_rate)) {
        applyRate();
    }
    stateChanged();
}

void Playback::toggleTicks() {
    m_ticksOn = !m_ticksOn;
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksOn);
    }
    stateChanged();
}

void Playback::followNotes() {
    // The revision check spares handing over an unchanged schedule; open() and close() reset the
    // stored number to force a fresh one.
    if (m_ticks != nullptr && m_tickRevision != m_editor.revision()) {
        m_ticks->setTickTimes(m_editor.tickTimes());
        m_tickRevision = m_editor.revision();
    }
}

// While playing: the cursor follows the player, and the view follows the cursor.
void Playback::frame() {
    if (!m_playing) {
        return;
    }
    m_cursorMs = m_player.position();
    m_timeline.follow(m_cursorMs);
    showCursor();
    // Tested before the music's end: with the out point and the length both at 60000, the other
    // order would stop first and throw the presses away.
    if (m_punch.passed(m_cursorMs)) {
        // The range has been played through: its notes become the presses, and playback stops.
        m_punch.finish(m_editor);
        stop();
        if (onNotesChanged) {
            onNotesChanged();
        }
        return;
    }
    if (m_cursorMs >= m_player.length()) {
        stop();
        return;
    }
    if (onFrame) {
        onFrame();
    }
}

} // namespace zuvalo::editor
