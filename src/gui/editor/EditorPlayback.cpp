#include "gui/editor/EditorPlayback.h"

#include "base/Error.h"
#include "gui/base/ErrorBox.h"
#include "gui/editor/TimelineView.h"
#include "media/RatePlayer.h"
#include "media/SeekablePlayer.h"
#include "media/TickTrack.h"

#include <algorithm>

namespace zuvalo::gui {
namespace {

constexpr int kFrameMs = 16; // the cursor's refresh while playing

} // namespace

EditorPlayback::EditorPlayback(std::unique_ptr<MediaPlayer> player, editor::ChartEditor& editor,
                               editor::Timeline& timeline, TimelineView& view)
    : m_player(std::move(player))
    , m_ticks(dynamic_cast<TickTrack*>(m_player.get()))
    , m_seek(dynamic_cast<SeekablePlayer*>(m_player.get()))
    , m_ratePlayer(dynamic_cast<RatePlayer*>(m_player.get()))
    , m_editor(editor)
    , m_timeline(timeline)
    , m_view(view) {
    m_frameTimer.setInterval(kFrameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, GuardedSlot([this] { frame(); }));
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksOn);
    }
}

EditorPlayback::~EditorPlayback() {
    m_frameTimer.stop();
    m_player->close();
}

void EditorPlayback::stateChanged() {
    if (onStateChanged) {
        onStateChanged();
    }
}

void EditorPlayback::open(const std::string& fileName) {
    stop();
    m_player->close();
    m_cannotPlay.clear();
    m_player->setFileName(fileName);
    try {
        m_player->open();
    } catch (const std::exception& error) {
        m_cannotPlay = error.what();
        throw;
    }
    m_tickRevision = 0; // a new track: hand over the schedule again
    followNotes();
    moveCursor(0);
}

void EditorPlayback::close() {
    stop();
    m_player->close();
    m_cannotPlay.clear();
    m_tickRevision = 0; // a track to come gets the schedule again
    followNotes();
    moveCursor(0);
}

void EditorPlayback::togglePlay() {
    if (m_playing) {
        stop();
        return;
    }
    requireMusic();
    if (m_seek != nullptr) {
        m_seek->seek(m_cursorMs);
    }
    m_player->play();
    m_playing = true;
    m_frameTimer.start();
    stateChanged();
}

void EditorPlayback::requireMusic() const {
    if (m_player->isOpen()) {
        return;
    }
    if (!m_cannotPlay.empty()) {
        throw Error("The music cannot be played. " + m_cannotPlay);
    }
    throw Error("No music file is open: Ctrl+M opens one");
}

// The rate chosen goes to the player; while playing, from where the music is at once.
void EditorPlayback::applyRate() {
    if (m_ratePlayer == nullptr) {
        return;
    }
    m_ratePlayer->setPlaybackSpeed(m_rate.num(), m_rate.den(), m_rate.keepPitch());
    if (m_playing && m_seek != nullptr) {
        m_seek->seek(m_player->position());
    }
}

void EditorPlayback::startPunchIn() {
    requireMusic();
    stop();
    const std::int32_t from = m_punch.start();
    try {
        moveCursor(from);
        togglePlay();
    } catch (...) {
        m_punch.cancel();
        stateChanged();
        throw;
    }
}

void EditorPlayback::stop() {
    m_punch.cancel();
    if (!m_playing) {
        stateChanged();
        return;
    }
    m_playing = false;
    m_frameTimer.stop();
    if (m_player->isOpen()) {
        m_player->stop();
        m_cursorMs = m_player->position();
        m_view.setCursorMs(m_cursorMs);
    }
    stateChanged();
}

void EditorPlayback::setPunchPoint(bool in) {
    if (in) {
        m_punch.setIn(m_cursorMs);
    } else {
        m_punch.setOut(m_cursorMs);
    }
    stateChanged();
}

void EditorPlayback::moveCursor(std::int32_t ms) {
    m_cursorMs = std::max(ms, 0);
    if (m_seek != nullptr && m_player->isOpen()) {
        m_seek->seek(m_cursorMs);
        m_cursorMs = m_playing ? m_player->position() : m_cursorMs;
    }
    m_view.setCursorMs(m_cursorMs);
    if (m_playing) {
        m_timeline.follow(m_cursorMs);
    } else {
        m_timeline.reveal(m_cursorMs);
    }
    m_view.update();
    stateChanged();
}

std::int32_t EditorPlayback::endMs() const {
    std::int32_t end = m_editor.notes().empty() ? 0 : m_editor.notes().back().timeMs;
    if (m_player->isOpen()) {
        end = std::max(end, m_player->length());
    }
    return end;
}

void EditorPlayback::changeRate(bool (*change)(editor::PlaybackRate&)) {
    if (m_ratePlayer != nullptr && change(m_rate)) {
        applyRate();
    }
    stateChanged();
}

void EditorPlayback::toggleTicks() {
    m_ticksOn = !m_ticksOn;
    if (m_ticks != nullptr) {
        m_ticks->setTicksEnabled(m_ticksOn);
    }
    stateChanged();
}

void EditorPlayback::followNotes() {
    if (m_ticks != nullptr && m_tickRevision != m_editor.revision()) {
        m_ticks->setTickTimes(m_editor.tickTimes());
        m_tickRevision = m_editor.revision();
    }
}

// While playing: the cursor follows the player, and the view follows the cursor.
void EditorPlayback::frame() {
    if (!m_playing) {
        return;
    }
    m_cursorMs = m_player->position();
    m_view.setCursorMs(m_cursorMs);
    m_timeline.follow(m_cursorMs);
    m_view.update();
    if (m_punch.passed(m_cursorMs)) {
        // The range has been played through: its notes become the presses, and playback stops.
        m_punch.finish(m_editor);
        stop();
        if (onNotesChanged) {
            onNotesChanged();
        }
        return;
    }
    if (m_cursorMs >= m_player->length()) {
        stop();
        return;
    }
    if (onFrame) {
        onFrame();
    }
}

} // namespace zuvalo::gui
