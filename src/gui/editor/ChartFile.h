#pragma once

#include "charts/ChartData.h"
#include "editor/ChartEditor.h"
#include "stepdata/StepText.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace zuvalo::settings {
class SettingsStore;
}

namespace zuvalo::gui {

class Dialogs;

// The chart editor's chart as a file: read from a file or taken from elsewhere, saved to its
// file or under a name chosen, and the unsaved changes settled (Save / Discard / Cancel)
// before the chart is replaced or closed. A file that cannot be read or written goes to the
// error box and changes nothing. UI thread.
class ChartFile {
public:
    // The answer to "save the changes?" before the chart is closed or replaced.
    enum class UnsavedAnswer { Save, Discard, Cancel };
    using UnsavedQuestion = std::function<UnsavedAnswer(QWidget* parent)>;
    // Which of a file's six-lane charts to open (nothing: none).
    using ChartChooser = std::function<std::optional<std::size_t>(
        QWidget* parent, const std::vector<charts::ChartEntry>& entries)>;

    // `parent`: the window the dialogs and the question belong to.
    ChartFile(editor::ChartEditor& editor, Dialogs& dialogs, QWidget& parent);

    // Replaces the default question box (tests answer by themselves).
    void setUnsavedQuestion(UnsavedQuestion question) { m_askUnsaved = std::move(question); }
    // Replaces the "Choose Chart" window (tests choose by themselves).
    void setChartChooser(ChartChooser chooser) { m_chooseChart = std::move(chooser); }
    // Where each file dialog's last folder and the recent charts are kept (null: nowhere). A
    // chart read or saved becomes the newest recent chart.
    void setSettings(settings::SettingsStore* settings) { m_settings = settings; }
    // After another chart has come in; after the chart was saved.
    std::function<void()> onLoaded;
    std::function<void()> onSaved;
    // A line for the status: what an opened chart of another game left out, what an export
    // moved.
    std::function<void(const QString& notice)> onNotice;

    // The chart in `fileName` (and the tempo map beside it), after settling the unsaved changes;
    // false when cancelled or the chart could not be read. A tempo file that cannot be read is
    // reported, and the chart opens without a map. Another game's chart (.sm, .ssc, .osu, .qua;
    // of several six-lane charts the one chosen) opens as a new chart not saved anywhere yet,
    // with its tempo map; one that is not six-lane is refused and nothing changes.
    bool load(const QString& fileName);
    // The music file the other game's chart just opened names, when it lies in the chart's
    // folder; empty otherwise.
    const QString& chartMusic() const { return m_chartMusic; }
    // The name the window's title shows: the chart's file, or the other game's file it came
    // from (empty: neither).
    std::string titleName() const;
    // File > Export…: writes the chart as .sm, .ssc, .osu or .qua (by the chosen name's ending)
    // with its map, `musicFile`'s name and the chart's name as the title, atomically; the step
    // file and its map are not touched. `findTempoKeys` names the key that finds a map, for the
    // message when the format needs one. False when cancelled or it failed (the error shown).
    bool exportChart(const std::string& musicFile, const QString& findTempoKeys);
    // A chart held elsewhere, not saved anywhere yet, after settling the unsaved changes;
    // `takeName`: the take of the take journal it is (empty: none).
    bool load(const StepList& steps, const QString& takeName = QString());
    // The take the chart was opened from while it is saved nowhere else (empty: none).
    const QString& takeName() const { return m_takeName; }
    // An empty chart that Save writes to `fileName` (with the tempo map beside it, if any).
    void startNew(const QString& fileName);
    // Before the chart goes: true when it may (saved, discarded or clean), false to keep it.
    bool settleUnsaved();
    // To its file (without one: as Save As); under a name chosen, ".zvl" added when missing.
    bool save();
    bool saveAs();
    // The file dialogs for a chart and for a music file; nothing when cancelled.
    std::optional<QString> chooseChart();
    std::optional<QString> chooseMusic();

private:
    void loadTempo();
    bool loadOtherGames(const QString& fileName);
    void loaded();
    void saved();
    // Saves the chart as `fileName` (the error shown when it fails) and lists it as recent.
    bool saveTo(const std::string& fileName);
    // A file dialog (settings::kOpenChartDialog, ...) started in its last folder, which then
    // becomes the chosen file's.
    std::optional<QString> choose(const char* dialog, const QString& filter, bool save);
    void addRecent(const QString& fileName);

    editor::ChartEditor& m_editor;
    Dialogs& m_dialogs;
    QWidget& m_parent;
    UnsavedQuestion m_askUnsaved;
    ChartChooser m_chooseChart;
    settings::SettingsStore* m_settings = nullptr;
    std::string m_otherName; // the other game's file the chart came from
    QString m_chartMusic;
    QString m_takeName;
};

// A file name as the system's calls take it.
std::string LocalName(const QString& name);

} // namespace zuvalo::gui
