/*
 * Builds Standard MIDI Files in memory from small byte strings: events are joined with `+`,
 * wrapped into track chunks, and put behind a file header.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace zuvalo::fakes {

using Bytes = std::vector<std::uint8_t>;

// A track chunk around `events` (delta times and events as they are written in a file).
inline Bytes MidiTrack(const Bytes& events) {
    Bytes track = {'M', 'T', 'r', 'k'};
    // The length covers the events alone, without the eight bytes before them, and goes out high
    // byte first: 300 gives 00 00 01 2C.
    const auto size = static_cast<std::uint32_t>(events.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        track.push_back(static_cast<std::uint8_t>(size >> static_cast<unsigned>(shift)));
    }
    track.insert(track.end(), events.begin(), events.end());
    return track;
}

// A Standard MIDI File: header, then the given track chunks.
inline Bytes MidiFileBytes(int format, int trackCount, int division,
                           std::initializer_list<Bytes> tracks) {
    // `trackCount` is written as given, not taken from `tracks`, so the two can differ.
    Bytes file = {'M',
                  'T',
                  'h',
                  'd',
                  0,
                  0,
                  0,
                  6,
                  0,
                  static_cast<std::uint8_t>(format),
                  static_cast<std::uint8_t>(trackCount >> 8),
                  static_cast<std::uint8_t>(trackCount),
                  static_cast<std::uint8_t>(division >> 8),
                  static_cast<std::uint8_t>(division)};
    for (const Bytes& track : tracks) {
        const Bytes chunk = MidiTrack(track);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

// A variable-length quantity.
inline Bytes Vlq(std::uint32_t value) {
    // The low seven bits come last and carry no high bit; higher groups go in front with it set.
    // 200 gives 81 48, and 0 still gives one byte.
    Bytes out{static_cast<std::uint8_t>(value & 0x7FU)};
    while ((value >>= 7U) != 0) {
        out.insert(out.begin(), static_cast<std::uint8_t>((value & 0x7FU) | 0x80U));
    }
    return out;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// MidiTrack does not append this, so the caller ends the events with it.
inline const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A tempo event after `delta` ticks.
inline Bytes Tempo(std::uint32_t delta, std::uint32_t microsecondsPerQuarter) {
    // Only the low 24 bits are kept: 500000 gives 07 A1 20.
    return Vlq(delta) + Bytes{0xFF,
                              0x51,
                              0x03,
                              static_cast<std::uint8_t>(microsecondsPerQuarter >> 16),
                              static_cast<std::uint8_t>(microsecondsPerQuarter >> 8),
                              static_cast<std::uint8_t>(microsecondsPerQuarter)};
}

// A note of `key` on channel 0 lasting `ticks`.
inline Bytes Note(std::uint8_t key, std::uint32_t ticks) {
    // The note starts at delta 0, so joined notes play back to back.
    return Bytes{0x00, 0x90, key, 100} + Vlq(ticks) + Bytes{0x80, key, 0};
}

} // namespace zuvalo::fakes
