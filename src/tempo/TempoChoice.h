#pragma once

#include "tempo/NoteFit.h"
#include "tempo/TempoMap.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zuvalo::tempo {

// Where a found map came from.
enum class TempoSource { Music, Notes };

// What an alternative to the chosen map is.
enum class AlternativeKind {
    Double,        // every tempo ×2, the same first beats
    Half,          // every tempo ×1/2
    HalfBeatLater, // every first beat half a beat later
    Candidate,     // another map the music or the notes gave
};

struct TempoAlternative {
    AlternativeKind kind = AlternativeKind::Candidate;
    TempoSource source = TempoSource::Music; // for a candidate
    std::vector<TempoSegment> segments;
};

// The map found for a chart, and what the author may pick instead.
struct TempoChoice {
    std::vector<TempoSegment> chosen; // empty: no steady beat found
    TempoSource source = TempoSource::Music;
    std::vector<TempoAlternative> alternatives;
    bool notesFit = false; // the notes showed a steady tempo of their own
};

// Picks the map from the music's candidates (best first; none when the music has no steady
// beat) and the fit from the chart's notes (none without one):
// - music alone: its best candidate; notes alone: the fit;
// - both: the first candidate whose tempo agrees with the fit's within 0.5 % (the music's first
//   beat is kept: the notes carry the author's lateness); else the first one at twice or half
//   the fit's tempo, taken at the fit's tempo (the level the author played at decides; at half
//   the tempo, on the music's lines nearest the notes' first beat); else the fit when most
//   notes lie on it (NoteFit::onGridShare >= 0.5), otherwise the music's best.
// The alternatives: the chosen map ×2, ×1/2 and half a beat later, then the candidates not
// chosen (the fit among them when it is not chosen), none of them twice. Any thread.
TempoChoice ChooseTempo(const std::vector<std::vector<TempoSegment>>& musicCandidates,
                        const std::optional<NoteFit>& notes);

// The search of music and notes together, as the command line and the editor make it: the
// chart's notes (ms, any order) fitted when there are kMinFitNotes or more, then ChooseTempo.
// Any thread.
TempoChoice ChooseTempoForChart(const std::vector<std::vector<TempoSegment>>& musicCandidates,
                                const std::vector<std::int32_t>& notesMs);

} // namespace zuvalo::tempo
