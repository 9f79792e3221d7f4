#pragma once

#include "play/Judge.h"
#include "play/PlayStats.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace zuvalo::gui {

class ErrorHistogram;
class ErrorScatter;

// The "Test Play Results" window: a judged play's counts, its errors' mean, median and spread,
// their histogram against the windows and their scatter over the chart's density. Another window
// set, or the offset switched off, judges the run again at once from its raw presses. "Move the
// chart by the median" hands the median to the editor. UI thread.
class TestPlayResultsWindow final : public QWidget {
    Q_OBJECT
public:
    // A finished play, raw.
    struct Run {
        std::vector<play::PlayNote> notes;
        std::vector<play::PlayPress> presses;
        double rate = 1.0;
        std::int32_t endedAtMs = 0;
        std::int32_t keptOffsetMs = 0; // the author's kept offset (0: none kept)
        bool offsetOn = true;          // taken off the errors
        std::string windowSet;         // the set judged with
        std::string keptPath;          // where the play is kept (empty: nowhere)
    };

    explicit TestPlayResultsWindow(Run run, QWidget* parent = nullptr);

    // The chart is to be moved by this many ms (positive: later), as one undo step.
    std::function<void(std::int32_t)> onMove;
    // The run has been judged (again): the editor's marks follow.
    std::function<void(const play::Judged&)> onJudged;

    const play::Judged& judged() const { return m_judged; }
    const play::PlayStats& stats() const { return m_stats; }
    const Run& run() const { return m_run; }
    QComboBox& windowSetBox() { return *m_windowSet; }
    QCheckBox& offsetBox() { return *m_offset; }
    QPushButton& moveButton() { return *m_move; }
    QString summaryText() const;

private:
    void judge();
    play::JudgeSettings settings() const;

    Run m_run;
    play::Judged m_judged;
    play::PlayStats m_stats;
    QComboBox* m_windowSet;
    QCheckBox* m_offset;
    QLabel* m_counts;
    QLabel* m_errors;
    ErrorHistogram* m_histogram;
    ErrorScatter* m_scatter;
    QPushButton* m_move;
    bool m_moved = false;
};

} // namespace zuvalo::gui
