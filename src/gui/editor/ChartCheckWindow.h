#pragma once

#include "editor/ChartCheck.h"

#include <QWidget>

#include <functional>

class QLabel;
class QTreeWidget;

namespace zuvalo::gui {

// The chart's statistics as the "Chart Check" window shows them, one line each: notes and notes
// per lane, chords, notes per second on average and at the peak second, the longest stream.
// `withMap`: whether a stream is counted in beats (else in ms).
QString CheckStatisticsText(const editor::ChartStatistics& statistics, bool withMap);

// A song time as the check lists it: "1:02.300".
QString CheckTimeText(std::int32_t ms);

// The "Chart Check" window: the statistics at the top, one row per problem below (time, lanes,
// reason). Enter or a double click on a row calls onChosen with the problem's index. Layout
// only: the check is the editor core's. UI thread.
class ChartCheckWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartCheckWindow(QWidget* parent);

    // Shows a check's outcome; the row chosen before stays chosen when it is still there.
    void setCheck(const editor::ChartCheck& check, bool withMap);

    std::function<void(std::size_t problem)> onChosen;

    QLabel& statistics() { return *m_statistics; }
    QTreeWidget& problems() { return *m_problems; }

private:
    QLabel* m_statistics;
    QTreeWidget* m_problems;
};

} // namespace zuvalo::gui
