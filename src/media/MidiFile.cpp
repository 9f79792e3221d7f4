/*
 * Turns the bytes of a MIDI file into an end tick, a track count and a tempo map, then converts
 * between ticks and seconds with that map. parse() checks the header, then walks the chunks and
 * hands each track to ParseTrack, which adds its tempo events to one list shared by the tracks.
 * Only after the last track is that list sorted and turned into map entries, since a later track
 * can hold an earlier tempo change. Reads go through ByteReader, which throws Error instead of
 * passing the end of its range. The two lookups search the finished map, so they need a file that
 * parse() returned.
 */
#include "media/MidiFile.h"

#include "base/Error.h"

#include <algorithm>

namespace zuvalo {

namespace {

constexpr double kDefaultMicrosecondsPerQuarter = 500000.0;

// Reads big-endian fields and variable-length quantities, failing with a reason on overrun.
class ByteReader {
public:
    ByteReader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
        : m_bytes(bytes)
        , m_pos(begin)
        , m_end(end) {}

    bool atEnd() const noexcept { return m_pos >= m_end; }
    std::size_t offset() const noexcept { return m_pos; }

    std::uint8_t byte(const char* what) {
        if (m_pos >= m_end) {
            throw Error(what);
        }
        return m_bytes[m_pos++];
    }

    std::uint32_t bigEndian(int count, const char* what) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 8U) | byte(what);
        }
        return value;
    }

    // Each byte gives seven bits, high ones first, and a set top bit means another byte follows.
    // For example 0x81 0x48 gives (1 << 7) | 0x48 = 200. Four bytes hold at most 28 bits, so the
    // shifts cannot overflow.
    std::uint32_t variableLength(const char* what) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte(what);
            value = (value << 7U) | (b & 0x7FU);
            if ((b & 0x80U) == 0) {
                return value;
            }
        }
        throw Error("a length or time field runs over four bytes");
    }

    std::span<const std::uint8_t> take(std::uint32_t count, const char* what) {
        // m_pos never passes m_end, so the subtraction cannot wrap, whereas m_pos + count could on
        // a narrow size_t.
        if (count > m_end - m_pos) {
            throw Error(what);
        }
        auto part = m_bytes.subspan(m_pos, count);
        m_pos += count;
        return part;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos;
    std::size_t m_end;
};

struct TempoEvent {
    std::int64_t tick;
    std::uint32_t microsecondsPerQuarter;
};

constexpr const char* kTrackCutShort = "a track ends in the middle of an event";

// Walks one track chunk; returns the tick of its end and collects its tempo events.
std::int64_t ParseTrack(ByteReader& reader, std::vector<TempoEvent>& tempo) {
    std::int64_t tick = 0;
    std::uint8_t runningStatus = 0;
    while (!reader.atEnd()) {
        // Times in a track are stored as deltas; the sum is the absolute tick, which lets events
        // of different tracks be merged later.
        tick += reader.variableLength(kTrackCutShort);
        std::uint8_t status = reader.byte(kTrackCutShort);
        bool firstDataRead = false;
        std::uint8_t firstData = 0;
        // A byte below 0x80 is no status but already the first data byte of an event that reuses
        // the last channel status. It has been consumed, so it is kept for the data loop below.
        if (status < 0x80U) {
            if (runningStatus == 0) {
                throw Error("a track has data without a status byte");
            }
            firstData = status;
            firstDataRead = true;
            status = runningStatus;
        }
        if (status == 0xFFU) {
            const std::uint8_t type = reader.byte(kTrackCutShort);
            const std::uint32_t length = reader.variableLength(kTrackCutShort);
            const auto data = reader.take(length, kTrackCutShort);
            if (type == 0x51U) {
                if (length != 3) {
                    throw Error("a tempo event has the wrong size");
                }
                // Three bytes, high one first: 07 A1 20 gives 458752 + 41216 + 32 = 500000
                // microseconds.
                const std::uint32_t us =
                    (std::uint32_t{data[0]} << 16U) | (std::uint32_t{data[1]} << 8U) | data[2];
                if (us == 0) {
                    throw Error("a tempo event sets a tempo of zero");
                }
                tempo.push_back({tick, us});
            } else if (type == 0x2FU) {
                // The end event settles the track's length; bytes left in the chunk are ignored,
                // as parse() moves on by the chunk's stated length.
                return tick;
            }
        } else if (status == 0xF0U || status == 0xF7U) {
            reader.take(reader.variableLength(kTrackCutShort), kTrackCutShort);
        } else if (status >= 0xF0U) {
            throw Error("a track holds a system message that files cannot carry");
        } else {
            runningStatus = status;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const int dataBytes = (status & 0xF0U) == 0xC0U || (status & 0xF0U) == 0xD0U ? 1 : 2;
            for (int i = 0; i < dataBytes; ++i) {
                const std::uint8_t data =
                    (i == 0 && firstDataRead) ? firstData : reader.byte(kTrackCutShort);
                if (data >= 0x80U) {
                    throw Error("a note or controller event has a bad data byte");
                }
            }
        }
    }
    // A track without an end event is accepted and ends at its last event.
    return tick;
}

} // namespace

