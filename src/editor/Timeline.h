#pragma once

#include "editor/Chart.h"

#include <cstdint>
#include <optional>

namespace zuvalo::editor {

// The editor's vertical timeline as the game shows a chart: time runs down the view, so notes
// rise towards the top as the song plays. Columns from the left: the time ruler, the track's
// waveform, then the six lanes in the lane table's order under a row of their pictures. This
// holds the mapping between song milliseconds and the view's pixels, the zoom and the scroll,
// and the columns for the view's width: in a wider view the lanes widen, up to twice the width
// of the pictures, and the waveform with them; the pictures keep their size. No Qt; UI thread.
class Timeline {
public:
    static constexpr int kRulerWidth = 64;
    static constexpr int kPictureWidth = 50; // the notes' and the header's pictures
    static constexpr int kHeaderHeight = 62; // the lane pictures
    static constexpr int kWidestLane = 2 * kPictureWidth;
    // The narrowest layout (a view kWidth wide or narrower).
    static constexpr int kWaveformWidth = 96;
    static constexpr int kLaneWidth = 60;
    static constexpr int kLanesLeft = kRulerWidth + kWaveformWidth;
    static constexpr int kWidth = kLanesLeft + kLaneCount * kLaneWidth;

    // The zoom steps, in ms per pixel.
    static constexpr int kMinMsPerPixel = 1;
    static constexpr int kMaxMsPerPixel = 100;

    int msPerPixel() const { return m_msPerPixel; }
    // The song time at the top row of the lanes (just under the pictures); may be below 0.
    std::int64_t topMs() const { return m_topMs; }
    void setViewHeight(int pixels) { m_viewHeight = pixels; }
    int viewHeight() const { return m_viewHeight; }
    // The columns for a view `pixels` wide: the widest lanes (whole pixels, kLaneWidth up to
    // kWidestLane) with the waveform widened in proportion that fit beside the ruler.
    void setViewWidth(int pixels);
    int laneWidth() const { return m_laneWidth; }
    int waveformWidth() const { return kWaveformWidth * m_laneWidth / kLaneWidth; }
    int lanesLeft() const { return kRulerWidth + waveformWidth(); }
    // The right edge of the last lane.
    int width() const { return lanesLeft() + kLaneCount * m_laneWidth; }

    // The view's row (pixels from its top) of a song time, and the time at a row.
    double yForMs(std::int64_t ms) const;
    std::int64_t msForY(double y) const;
    // The song times at the top and bottom of the lanes.
    std::int64_t firstVisibleMs() const { return m_topMs; }
    std::int64_t lastVisibleMs() const;

    // The lane (0..5) under column `x`, or nothing outside the lanes; the nearest lane to it.
    std::optional<int> laneForX(int x) const;
    int nearestLane(int x) const;
    int laneX(int lane) const { return lanesLeft() + lane * m_laneWidth; }
    // How many lanes a move of `dx` pixels crosses (rounded; negative: leftwards).
    int lanesForDx(int dx) const;
    // A lane's left column in the narrowest layout.
    static int laneLeft(int lane) { return kLanesLeft + lane * kLaneWidth; }
    static bool onRuler(int x) { return x >= 0 && x < kRulerWidth; }

    // Zoom in (fewer ms per pixel) or out one step of 1, 2, 5, 10, 20, 50, 100, keeping the time
    // at row `anchorY` where it is. Returns whether the zoom changed.
    bool zoomIn(double anchorY);
    bool zoomOut(double anchorY);
    void setMsPerPixel(int msPerPixel, double anchorY);

    // Scrolls by `pixels` (positive: later times come up). Never further up than where time 0
    // sits at the cursor's row.
    void scrollBy(double pixels);
    void setTopMs(std::int64_t topMs);
    // While playing: the cursor stays on its row, a quarter down the lanes, and the chart rises.
    void follow(std::int64_t cursorMs);
    // Scrolls only as far as it takes to show `ms` (after Tab, Home, End).
    void reveal(std::int64_t ms);
    // The cursor's row while following.
    double cursorRow() const;

    // The note drawn at (x, y): in the lane under x, within `halfHeight` pixels of its row, the
    // nearest one. Nothing when none is.
    std::optional<std::uint32_t> noteAt(const Chart& chart, int x, int y, int halfHeight) const;

private:
    int m_msPerPixel = 5;
    std::int64_t m_topMs = 0;
    int m_viewHeight = 600;
    int m_laneWidth = kLaneWidth;
};

} // namespace zuvalo::editor
