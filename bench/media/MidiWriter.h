/*
 * Builds small two-track MIDI files in memory and writes them to disk. SteadySong and
 * SixSecondSong choose the tempo map and length for song, which fills one byte vector per track
 * and then wraps each in a chunk behind a fixed header. The caller hands the result to save. The
 * helpers append to the vector they are given and keep no state, so the order of the calls is the
 * order of the bytes.
 */
#pragma once

// Writes the Standard MIDI Files the media benchmarks play.
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zuvalo::bench {

class MidiWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    // A format 1 file, 480 ticks per quarter: a conductor track of (tick, microseconds per
    // quarter) tempo changes, and a music track of notes on several channels that ends at
    // `endTick`.
    static Bytes song(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& tempo,
                      std::uint32_t endTick, std::uint32_t noteTicks) {
        Bytes conductor;
        std::uint32_t at = 0;
        for (const auto& [tick, us] : tempo) {
            // Ticks must not decrease, and endTick must not lie before the last one: the gaps are
            // unsigned and would wrap. The tempo takes three bytes, high byte first, so 500000
            // becomes 07 A1 20 in hex.
            delta(conductor, tick - at);
            at = tick;
            append(conductor, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(us >> 16U),
                               static_cast<std::uint8_t>(us >> 8U), static_cast<std::uint8_t>(us)});
        }
        delta(conductor, endTick - at);
        append(conductor, {0xFF, 0x2F, 0x00});

        Bytes music = {0x00, 0xC0, 0x00, 0x00, 0xC1, 0x21, 0x00, 0xC2, 0x30, 0x00, 0xC9, 0x00};
        const std::uint8_t chord[] = {60, 64, 67, 72, 67, 64};
        std::uint32_t tick = 0;
        // Only whole notes are written; leftover ticks go into the delta before the end marker.
        // noteTicks must be above zero, or tick never advances.
        for (int step = 0; tick + noteTicks <= endTick; ++step, tick += noteTicks) {
            const std::uint8_t key = chord[step % 6];
            append(music, {0x00, 0x90, key, 90, 0x00, 0x91, static_cast<std::uint8_t>(key - 24), 70,
                           0x00, 0x99, static_cast<std::uint8_t>(step % 2 == 0 ? 36 : 42), 100});
            if (step % 4 == 0) {
                append(music, {0x00, 0x92, static_cast<std::uint8_t>(key + 12), 60});
            }
            // The first note-off carries the whole wait, and the others follow at delta 0. Their
            // keys and the step % 4 test must match the note-ons, or notes would hang.
            delta(music, noteTicks);
            append(music, {0x80, key, 0, 0x00, 0x81, static_cast<std::uint8_t>(key - 24), 0, 0x00,
                           0x89, static_cast<std::uint8_t>(step % 2 == 0 ? 36 : 42), 0});
            if (step % 4 == 0) {
                append(music, {0x00, 0x82, static_cast<std::uint8_t>(key + 12), 0});
            }
        }
        delta(music, endTick - tick);
        append(music, {0xFF, 0x2F, 0x00});

        Bytes file;
        file.reserve(14 + 16 + conductor.size() + music.size());
        const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0};
        for (const std::uint8_t b : header) {
            file.push_back(b);
        }
        chunk(file, conductor);
        chunk(file, music);
        return file;
    }

    static void save(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

private:
    static void append(Bytes& out, std::initializer_list<std::uint8_t> bytes) {
        for (const std::uint8_t b : bytes) {
            out.push_back(b);
        }
    }

    // Writes seven bits per byte, collected low group first and emitted in reverse, with the top
    // bit set on all but the last. 480 gives the groups 60 and 03 in hex, written as 83 60. Zero
    // still yields one byte, because the loop tests at its end.
    static void delta(Bytes& out, std::uint32_t value) {
        std::uint8_t bytes[5] = {};
        int count = 0;
        do {
            bytes[count++] = static_cast<std::uint8_t>(value & 0x7FU);
            value >>= 7U;
        } while (value != 0 && count < 5);
        while (count > 0) {
            --count;
            out.push_back(static_cast<std::uint8_t>(bytes[count] | (count > 0 ? 0x80U : 0U)));
        }
    }

    static void chunk(Bytes& file, const Bytes& track) {
        const auto size = static_cast<std::uint32_t>(track.size());
        append(file, {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(size >> 24U),
                      static_cast<std::uint8_t>(size >> 16U), static_cast<std::uint8_t>(size >> 8U),
                      static_cast<std::uint8_t>(size)});
        for (const std::uint8_t b : track) {
            file.push_back(b);
        }
    }
};

// 120 bpm throughout, `seconds` long, a note every eighth.
inline MidiWriter::Bytes SteadySong(std::uint32_t seconds) {
    return MidiWriter::song({{0, 500000}}, seconds * 960, 240);
}

// Exactly 6000 ms through three tempos: 2000 ms at 120 bpm, 3000 ms at 100 bpm, 1000 ms at
// 240 bpm.
inline MidiWriter::Bytes SixSecondSong() {
    // 1920 ticks are 4 quarters of 0.5 s, the next 2400 are 5 of 0.6 s, and the last 1920 are 4 of
    // 0.25 s.
    return MidiWriter::song({{0, 500000}, {1920, 600000}, {4320, 250000}}, 6240, 120);
}

} // namespace zuvalo::bench
