#pragma once

#include "editor/ChartEditor.h"
#include "editor/PlaybackRate.h"
#include "editor/PunchIn.h"
#include "editor/Timeline.h"
#include "media/MediaPlayer.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zuvalo {
class TickTrack;
class SeekablePlayer;
class RatePlayer;
} // namespace zuvalo

namespace zuvalo::gui {

class TimelineView;

// The chart editor's playback: its music player (with the ticks, the seeking and the slower
// speeds where the player has them), the play cursor, the rate and the punch-in. While playing,
// a frame timer moves the cursor with the player and the view with the cursor, and ends a
// punch-in that has passed its out point. Errors are thrown as Error. UI thread.
class EditorPlayback : public QObject {
    Q_OBJECT
public:
    EditorPlayback(std::unique_ptr<MediaPlayer> player, editor::ChartEditor& editor,
                   editor::Timeline& timeline, TimelineView& view);
    ~EditorPlayback() override;

    // After a change of what the status line shows; after a frame (the cursor alone); after a
    // punch-in changed the notes.
    std::function<void()> onStateChanged;
    std::function<void()> onFrame;
    std::function<void()> onNotesChanged;

    MediaPlayer& player() { return *m_player; }
    const MediaPlayer& player() const { return *m_player; }
    bool hasTicks() const { return m_ticks != nullptr; }
    bool hasRates() const { return m_ratePlayer != nullptr; }
    std::int32_t cursorMs() const { return m_cursorMs; }
    bool playing() const { return m_playing; }
    bool ticksOn() const { return m_ticksOn; }
    const editor::PlaybackRate& rate() const { return m_rate; }
    const editor::PunchIn& punch() const { return m_punch; }
    editor::PunchIn& punch() { return m_punch; }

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
    void changeRate(bool (*change)(editor::PlaybackRate&));
    void toggleTicks();
    // The notes' times to the ticks, when they changed since they were last handed over.
    void followNotes();

private:
    void applyRate();
    // Throws, saying why, when the player has no music open.
    void requireMusic() const;
    void frame();
    void stateChanged();

    std::unique_ptr<MediaPlayer> m_player;
    TickTrack* m_ticks = nullptr;       // the player's ticks, when it can tick
    SeekablePlayer* m_seek = nullptr;   // the player's seek, when it can seek
    RatePlayer* m_ratePlayer = nullptr; // the player's slower speeds, when it has them
    editor::ChartEditor& m_editor;
    editor::Timeline& m_timeline;
    TimelineView& m_view;

    editor::PlaybackRate m_rate;
    editor::PunchIn m_punch;
    bool m_ticksOn = true;
    std::uint64_t m_tickRevision = 0;
    std::int32_t m_cursorMs = 0;
    bool m_playing = false;
    std::string m_cannotPlay; // why the last music opened cannot be played (empty: it can)
    QTimer m_frameTimer;
};

} // namespace zuvalo::gui
