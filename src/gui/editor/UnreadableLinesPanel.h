#pragma once

#include "editor/Chart.h"

#include <QWidget>

#include <vector>

class QListWidget;

namespace zuvalo::gui {

// Beside the timeline: the lines of the chart that were not read as notes ("Line 3: Q 7"), which
// the editor writes back where they were. Hidden while there are none. UI thread.
class UnreadableLinesPanel : public QWidget {
    Q_OBJECT
public:
    explicit UnreadableLinesPanel(QWidget* parent = nullptr);

    void showLines(const std::vector<editor::KeptLine>& lines);
    QListWidget& list() { return *m_list; }

private:
    QListWidget* m_list;
};

} // namespace zuvalo::gui
