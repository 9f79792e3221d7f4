#pragma once

#include "editor/ChartEditor.h"
#include "editor/PlaybackRate.h"
#include "editor/PunchIn.h"
#include "editor/Timeline.h"
#include "media/MediaPlayer.h"
#include "media/Waveform.h"
#include "stepdata/StepText.h"

#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QLabel;
class QListWidget;
class QKeyEvent;

namespace zuvalo {
class TickTrack;
class SeekablePlayer;
class RatePlayer;
} // namespace zuvalo

namespace zuvalo::gui {

class Dialogs;
class TimelineView;

// The chart editor window: a chart on a vertical timeline against its music, with assist ticks,
// selection, edits, undo and saving. Its rules live in editor::ChartEditor and editor::Timeline;
// this is the layout, the keys and the wiring to the player. UI thread.
class ChartEditorWindow : public QWidget {
    Q_OBJECT
public:
    // The answer to "save the changes?" before the chart is closed or replaced.
    enum class UnsavedAnswer { Save, Discard, Cancel };
    using UnsavedQuestion = std::function<UnsavedAnswer(QWidget* parent)>;

    ChartEditorWindow(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs,
                      QWidget* parent = nullptr);
    ~ChartEditorWindow() override;

    // Makes a track's outline on a worker thread (ComputeWaveform in the program); throws
    // Error when it cannot.
    using WaveformSource =
        std::function<Waveform(const std::string& path, const std::atomic<bool>& cancel)>;

    // Replaces the default question box (tests answer by themselves).
    void setUnsavedQuestion(UnsavedQuestion question) { m_askUnsaved = std::move(question); }
    // Where waveforms come from; without one the waveform column stays empty. Applies from the
    // next music file opened.
    void setWaveformSource(WaveformSource source) { m_waveformSource = std::move(source); }

    // Opens a chart (after asking about unsaved changes; false when cancelled or it failed: the
    // error is shown), with its music when it is a take of the take journal, and a music file
    // (false when it failed).
    bool openChart(const QString& fileName);
    bool openMusic(const QString& fileName);
    // Opens a chart held elsewhere (the recorder's take, the previewer's chart), not saved
    // anywhere yet, after asking about unsaved changes; then `music` when it is not empty.
    bool openSteps(const StepList& steps, const QString& music);
    // Closes the music file and its waveform: the chart is then edited without music.
    void closeMusic();
    // The files the editor starts on (empty: none; a music file given wins over a take's). A
    // chart that does not exist yet starts empty under that name, saved there by Ctrl+S.
    void openFiles(const QString& chart, const QString& music);

    editor::ChartEditor& chartEditor() { return m_editor; }
    editor::Timeline& timeline() { return m_timeline; }
    TimelineView& view() { return *m_view; }
    MediaPlayer& player() { return *m_player; }
    const editor::PlaybackRate& playbackRate() const { return m_rate; }
    const editor::PunchIn& punchIn() const { return m_punch; }
    std::int32_t cursorMs() const;
    bool playing() const { return m_playing; }
    QString statusText() const;
    QListWidget& unreadableLines() { return *m_unreadable; }

    // The keys (also what the tests send). Returns whether the key was the editor's.
    bool editorKey(const QKeyEvent& event);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The player's position for a lane key, at the key's own instant where the player can say.
    std::int32_t keyInstantPosition(const QKeyEvent& event) const;

    bool loadChart(const QString& fileName, bool withTakeMusic);
    bool settleUnsaved();
    bool save();
    bool saveAs();
    void chooseChart();
    void chooseMusic();
    void togglePlay();
    void applyRate();
    void startPunchIn();
    void stopPlaying();
    void moveCursor(std::int32_t ms);
    void frame();
    void changed();
    void refreshStatus();
    void refreshUnreadable();
    void startWaveform(const std::string& path);
    void stopWaveform();

    std::unique_ptr<MediaPlayer> m_player;
    TickTrack* m_ticks = nullptr;       // the player's ticks, when it can tick
    SeekablePlayer* m_seek = nullptr;   // the player's seek, when it can seek
    RatePlayer* m_ratePlayer = nullptr; // the player's slower speeds, when it has them
    bool m_ticksOn = true;
    Dialogs& m_dialogs;
    UnsavedQuestion m_askUnsaved;
    WaveformSource m_waveformSource;

    editor::ChartEditor m_editor;
    editor::Timeline m_timeline;
    editor::PlaybackRate m_rate;
    editor::PunchIn m_punch;
    std::uint64_t m_tickRevision = 0;
    std::int32_t m_cursorMs = 0;
    bool m_playing = false;
    QTimer m_frameTimer;

    TimelineView* m_view;
    QLabel* m_status;
    QLabel* m_unreadableTitle;
    QListWidget* m_unreadable;

    std::thread m_waveThread;
    std::shared_ptr<std::atomic<bool>> m_waveCancel;
};

} // namespace zuvalo::gui
