#pragma once

#include "editor/Chart.h"
#include "editor/Timeline.h"
#include "tempo/TempoMap.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QPainter;

namespace zuvalo::gui {

// Notes further than this from their nearest grid line have their distance shown (ms).
inline constexpr double kShownOffGridMs = 5.0;

// The label beside a note `offMs` from its nearest grid line: "+23" (late), "-12" (early), the
// ms rounded; empty when it is within kShownOffGridMs.
QString OffGridLabel(double offMs);

// Where the lanes are drawn, in the view's pixels.
struct LanesArea {
    int left = 0;      // the first lane's left edge
    int laneWidth = 0; // each lane's width
    int top = 0;       // under the lane pictures
    int bottom = 0;
    int right() const { return left + editor::kLaneCount * laneWidth; }
};

// Draws the beat grid across the lanes: bar lines strongest, then beat lines, then the lines
// between beats at `divisor` lines a beat, leaving out a kind of line that would crowd closer
// than a few pixels at this zoom. Nothing for an empty map. UI thread.
void PaintGrid(QPainter& painter, const editor::Timeline& timeline, const LanesArea& area,
               const tempo::TempoMap& map, int divisor);

// Beside each of `notes[first..last)` further than kShownOffGridMs from its nearest line at
// `divisor`, its distance (OffGridLabel), at the right of its lane. UI thread.
void PaintOffGrid(QPainter& painter, const editor::Timeline& timeline, const LanesArea& area,
                  const tempo::TempoMap& map, int divisor, const std::vector<editor::Note>& notes,
                  std::size_t first, std::size_t last);

} // namespace zuvalo::gui
