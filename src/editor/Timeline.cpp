/*
 * Converts between song time and rows and between lanes and columns, with the zoom in m_msPerPixel
 * and the scroll in m_topMs. Scrolling, following, revealing and zooming all end in setTopMs,
 * which keeps the scroll within its limits. Those limits depend on the zoom and the view's height,
 * so both must be up to date before it is called. noteAt uses the same conversions to find what
 * lies under a point.
 */
#include "editor/Timeline.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuvalo::editor {
namespace {

// Must stay in ascending order: zoomOut takes the first larger step and zoomIn, searching from the
// back, the first smaller one. From a zoom of 7, between steps, they give 10 and 5.
constexpr std::array<int, 7> kZoomSteps{1, 2, 5, 10, 20, 50, 100};

} // namespace

double Timeline::yForMs(std::int64_t ms) const {
    return kHeaderHeight + static_cast<double>(ms - m_topMs) / m_msPerPixel;
}

std::int64_t Timeline::msForY(double y) const {
    // Rounded down, not towards zero, so rows above the lanes behave like those below: at 5 ms per
    // pixel, half a pixel above the header's edge is -2.5 ms and gives -3.
    return m_topMs + static_cast<std::int64_t>(std::floor((y - kHeaderHeight) * m_msPerPixel));
}

std::int64_t Timeline::lastVisibleMs() const {
    return msForY(m_viewHeight);
}

// A view 748 pixels wide leaves 684 beside the ruler, and 684 * 60 / 456 gives lanes of 90. The
// waveform is then 144 wide, and 64 + 144 + 6 * 90 fills the 748 exactly.
void Timeline::setViewWidth(int pixels) {
    // Each lane pixel takes kWaveformWidth / kLaneWidth of a waveform pixel along.
    const int fits =
        (pixels - kRulerWidth) * kLaneWidth / (kWaveformWidth + kLaneCount * kLaneWidth);
    m_laneWidth = std::clamp(fits, kLaneWidth, kWidestLane);
}

std::optional<int> Timeline::laneForX(int x) const {
    // Tested before dividing, because integer division would put a point a few pixels left of the
    // lanes into lane 0.
    if (x < lanesLeft() || x >= width()) {
        return std::nullopt;
    }
    return (x - lanesLeft()) / m_laneWidth;
}

int Timeline::nearestLane(int x) const {
    return std::clamp((x - lanesLeft()) / m_laneWidth, 0, kLaneCount - 1);
}

int Timeline::lanesForDx(int dx) const {
    return static_cast<int>(std::lround(static_cast<double>(dx) / m_laneWidth));
}

bool Timeline::zoomIn(double anchorY) {
    const auto next = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(),
                                   [this](int step) { return step < m_msPerPixel; });
    if (next == kZoomSteps.rend()) {
        return false;
    }
    setMsPerPixel(*next, anchorY);
    return true;
}

bool Timeline::zoomOut(double anchorY) {
    const auto next = std::find_if(kZoomSteps.begin(), kZoomSteps.end(),
                                   [this](int step) { return step > m_msPerPixel; });
    if (next == kZoomSteps.end()) {
        return false;
    }
    setMsPerPixel(*next, anchorY);
    return true;
}

void Timeline::setMsPerPixel(int msPerPixel, double anchorY) {
    // Read before the zoom changes, as msForY depends on it. With the top at 0 and the anchor 200
    // pixels below the header, going from 5 to 10 ms per pixel keeps 1000 ms there by moving the
    // top to -1000. The limits in setTopMs can still shift it.
    const std::int64_t anchorMs = msForY(anchorY);
    m_msPerPixel = std::clamp(msPerPixel, kMinMsPerPixel, kMaxMsPerPixel);
    setTopMs(anchorMs - static_cast<std::int64_t>((anchorY - kHeaderHeight) * m_msPerPixel));
}

double Timeline::cursorRow() const {
    return kHeaderHeight + (m_viewHeight - kHeaderHeight) / 4.0;
}

void Timeline::scrollBy(double pixels) {
    setTopMs(m_topMs + static_cast<std::int64_t>(std::llround(pixels * m_msPerPixel)));
}

void Timeline::setTopMs(std::int64_t topMs) {
    // Negative, so that time 0 can come down to the cursor's row: in a view 600 high at 5 ms per
    // pixel that row is 134.5 pixels below the header, and the lowest top is -672.
    const auto lowest = -static_cast<std::int64_t>((cursorRow() - kHeaderHeight) * m_msPerPixel);
    m_topMs = std::clamp<std::int64_t>(topMs, lowest, std::int64_t{kLatestMs});
}

void Timeline::follow(std::int64_t cursorMs) {
    setTopMs(cursorMs - static_cast<std::int64_t>((cursorRow() - kHeaderHeight) * m_msPerPixel));
}

void Timeline::reveal(std::int64_t ms) {
    // A time out of view goes to the cursor's row, not just inside the nearer edge.
    if (ms < m_topMs || ms >= lastVisibleMs()) {
        follow(ms);
    }
}

std::optional<std::uint32_t> Timeline::noteAt(const Chart& chart, int x, int y,
                                              int halfHeight) const {
    const auto lane = laneForX(x);
    if (!lane) {
        return std::nullopt;
    }
    const auto& notes = chart.notes();
    const std::int64_t from = msForY(y - halfHeight);
    const std::int64_t to = msForY(y + halfHeight + 1);
    std::optional<std::uint32_t> best;
    double bestDistance = halfHeight + 1.0;
    // Brought into range before narrowing, since a row far outside the chart can give a time that
    // 32 bits do not hold.
    const auto start = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(from, INT32_MIN, std::int64_t{kLatestMs}));
    for (std::size_t i = chart.lowerBound(start); i < notes.size() && notes[i].timeMs <= to; ++i) {
        const double distance = std::abs(yForMs(notes[i].timeMs) - y);
        // The strict comparison lets the earlier note win when two are equally near.
        if (notes[i].lane == *lane && distance < bestDistance) {
            bestDistance = distance;
            best = notes[i].id;
        }
    }
    return best;
}

} // namespace zuvalo::editor
