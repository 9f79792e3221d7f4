#pragma once

#include "analysis/Onsets.h"
#include "tempo/TempoMap.h"

#include <optional>
#include <vector>

namespace zuvalo::analysis {

// A tempo map found in the music, and the other maps it could as well be, best first (the
// same beat at twice or half the tempo, or half a beat later, and the other tempi the music
// shows).
struct TempoFound {
    std::vector<tempo::TempoSegment> segments;                  // the best map (1 or 2 segments)
    std::vector<std::vector<tempo::TempoSegment>> alternatives; // other candidates, best first
};

// Finds the beat in `onsets` (in time order) of a song `durationMs` long: every beat length
// from 60 to 240 BPM is tried over the whole song, the best are fitted to the onsets that lie
// on their beats (least squares of onset time against beat number, so tempo and phase come out
// to a fraction of a ms), and the candidates are ranked by how strong and regular their beats
// are, with a mild preference for tempi near 120 BPM. A steady tempo followed by another gives
// two segments. Nothing when the music has no steady beat (silence, speech, free time). Pure
// computation; any thread.
std::optional<TempoFound> FindTempo(const std::vector<Onset>& onsets, double durationMs);

} // namespace zuvalo::analysis
