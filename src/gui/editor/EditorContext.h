#pragma once

#include "stepdata/StepText.h"

#include <QString>

#include <string>

class QWidget;

namespace zuvalo::editor {
class ChartEditor;
class Playback;
class Timeline;
} // namespace zuvalo::editor

namespace zuvalo::gui {

class ChartFile;
class EditorShape;
class EditorTempo;
class EditorTestPlay;
class TimelineView;

// What the chart editor's helpers (its command table, its settings, the takes window) need of
// the editor window: its parts and the handlers its commands call. The window implements it;
// the helpers know only this, never the window itself. UI thread.
class EditorContext {
public:
    // The window, as a parent for boxes and for its geometry.
    virtual QWidget& widget() = 0;

    virtual editor::ChartEditor& chartEditor() = 0;
    // The music file edited against (empty: none), played or not.
    virtual const std::string& musicFile() const = 0;
    virtual editor::Timeline& timeline() = 0;
    virtual editor::Playback& playback() = 0;
    virtual TimelineView& view() = 0;
    virtual ChartFile& file() = 0;
    virtual EditorTempo& tempo() = 0;
    virtual EditorTestPlay& testPlay() = 0;
    virtual EditorShape& shape() = 0;

    // After any change of the notes, the selection or the view: title, ticks, view, status.
    virtual void changed() = 0;
    // A line under the status, until the next one or another chart.
    virtual void notify(const QString& notice) = 0;
    // Opens a chart after asking about unsaved changes (false: cancelled or failed, said so);
    // opens a chart held elsewhere, not saved anywhere yet, with its music (`takeName`: the take
    // of the take journal it is, which the title names; empty: none).
    virtual bool openChart(const QString& fileName) = 0;
    virtual bool openSteps(const StepList& steps, const QString& music,
                           const QString& takeName) = 0;
    // Closes the music: the chart is then edited without it.
    virtual void closeMusic() = 0;

    // The handlers of the commands that are more than one call into a part.
    virtual void chooseChart() = 0;
    virtual void chooseMusic() = 0;
    virtual void openTake() = 0;
    virtual void selectStep(bool back) = 0;
    virtual void zoom(bool in) = 0;
    virtual void showShortcuts() = 0;
    virtual void snapToOnsets() = 0;
    virtual void showCalibration() = 0;
    virtual void applyOffset() = 0;
    virtual bool canCalibrate() const = 0;
    virtual bool hasSettings() const = 0;

protected:
    ~EditorContext() = default;
};

} // namespace zuvalo::gui
