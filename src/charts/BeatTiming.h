#pragma once

#include "tempo/TempoMap.h"

#include <cstddef>
#include <vector>

namespace zuvalo::charts {

// Beats are cut into rows: 48 a beat (192 a 4-beat measure), the finest the beat-based formats
// write. Tempo changes, pauses, warps and fakes take place on rows.
inline constexpr int kRowsPerBeat = 48;

// `beat` moved to the nearest row.
double RowBeat(double beat);

struct TempoChange {
    double beat = 0.0;
    double bpm = 120.0;
};

// A pause: a stop comes after the notes at its beat, a delay before them.
struct BeatPause {
    double beat = 0.0;
    double ms = 0.0;
};

// A stretch of beats: a warp (no time passes across it; its notes are not played) or a fake
// stretch (its notes are not played).
struct BeatSpan {
    double beat = 0.0;
    double length = 0.0; // beats
};

// The timing of a beat-based chart (.sm, .ssc) as its file states it.
struct BeatTiming {
    double offsetMs = 0.0;          // the song time of beat 0
    std::vector<TempoChange> tempi; // the first one also runs before its beat
    std::vector<BeatPause> stops;   // after the notes at their beat
    std::vector<BeatPause> delays;  // before the notes at their beat
    std::vector<BeatSpan> warps;    // skipped stretches
    std::vector<BeatSpan> fakes;    // stretches whose notes are not played
};

// The beat/time engine: the song time of any beat, worked out from that beat alone (the pieces
// between events are laid out once; a note's time is its piece's start plus its beats at the
// piece's tempo, never a running sum over notes). Times stay fractional: a caller rounds them
// once (RoundMs). Plain value; any thread.
class BeatClock {
public:
    // Events are moved to their nearest rows; of several tempo changes on one row the last one
    // holds. Throws Error when there is no tempo, or a tempo is not above 0 BPM.
    explicit BeatClock(const BeatTiming& timing);

    // The song time of a note at `beat` (after a delay at that beat, before a stop), in ms.
    double msAt(double beat) const;
    // The song time at which play goes on from `beat`, after both pauses there.
    double msAfter(double beat) const;
    // The beat at song time `ms`: msAt's inverse for timing without pauses or warps (what
    // TimingOfMap makes). Where time stands still, the first beat at that time.
    double beatAt(double ms) const;

    // Whether a note at `beat` is warped over / in a fake stretch (start included, end not).
    bool inWarp(double beat) const;
    bool inFake(double beat) const;

    // The map an editor shows: a segment at each whole beat where the tempo changes or play
    // goes on after a pause or warp (the first whole beat at or after the event), at the time
    // play goes on there; 4 beats a bar. A one-beat tempo where the segment before would put
    // its short last beat is that beat, so TimingOfMap's timing gives its map back.
    tempo::TempoMap tempoMap() const;

private:
    struct Piece {
        double beat = 0.0;    // where it starts
        double startMs = 0.0; // the time there before its pauses
        double delayMs = 0.0;
        double stopMs = 0.0;
        double msPerBeat = 0.0; // 0 inside a warp
        double bpm = 0.0;
    };

    std::size_t pieceAt(double beat) const;
    static bool inSpans(const std::vector<BeatSpan>& spans, double beat);

    std::vector<Piece> m_pieces;
    std::vector<BeatSpan> m_warps; // merged, in order
    std::vector<BeatSpan> m_fakes; // merged, in order
};

// The beat timing of a tempo map, for writing it in a beat-based format: beat 0 on the map's
// first beat, or whole 4-beat measures earlier when `earliestMs` (the first note) lies before
// it; a tempo change at each segment's first beat, and where a segment's last beat is short (the
// next one starts in between) that beat at its own tempo, so every beat lands where the map puts
// it. Not for an empty map.
BeatTiming TimingOfMap(const tempo::TempoMap& map, double earliestMs);

} // namespace zuvalo::charts
