#pragma once

#include "media/SongFrameMap.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zuvalo {

// The first frame of a track at `rate` frames per second whose position, in whole milliseconds
// rounded down, reads `ms`: ceil(ms * rate / 1000). A tick for a note at `ms` starts there.
std::int64_t FrameForMs(std::int32_t ms, int rate) noexcept;

// Mixes assist ticks into the frames the player hands to its output: a short click that starts at
// the first output frame carrying FrameForMs() of each scheduled song time (through the play's
// SongFrameMap, so at a slowed rate the click is mixed after the stretch and is not smeared). What
// is added to an output frame depends only on that frame, the schedule and the play's map, so a
// block or ring boundary, an underrun or a seek never moves, drops or repeats a tick.
//
// Overlap: a tick that starts while the one before still sounds cuts that one off, so ticks
// closer together than the click are each heard at their own frame and never pile up louder than
// one click. Equal times tick once. Only ticks at or after the song frame a play started from
// sound: a play that starts inside a click does not begin with its tail.
//
// Threads: setRate() on the UI thread while mix() is not running (the output paused or closed);
// setTimes(), setEnabled() and audioStopped() on the UI thread; mix() on the audio thread, where it
// takes no lock and allocates or frees nothing. A schedule is handed over by an atomic pointer; the
// UI thread frees an old one only once the audio thread has moved to a newer one, or has stopped.
class TickMixer {
public:
    TickMixer();
    ~TickMixer();
    TickMixer(const TickMixer&) = delete;
    TickMixer& operator=(const TickMixer&) = delete;

    // The track's rate: makes the click at that rate.
    void setRate(int rate);
    int rate() const noexcept { return m_rate; }
    // The click's length in frames.
    std::size_t tickFrames() const noexcept { return m_click.size(); }
    // The click as added to each channel, frame by frame.
    const std::vector<float>& click() const noexcept { return m_click; }

    // The song times to tick at, in ms (sorted here if they are not ascending). Takes effect from
    // the next block mixed.
    void setTimes(std::vector<std::int32_t> timesMs);
    void setEnabled(bool enabled) noexcept { m_enabled.store(enabled, std::memory_order_relaxed); }
    bool enabled() const noexcept { return m_enabled.load(std::memory_order_relaxed); }

    // The output is paused: mix() is not running and will read the latest schedule when it runs
    // again, so the others can be freed.
    void audioStopped();

    // Audio thread: adds the ticks to `frames` stereo frames at `out`, which are the play's output
    // frames `firstOutput` onwards; `map` tells the song frame each carries.
    void mix(float* out, std::size_t frames, std::int64_t firstOutput,
             const SongFrameMap& map) noexcept;

private:
    struct Schedule {
        std::uint64_t generation = 0;
        std::vector<std::int32_t> timesMs; // ascending
    };
    void freeUnread(std::uint64_t oldestInUse);

    int m_rate = 0;
    std::vector<float> m_click;
    std::atomic<bool> m_enabled{true};

    // The UI thread's: every schedule the audio thread may still be reading, the latest last.
    std::vector<std::unique_ptr<Schedule>> m_schedules;
    std::atomic<const Schedule*> m_latest{nullptr};
    // The generation the audio thread read last; it only grows.
    std::atomic<std::uint64_t> m_inUse{0};
};

} // namespace zuvalo
