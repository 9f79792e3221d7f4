#pragma once

#include <chrono>

namespace zuvalo::display {

// The instants of the display clock: display refreshes and frame deadlines.
using FrameClockType = std::chrono::steady_clock;
using FrameTime = FrameClockType::time_point;

} // namespace zuvalo::display
