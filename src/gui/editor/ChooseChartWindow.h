#pragma once

#include "charts/ChartData.h"

#include <QDialog>

#include <cstddef>
#include <optional>
#include <vector>

class QListWidget;

namespace zuvalo::gui {

// The "Choose Chart" window: the six-lane charts of a file that holds several, in file order,
// one a row (difficulty, meter, name, notes); Enter (or Open, or a double click) opens the one
// selected, Escape none. Layout and wiring only. UI thread.
class ChooseChartWindow : public QDialog {
public:
    ChooseChartWindow(const std::vector<charts::ChartEntry>& entries, QWidget* parent);

    QListWidget& list() { return *m_list; }
    // The row chosen, once the window was accepted; nothing before or when it was closed.
    std::optional<std::size_t> chosen() const { return m_chosen; }

    // A row's text: "Challenge 12 · K. Author · 412 notes".
    static QString rowText(const charts::ChartEntry& entry);

private:
    void open();

    QListWidget* m_list;
    std::optional<std::size_t> m_chosen;
};

// Shows the window over `parent` until a chart is chosen (its index) or none (nothing).
std::optional<std::size_t> ChooseChart(QWidget* parent,
                                       const std::vector<charts::ChartEntry>& entries);

} // namespace zuvalo::gui
