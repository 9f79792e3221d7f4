/*
 * Settles on one tempo map out of the music's maps and the map fitted to the chart's notes, then
 * lists other maps to offer beside it. ChooseTempoForChart makes the fit and hands it to
 * ChooseTempo, which matches tempi, sets the chosen map and its source, and last fills the
 * alternatives. That order matters, since the alternatives are derived from the chosen map and
 * compared with it. The helpers that change a map work on copies, so the candidates stay as given.
 */
#include "tempo/TempoChoice.h"

#include <algorithm>
#include <cmath>

namespace zuvalo::tempo {
namespace {

constexpr double kAgreeRatio = 0.005;
constexpr double kMostNotes = 0.5;

double FirstBpm(const std::vector<TempoSegment>& segments) {
    return segments.empty() ? 0.0 : segments.front().bpm;
}

// Compares by ratio, so the allowance grows with the tempo: 128.5 against 128 is off by 0.0039 and
// agrees, 129 is off by 0.0078 and does not. A tempo of 0, which FirstBpm gives for an empty map,
// agrees with nothing.
bool Agrees(double bpm, double other, double factor) {
    return bpm > 0 && other > 0 && std::abs(bpm / (other * factor) - 1.0) <= kAgreeRatio;
}

std::vector<TempoSegment> Scaled(std::vector<TempoSegment> segments, double factor) {
    for (TempoSegment& segment : segments) {
        segment.bpm = std::clamp(segment.bpm * factor, kMinBpm, kMaxBpm);
    }
    return segments;
}

// The music's map at the level the notes were played at: every tempo times `factor` (2: the
// notes play twice as many beats; 1/2: every other beat). At half the tempo the music's lines
// fall in two sets; the first beat goes to the one nearest the notes' own first beat.
std::vector<TempoSegment> AtNotesLevel(std::vector<TempoSegment> segments, double factor,
                                       double notesBeatMs) {
    // At 120 BPM with the first beat at 1000 ms and the notes' at 2520, the distance is 3.04
    // beats, rounded to 3. That is odd, so the first beat moves to 1500 and the lines at 60 BPM
    // include 2500, not 2000 and 3000.
    if (factor < 1 && !segments.empty()) {
        const double period = 60000.0 / segments.front().bpm;
        const double beats = std::round((notesBeatMs - segments.front().beatMs) / period);
        if (std::fmod(std::abs(beats), 2.0) == 1.0) {
            segments.front().beatMs += period;
        }
    }
    return Scaled(std::move(segments), factor);
}

std::vector<TempoSegment> HalfBeatLater(std::vector<TempoSegment> segments) {
    for (TempoSegment& segment : segments) {
        segment.beatMs += 30000.0 / segment.bpm;
    }
    return segments;
}

} // namespace

TempoChoice ChooseTempo(const std::vector<std::vector<TempoSegment>>& musicCandidates,
                        const std::optional<NoteFit>& notes) {
    std::vector<std::vector<TempoSegment>> music;
    for (const auto& candidate : musicCandidates) {
        if (!candidate.empty()) {
            music.push_back(candidate);
        }
    }
    TempoChoice choice;
    choice.notesFit = notes && !notes->segments.empty();
    std::optional<std::size_t> pick;
    double pickFactor = 1.0; // the music's tempo over the notes'
    if (notes && !notes->segments.empty() && !music.empty()) {
        const double fitBpm = FirstBpm(notes->segments);
        // The factor is the outer loop, so an equal tempo in a later candidate beats a doubled one
        // in an earlier: for a fit at 90 BPM, candidates at 180 and 90 give the second.
        for (const double factor : {1.0, 2.0, 0.5}) {
            for (std::size_t i = 0; i < music.size() && !pick; ++i) {
                if (Agrees(FirstBpm(music[i]), fitBpm, factor)) {
                    pick = i;
                    pickFactor = factor;
                }
            }
        }
        if (!pick && notes->onGridShare < kMostNotes) {
            pick = 0;
        }
    } else if (!music.empty()) {
        pick = 0;
    }
    if (pick) {
        // The level the author played at decides: the music's grid at the notes' tempo.
        choice.chosen = pickFactor == 1.0 ? music[*pick]
                                          : AtNotesLevel(music[*pick], 1.0 / pickFactor,
                                                         notes->segments.front().beatMs);
        choice.source = TempoSource::Music;
    } else if (notes && !notes->segments.empty()) {
        choice.chosen = notes->segments;
        choice.source = TempoSource::Notes;
    } else {
        return choice;
    }

    // Compares built TempoMaps, not raw lists, so order and out-of-range values are evened out
    // first. Doubling a map already at kMaxBpm changes nothing and adds no alternative.
    const auto add = [&choice](AlternativeKind kind, TempoSource source,
                               std::vector<TempoSegment> segments) {
        if (TempoMap(segments) == TempoMap(choice.chosen)) {
            return;
        }
        for (const TempoAlternative& other : choice.alternatives) {
            if (TempoMap(other.segments) == TempoMap(segments)) {
                return;
            }
        }
        choice.alternatives.push_back(TempoAlternative{kind, source, std::move(segments)});
    };
    add(AlternativeKind::Double, choice.source, Scaled(choice.chosen, 2.0));
    add(AlternativeKind::Half, choice.source, Scaled(choice.chosen, 0.5));
    add(AlternativeKind::HalfBeatLater, choice.source, HalfBeatLater(choice.chosen));
    for (std::size_t i = 0; i < music.size(); ++i) {
        // A candidate taken at another level is still offered at its own tempo.
        if (!pick || i != *pick || pickFactor != 1.0) {
            add(AlternativeKind::Candidate, TempoSource::Music, music[i]);
        }
    }
    if (notes && !notes->segments.empty() && choice.source != TempoSource::Notes) {
        add(AlternativeKind::Candidate, TempoSource::Notes, notes->segments);
    }
    return choice;
}

TempoChoice ChooseTempoForChart(const std::vector<std::vector<TempoSegment>>& musicCandidates,
                                const std::vector<std::int32_t>& notesMs) {
    const std::optional<NoteFit> fit =
        notesMs.size() >= kMinFitNotes ? FitTempoToNotes(notesMs) : std::nullopt;
    return ChooseTempo(musicCandidates, fit);
}

} // namespace zuvalo::tempo
