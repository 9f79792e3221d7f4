#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zuvalo {

// What a Standard MIDI File holds that playback needs: it is checked event by event, and its
// tempo map gives the time of every tick, so the length is exact.
class MidiFile {
public:
    // Parses the bytes of a file; throws Error with `what` (the reason, no file name) when they
    // are not a well-formed Standard MIDI File.
    static MidiFile parse(std::span<const std::uint8_t> bytes);

    // Milliseconds from the start to the last track's end.
    double lengthMs() const noexcept { return secondsAtTick(m_endTick) * 1000.0; }
    std::int64_t endTick() const noexcept { return m_endTick; }
    int trackCount() const noexcept { return m_trackCount; }

    double secondsAtTick(std::int64_t tick) const noexcept;
    // The last tick at or before `seconds`.
    std::int64_t tickAtSeconds(double seconds) const noexcept;

private:
    struct TempoChange {
        std::int64_t tick;
        double seconds;        // time at `tick`
        double secondsPerTick; // from `tick` on
    };
    std::vector<TempoChange> m_tempo; // sorted by tick, first at tick 0
    std::int64_t m_endTick = 0;
    int m_trackCount = 0;
};

} // namespace zuvalo
