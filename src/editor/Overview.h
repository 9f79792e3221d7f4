#pragma once

#include "editor/Chart.h"

#include <cstdint>
#include <vector>

namespace zuvalo::editor {

// The overview strip's model: the whole song, top to bottom, cut into rows of equal time, each
// with how many notes it holds. The widget draws a bar per row and outlines the rows in view;
// a click or a drag there asks msAtRow() where to go. Plain value; UI thread.
class Overview {
public:
    Overview() = default;
    // The song from the earlier of 0 and the first note to the later of the music's end
    // (`musicEndMs`, 0: no music) and the last note, cut into `rows` rows (at least one).
    Overview(const std::vector<Note>& notes, std::int32_t musicEndMs, int rows);

    int rowCount() const { return static_cast<int>(m_counts.size()); }
    // Notes in `row` (0: the top), and in the busiest row (for scaling the bars).
    std::uint32_t count(int row) const { return m_counts.at(static_cast<std::size_t>(row)); }
    std::uint32_t busiest() const { return m_busiest; }
    // The song time at the top of row 0 and at the bottom of the last row, ms.
    double fromMs() const { return m_fromMs; }
    double toMs() const { return m_toMs; }

    // The row `ms` falls in, held to the rows there are.
    int rowAt(double ms) const;
    // The song time at a place in the strip, in rows from its top (fractional: 2.5 is the middle
    // of the third row), held to the song.
    double msAtRow(double row) const;

    // The rows a view from `firstMs` to `lastMs` touches, first to last (both held to the rows).
    struct RowSpan {
        int first = 0;
        int last = 0;
    };
    RowSpan visibleRows(double firstMs, double lastMs) const;

private:
    double m_fromMs = 0.0;
    double m_toMs = 1.0;
    std::vector<std::uint32_t> m_counts = std::vector<std::uint32_t>(1, 0);
    std::uint32_t m_busiest = 0;
};

} // namespace zuvalo::editor
