#pragma once

#include "editor/ChartEditor.h"
#include "editor/Playback.h"
#include "editor/PlaybackRate.h"
#include "editor/PunchIn.h"
#include "editor/Timeline.h"
#include "gui/editor/ChartFile.h"
#include "gui/editor/EditorContext.h"
#include "gui/editor/EditorOnsets.h"
#include "gui/editor/TempoWorker.h"
#include "gui/editor/WaveformWorker.h"
#include "media/MediaPlayer.h"
#include "stepdata/StepText.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QMenu;
class QKeyEvent;

namespace zuvalo::settings {
class SettingsStore;
}

namespace zuvalo::gui {

class CalibrationWindow;
class Dialogs;
class EditorCalibration;
class EditorCommands;
class EditorKeys;
class EditorMusic;
class EditorPlayback;
class EditorSettings;
class EditorShape;
class EditorTempo;
class EditorTestPlay;
class KeyboardShortcutsWindow;
class OverviewStrip;
class TimelineView;
class UnreadableLinesPanel;

// The chart editor window: a chart on a vertical timeline against its music, with assist ticks,
// selection, edits, undo and saving, and a menu bar. Its rules live in editor::ChartEditor,
// editor::Timeline, editor::PunchIn and editor::RouteKey; its commands, their menus and keys in
// the command table (EditorCommands); its player, cursor, rate and punch-in in editor::Playback;
// its keys in EditorKeys, its music in EditorMusic, its status line in EditorStatusText and Ctrl+K
// and Ctrl+L in EditorCalibration, its shaping commands and chart check in EditorShape, the strip
// along its right edge in OverviewStrip. This is the layout and the wiring. UI thread.
class ChartEditorWindow : public QMainWindow, public EditorContext {
    Q_OBJECT
public:
    // The answer to "save the changes?" before the chart is closed or replaced.
    using UnsavedAnswer = ChartFile::UnsavedAnswer;
    using UnsavedQuestion = ChartFile::UnsavedQuestion;

    ChartEditorWindow(std::unique_ptr<MediaPlayer> player, Dialogs& dialogs,
                      QWidget* parent = nullptr);
    ~ChartEditorWindow() override;

    // Makes a track's outline on a worker thread (ComputeWaveform in the program); throws
    // Error when it cannot.
    using WaveformSource = WaveformWorker::Source;

    // Replaces the default question box (tests answer by themselves).
    void setUnsavedQuestion(UnsavedQuestion question);
    // Where waveforms come from; without one the waveform column stays empty. Applies from the
    // next music file opened.
    void setWaveformSource(WaveformSource source);
    // Where the music's onsets come from (the onset cache in the program); without one Snap to
    // Onsets has none. Applies from the next music file opened.
    void setOnsetSource(EditorOnsets::Source source) { m_onsets->setSource(std::move(source)); }
    // The store the editor's state, its file dialogs' folders and the recent charts are kept
    // in (it outlives the window); what it holds is put on the window at once.
    void setSettings(settings::SettingsStore& store);
    // The take journal's folder, which Open Take… lists.
    void setTakesFolder(const std::string& folder) { m_takesFolder = folder; }
    // Where test plays are kept (empty: not kept).
    void setPlaysFolder(const std::string& folder);
    // Where Ctrl+K's calibration window gets its player, made each time it opens. Ctrl+K is
    // off until this and the settings (where the offset is kept) are given; Ctrl+L until the
    // settings are.
    using PlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;
    void setCalibrationPlayer(PlayerFactory makePlayer);
    bool hasSettings() const override { return m_settings != nullptr; }
    bool canCalibrate() const override;
    // The calibration window while it is open (else nullptr).
    CalibrationWindow* calibrationWindow() const;
    // Where the music's tempo candidates come from (the onset cache and the tempo finder in the
    // program); without one a search for the tempo uses the notes alone.
    void setTempoSource(TempoCandidates source);