MidiFile MidiFile::parse(std::span<const std::uint8_t> bytes) {
    ByteReader header(bytes, 0, bytes.size());
    if (bytes.size() < 4 || header.bigEndian(4, "") != 0x4D546864U) { // "MThd"
        throw Error("it has no MIDI header");
    }
    constexpr const char* kShortHeader = "its header is cut short";
    const std::uint32_t headerLength = header.bigEndian(4, kShortHeader);
    if (headerLength < 6) {
        throw Error("its header is too short");
    }
    const auto headerData = header.take(headerLength, kShortHeader);
    const unsigned format = (unsigned{headerData[0]} << 8U) | headerData[1];
    const unsigned trackCount = (unsigned{headerData[2]} << 8U) | headerData[3];
    const unsigned division = (unsigned{headerData[4]} << 8U) | headerData[5];
    if (format > 2) {
        throw Error("it has an unknown format");
    }
    if (trackCount == 0) {
        throw Error("it has no tracks");
    }

    MidiFile file;
    double smpteSecondsPerTick = 0;
    if ((division & 0x8000U) != 0) {
        // The high byte is the frame rate as a negative two's complement number: 0xE7 gives 256 -
        // 231 = 25. With 40 ticks per frame a tick then lasts 1 / (25 * 40) = 0.001 s.
        const int framesPerSecond = 256 - static_cast<int>(division >> 8U);
        const unsigned ticksPerFrame = division & 0xFFU;
        if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 &&
            framesPerSecond != 30) {
            throw Error("its time division is invalid");
        }
        if (ticksPerFrame == 0) {
            throw Error("its time division is zero");
        }
        const double fps = framesPerSecond == 29 ? 29.97 : framesPerSecond;
        smpteSecondsPerTick = 1.0 / (fps * ticksPerFrame);
    } else if (division == 0) {
        throw Error("its time division is zero");
    }

    std::vector<TempoEvent> tempo;
    // Uses the stated header length, so a header longer than six bytes is skipped whole.
    std::size_t pos = 8 + headerLength;
    while (file.m_trackCount < static_cast<int>(trackCount)) {
        if (pos >= bytes.size()) {
            throw Error("it holds fewer tracks than its header says");
        }
        ByteReader chunk(bytes, pos, bytes.size());
        const std::uint32_t type = chunk.bigEndian(4, "a chunk header is cut short");
        const std::uint32_t length = chunk.bigEndian(4, "a chunk header is cut short");
        const std::size_t begin = pos + 8;
        // Both reads above succeeded, so begin is at most bytes.size() and the subtraction cannot
        // wrap.
        if (length > bytes.size() - begin) {
            throw Error("it is cut short inside a track");
        }
        if (type == 0x4D54726BU) { // "MTrk"
            ByteReader track(bytes, begin, begin + length);
            file.m_endTick = std::max(file.m_endTick, ParseTrack(track, tempo));
            ++file.m_trackCount;
        }
        // Chunks of other types are stepped over without counting as tracks.
        pos = begin + length;
    }

    if (smpteSecondsPerTick > 0) {
        // Ticks here have a fixed duration, so one entry serves the whole file and the collected
        // tempo events go unused.
        file.m_tempo.push_back({0, 0.0, smpteSecondsPerTick});
        return file;
    }
    const double ticksPerQuarter = division;
    // Stable, so among events at the same tick the one read last stays last and wins below.
    std::stable_sort(tempo.begin(), tempo.end(),
                     [](const TempoEvent& a, const TempoEvent& b) { return a.tick < b.tick; });
    file.m_tempo.push_back({0, 0.0, kDefaultMicrosecondsPerQuarter / 1e6 / ticksPerQuarter});
    for (const TempoEvent& event : tempo) {
        const TempoChange& last = file.m_tempo.back();
        // The old tempo holds up to this event. With 480 ticks per quarter at the default tempo, a
        // change at tick 960 falls at 960 * 0.5 / 480 = 1.0 s.
        const double seconds =
            last.seconds + static_cast<double>(event.tick - last.tick) * last.secondsPerTick;
        const double secondsPerTick = event.microsecondsPerQuarter / 1e6 / ticksPerQuarter;
        if (event.tick == last.tick) {
            // Replaces the tempo instead of adding an entry of no duration; a tempo at tick 0
            // overrides the default this way.
            file.m_tempo.back().secondsPerTick = secondsPerTick;
        } else {
            file.m_tempo.push_back({event.tick, seconds, secondsPerTick});
        }
    }
    return file;
}

double MidiFile::secondsAtTick(std::int64_t tick) const noexcept {
    auto it = std::upper_bound(m_tempo.begin(), m_tempo.end(), tick,
                               [](std::int64_t t, const TempoChange& c) { return t < c.tick; });
    // The entry at tick 0 guarantees a predecessor for a tick of zero or more; a negative tick
    // must not be passed.
    const TempoChange& change = *std::prev(it);
    return change.seconds + static_cast<double>(tick - change.tick) * change.secondsPerTick;
}

std::int64_t MidiFile::tickAtSeconds(double seconds) const noexcept {
    auto it = std::upper_bound(m_tempo.begin(), m_tempo.end(), seconds,
                               [](double s, const TempoChange& c) { return s < c.seconds; });
    if (it == m_tempo.begin()) {
        return 0;
    }
    const TempoChange& change = *std::prev(it);
    // The cast drops the fraction. The small addition keeps a time that lies exactly on a tick
    // from landing one tick early through rounding in the division.
    return change.tick +
           static_cast<std::int64_t>((seconds - change.seconds) / change.secondsPerTick + 1e-9);
}

} // namespace zuvalo
