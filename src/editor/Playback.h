#pragma once

#include "editor/ChartEditor.h"
#include "editor/PlaybackRate.h"
#include "editor/PunchIn.h"
#include "editor/Timeline.h"
#include "media/MediaPlayer.h"
#include "timers/MessageTimer.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zuvalo {
class TickTrack;
class SeekablePlayer;
class RatePlayer;
} // namespace zuvalo

namespace zuvalo::editor {

// Where the play cursor is drawn. The window's timeline view implements it; tests record it.
class CursorView {
public:
    // The cursor is at `ms` (song time); the view shows it and repaints.
    virtual void showCursor(std::int32_t ms) = 0;

protected:
    ~CursorView() = default;
};

// The chart editor's playback: its music player (with the ticks, the seeking and the slower
// speeds where the player has them), the play cursor, the rate and the punch-in. While playing,
// the frame timer moves the cursor with the player and the timeline with the cursor, and ends a
// punch-in that has passed its out point, or the playback at the music's end. Errors are thrown
// as Error. No Qt; UI thread.
class Playback {
public:
    // The cursor's refresh while playing.
    static constexpr int kFrameMs = 16;

    // `frameTimer` is set to kFrameMs and ticks frame(); all of them must outlive this.
    Playback(MediaPlayer& player, ChartEditor& editor, Timeline& timeline, CursorView& view,
             MessageTimer& frameTimer);
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;
    ~Playback();

    // After a change of what the status line shows; after a frame (the cursor alone); after a
    // punch-in changed the notes.
    std::function<void()> onStateChanged;
    std::function<void()> onFrame;
    std::function<void()> onNotesChanged;

    MediaPlayer& player() { return m_player; }
    const MediaPlayer& player() const { return m_player; }
    bool hasTicks() const { return m_ticks != nullptr; }
    bool hasRates() const { return m_ratePlayer != nullptr; }
    std::int32_t cursorMs() const { return m_cursorMs; }
    bool playing() const { return m_playing; }
    bool ticksOn() const { return m_ticksOn; }
    const PlaybackRate& rate() const { return m_rate; }
    const PunchIn& punch() const { return m_punch; }
    PunchIn& punch() { return m_punch; }

    // Stops, then opens `fileName` (the player's name for it) with the cursor at its start. When
    // the player cannot open it, throws, and Space and R then say why the music does not play.
    void open(const std::string& fileName);
    // Stops and closes the music: the chart is then edited without it.
    void close();
    void togglePlay();
    // Stopped before its out point, a punch-in changes nothing.
    void stop();
    // R: playback from before the in point at the current rate, the lane keys collected.
    void startPunchIn();
    // I and O: the punch-in's in (out) point at the cursor.
    void setPunchPoint(bool in);
    void moveCursor(std::int32_t ms);
    // The end of the music, or the last note's time when that is later.
    std::int32_t endMs() const;
    // A change of the rate (`change` says whether it changed), to the player at once.
    void changeRate(bool (*change)(PlaybackRate&));
    void toggleTicks();
    // The notes' times to the ticks, when they changed since they were last handed over.
    void followNotes();
    // Throws, saying why, when the player has no music open.
    void requireMusic() const;

    // One frame while playing (the frame timer's tick): the cursor follows the player.
    void frame();

private:
    void applyRate();
    void stateChanged();
    void showCursor();

    MediaPlayer& m_player;
    TickTrack* m_ticks = nullptr;       // the player's ticks, when it can tick
    SeekablePlayer* m_seek = nullptr;   // the player's seek, when it can seek
    RatePlayer* m_ratePlayer = nullptr; // the player's slower speeds, when it has them
    ChartEditor& m_editor;
    Timeline& m_timeline;
    CursorView& m_view;
    MessageTimer& m_frameTimer;

    PlaybackRate m_rate;
    PunchIn m_punch;
    bool m_ticksOn = true;
    std::uint64_t m_tickRevision = 0;
    std::int32_t m_cursorMs = 0;
    bool m_playing = false;
    std::string m_cannotPlay; // why the last music opened cannot be played (empty: it can)
};

} // namespace zuvalo::editor