    // Opens a chart (after asking about unsaved changes; false when cancelled or it failed: the
    // error is shown), with its music when it is a take of the take journal, and a music file
    // (false when it failed). A music file the player cannot open (no sound output) is still
    // the chart's music for its waveform and the tempo search; that it cannot be played is
    // said once.
    bool openChart(const QString& fileName) override;
    bool openMusic(const QString& fileName);
    // Opens a chart held elsewhere (the recorder's take, the previewer's chart), not saved
    // anywhere yet, after asking about unsaved changes; then `music` when it is not empty.
    bool openSteps(const StepList& steps, const QString& music,
                   const QString& takeName = QString()) override;
    // Closes the music file and its waveform: the chart is then edited without music.
    void closeMusic() override;
    // The files the editor starts on (empty: none; a music file given wins over a take's). A
    // chart that does not exist yet starts empty under that name, saved there by Ctrl+S.
    void openFiles(const QString& chart, const QString& music);

    QWidget& widget() override { return *this; }
    editor::ChartEditor& chartEditor() override { return m_editor; }
    editor::Timeline& timeline() override { return m_timeline; }
    TimelineView& view() override { return *m_view; }
    editor::Playback& playback() override;
    const editor::Playback& playback() const;
    EditorTempo& tempo() override { return *m_tempo; }
    EditorTestPlay& testPlay() override { return *m_testPlay; }
    EditorShape& shape() override { return *m_shape; }
    OverviewStrip& overview() { return *m_overview; }
    // The music file edited against (empty: none), played or not.
    const std::string& musicFile() const override;
    MediaPlayer& player();
    const editor::PlaybackRate& playbackRate() const;
    const editor::PunchIn& punchIn() const;
    std::int32_t cursorMs() const;
    bool playing() const;
    QString statusText() const;
    QListWidget& unreadableLines();
    EditorCommands& commands() { return *m_commands; }
    QMenu& recentMenu() { return *m_recentMenu; }
    const EditorOnsets& onsets() const { return *m_onsets; }

    // The keys (also what the tests send). Returns whether the key was the editor's.
    bool editorKey(const QKeyEvent& event);

    // --- What the commands do (the command table calls these) ---
    // After any change of the notes, the selection or the view: title, ticks, view, status.
    void changed() override;
    void chooseChart() override;
    void chooseMusic() override;
    ChartFile& file() override { return *m_file; }
    // Tab / Shift+Tab: the next (previous) note from the cursor selected, the cursor on it.
    void selectStep(bool back) override;
    void zoom(bool in) override;
    void showShortcuts() override;
    // Ctrl+Shift+O: the "Open Take…" window over the takes folder.
    void openTake() override;
    // Shift+Q: the selection snapped to the music's onsets; the status line says how it went.
    void snapToOnsets() override;
    // A line under the status, until the next one or another chart.
    void notify(const QString& notice) override;
    // Ctrl+K: stops playing and shows the calibration window (made anew once closed); a result
    // kept there shows on the status line at once.
    void showCalibration() override;
    // Ctrl+L: the selection moved by the kept offset (late: earlier) as one undo step, or a
    // notice that there is none.
    void applyOffset() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool loadChart(const QString& fileName, bool withTakeMusic);
    // The status line and the punch range; refreshStatus also the commands' states.
    void showStatus();
    void refreshStatus();
    void refreshUnreadable();

    editor::ChartEditor m_editor;
    editor::Timeline m_timeline;
    std::unique_ptr<ChartFile> m_file;
    TimelineView* m_view;
    std::unique_ptr<EditorPlayback> m_playback;
    QLabel* m_status;
    UnreadableLinesPanel* m_unreadable;
    std::unique_ptr<EditorTempo> m_tempo;
    std::unique_ptr<EditorCommands> m_commands;
    std::unique_ptr<EditorKeys> m_keys;
    Dialogs& m_dialogs;
    std::unique_ptr<EditorOnsets> m_onsets;
    std::unique_ptr<EditorSettings> m_settings; // null until setSettings
    QMenu* m_recentMenu = nullptr;
    std::string m_takesFolder;
    QString m_notice;
    KeyboardShortcutsWindow* m_shortcuts = nullptr; // made at the first F1
    std::unique_ptr<EditorMusic> m_music;
    std::unique_ptr<EditorCalibration> m_calibration;
    std::unique_ptr<EditorTestPlay> m_testPlay;
    std::unique_ptr<EditorShape> m_shape;
    OverviewStrip* m_overview;
};

} // namespace zuvalo::gui
