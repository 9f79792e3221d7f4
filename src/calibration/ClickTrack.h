#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo::calibration {

// The click track the author presses along with: the first click 1000 ms into the track, then
// one every 500 ms, 40 in all, every fourth (the first of each bar) accented.
inline constexpr std::int32_t kFirstClickMs = 1000;
inline constexpr std::int32_t kClickIntervalMs = 500;
inline constexpr int kClicks = 40;
inline constexpr int kClicksPerBar = 4;
// Silence after the last click, so a late press on it still falls inside the track.
inline constexpr std::int32_t kTailMs = 1000;
// The rate the track is written at: whole frames per millisecond.
inline constexpr int kClickTrackRate = 48000;

// The song time of click `index` (0 to kClicks - 1), in ms.
constexpr std::int32_t ClickTimeMs(int index) {
    return kFirstClickMs + index * kClickIntervalMs;
}
constexpr bool IsAccented(int index) {
    return index % kClicksPerBar == 0;
}
// The track's length in ms.
inline constexpr std::int32_t kClickTrackMs = ClickTimeMs(kClicks - 1) + kTailMs;

// The track as mono samples at `rate`: silence, and the assist ticks' click starting exactly at
// the first frame of each click's millisecond (louder on the accents). Any thread.
std::vector<float> RenderClickTrack(int rate);

// Writes the track as a 16-bit stereo WAV file at kClickTrackRate, which the program's player
// plays like any music file. Throws Error with the reason when it cannot be written.
void WriteClickTrack(const std::string& path);

} // namespace zuvalo::calibration
