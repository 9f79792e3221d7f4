#pragma once

#include "gui/editor/WaveformWorker.h"

#include <QString>

#include <string>

class QObject;

namespace zuvalo::editor {
class Playback;
}

namespace zuvalo::gui {

class EditorOnsets;
class TimelineView;

// The music file the chart editor edits against: opened on the player, its waveform made on a
// worker thread and its onsets looked for. A file the player cannot open (no sound output) is
// still the music for its waveform and the tempo search; that it cannot be played is said
// once. UI thread.
class EditorMusic {
public:
    // `receiver`: the UI thread's object the waveform is posted to; it outlives this.
    EditorMusic(editor::Playback& playback, TimelineView& view, EditorOnsets& onsets,
                QObject& receiver);

    // Where waveforms come from; without one the waveform column stays empty. Applies from the
    // next music file opened.
    void setWaveformSource(WaveformWorker::Source source) { m_waves.setSource(std::move(source)); }
    // Opens `fileName` on the player and makes it the music; false when it is not a file (the
    // error is shown). Then readMusic starts its waveform and its onsets.
    bool open(const QString& fileName);
    void readMusic();
    // The waveform and the onsets stop being made (the editor going).
    void stop();
    // Closes the music: its waveform, its onsets and the player's file go.
    void close();

    // The music file (empty: none), played or not, as the system's calls take it.
    const std::string& file() const { return m_file; }

private:
    editor::Playback& m_playback;
    TimelineView& m_view;
    EditorOnsets& m_onsets;
    WaveformWorker m_waves;
    std::string m_file;
};

} // namespace zuvalo::gui
