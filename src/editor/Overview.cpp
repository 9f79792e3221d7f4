/*
 * Counts notes into equal slices of song time and converts between times and rows. The constructor
 * fixes the span before counting, because rowAt() divides by it.
 */
#include "editor/Overview.h"

#include <algorithm>
#include <cmath>

namespace zuvalo::editor {

Overview::Overview(const std::vector<Note>& notes, std::int32_t musicEndMs, int rows)
    : m_counts(static_cast<std::size_t>(std::max(rows, 1)), 0) {
    double first = 0.0;
    double last = std::max(musicEndMs, 0);
    if (!notes.empty()) {
        // Only the two ends are read, so the notes must come in time order.
        first = std::min<double>(first, notes.front().timeMs);
        last = std::max<double>(last, notes.back().timeMs);
    }
    m_fromMs = first;
    m_toMs = std::max(last, first + 1.0); // the last note inside the last row, not past it
    for (const Note& note : notes) {
        ++m_counts[static_cast<std::size_t>(rowAt(note.timeMs))];
    }
    m_busiest = *std::max_element(m_counts.begin(), m_counts.end());
}

int Overview::rowAt(double ms) const {
    const double row = std::floor((ms - m_fromMs) / (m_toMs - m_fromMs) * rowCount());
    // Held to the rows while still a double, before the cast. In a span of 0 to 1000 with 10 rows,
    // 1000 works out as row 10 and is held to 9.
    return static_cast<int>(std::clamp(row, 0.0, rowCount() - 1.0));
}

double Overview::msAtRow(double row) const {
    const double ms = m_fromMs + row / rowCount() * (m_toMs - m_fromMs);
    return std::clamp(ms, m_fromMs, m_toMs);
}

Overview::RowSpan Overview::visibleRows(double firstMs, double lastMs) const {
    return RowSpan{rowAt(std::min(firstMs, lastMs)), rowAt(std::max(firstMs, lastMs))};
}

} // namespace zuvalo::editor
