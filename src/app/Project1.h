#pragma once

#include "display/FrameClock.h"
#include "gui/editor/ChartEditorWindow.h"
#include "media/MediaPlayer.h"
#include "stepdata/StepText.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>

namespace zuvalo::gui {
class Dialogs;
class TForm1;
class Tplaybackfrm;
} // namespace zuvalo::gui

namespace zuvalo::app {

// Start-up: creates the recorder (the main window) and then the hidden previewer, wires the
// "Step Previewer" button, hands both windows' frame timers to one frame clock (the recorder's
// first), and shows the recorder centred on the screen. Closing the recorder
// ends the event loop; closing the previewer only hides it. A right click on either window offers
// the chart editor: "Edit Take" on the recorder (its step list and music file), "Edit Chart" on
// the previewer (its chart and track), and on both "Open Take…" (a kept take with its music);
// the editor is made the first time it is asked for. Closing
// the recorder closes an open editor first, which asks about its unsaved changes; cancelled
// there, the recorder stays open. The
// application title is set by the caller before this is made (it names the application object).
class Project1 {
public:
    using PlayerFactory = std::function<std::unique_ptr<MediaPlayer>()>;

    Project1(gui::Dialogs& dialogs, const PlayerFactory& makePlayer,
             display::FrameClock::Source frames = display::FrameClock::Source::Display);
    ~Project1();
    Project1(const Project1&) = delete;
    Project1& operator=(const Project1&) = delete;

    // Fills the recorder's Music File (Edit1) and Output File (Edit2) as if the names had been
    // typed, so Edit1Change runs for the music file. An empty name leaves its box as it is.
    void setStartFiles(const QString& musicFile, const QString& outputFile);

    // Shows the recorder, centred on its screen.
    void show();

    // Where the chart editor's waveforms come from (ComputeWaveform in the program).
    void setWaveformSource(gui::ChartEditorWindow::WaveformSource source);
    // Where the chart editor's onsets come from (the onset cache in the program).
    void setOnsetSource(gui::EditorOnsets::Source source) { m_onsets = std::move(source); }
    // Where the chart editor keeps its state between runs (it outlives this; null: nowhere).
    void setSettings(settings::SettingsStore* store) { m_settings = store; }
    // Where the chart editor's tempo candidates come from (the onset cache and the tempo finder
    // in the program).
    void setTempoSource(gui::TempoCandidates source);
    // The take journal's folder, which "Open Take…" lists (empty: there is none).
    void setTakesFolder(const std::string& folder) { m_takesFolder = folder; }
    // Where the chart editor keeps its test plays (empty: nowhere).
    void setPlaysFolder(const std::string& folder) { m_playsFolder = folder; }
    // Shows the chart editor on `steps` (a chart not saved anywhere yet) and `music` (empty:
    // none), after it asks about unsaved changes of the chart it had. False when the author kept
    // that chart.
    bool editSteps(const StepList& steps, const QString& music);
    gui::ChartEditorWindow* chartEditor() { return m_editor.get(); }

    gui::TForm1& Form1() { return *m_form1; }
    gui::Tplaybackfrm& playbackfrm() { return *m_playbackfrm; }
    display::FrameClock& frameClock() { return *m_frameClock; }

private:
    // The chart editor, made the first time it is asked for.
    gui::ChartEditorWindow& editor();
    // Shows it in front.
    void showEditor();

    // Lets the recorder close only when `allowClose` agrees.
    class CloseGuard : public QObject {
    public:
        std::function<bool()> allowClose;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override;
    };

    gui::Dialogs& m_dialogs;
    PlayerFactory m_makePlayer;
    gui::ChartEditorWindow::WaveformSource m_waveforms;
    gui::TempoCandidates m_tempi;
    std::string m_takesFolder;
    std::string m_playsFolder;
    gui::EditorOnsets::Source m_onsets;
    settings::SettingsStore* m_settings = nullptr;
    std::unique_ptr<gui::ChartEditorWindow> m_editor;
    std::unique_ptr<gui::TForm1> m_form1;
    std::unique_ptr<gui::Tplaybackfrm> m_playbackfrm;
    std::unique_ptr<display::FrameClock> m_frameClock; // after the windows: it goes first
    CloseGuard m_closeGuard;
};

} // namespace zuvalo::app
