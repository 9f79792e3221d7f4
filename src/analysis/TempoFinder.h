#pragma once

#include "analysis/Onsets.h"
#include "tempo/TempoMap.h"

#include <array>
#include <bitset>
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

// The finder's corrections to its plain stages (fold, fit, score, steady or not), in the order
// they apply. Each may be switched off, so a test or the benchmark can show what it does.
enum class TempoRule {
    LoudestPhase,  // each fold's phase also tried at the loudest onsets
    SwungBeat,     // a grid on the louder swung off-beat moved to the beat
    AccentedLevel, // of two levels nearly tied, the slower when the faster's every other line is
                   // weak
    FourToTheBar,  // music whose only pulse is the bar read as four beats to it
    OnTheBass,     // on even eighths, the beat where the low band plays
    AttackPhase,   // the phase and then the tempo from the densest cluster of loud attacks
    SparseSteady,  // mostly empty beats still steady when nearly all onsets lie on them
    TempoChange,   // a second tempo where the song's last part shows one
    MovedBeat,     // a second segment at the same tempo where a break moved the beat
    Count
};

struct TempoRuleInfo {
    TempoRule rule;
    const char* name; // for switching it off by name (lower case, underscores)
};

// Every rule, in the order they apply.
const std::array<TempoRuleInfo, static_cast<std::size_t>(TempoRule::Count)>& TempoRules();

// Which rules the finder applies: all by default.
struct TempoSettings {
    std::bitset<static_cast<std::size_t>(TempoRule::Count)> off;

    bool on(TempoRule rule) const { return !off.test(static_cast<std::size_t>(rule)); }
    TempoSettings& without(TempoRule rule) {
        off.set(static_cast<std::size_t>(rule));
        return *this;
    }
};

// Finds the beat in `onsets` (in time order) of a song `durationMs` long: every beat length
// from 60 to 240 BPM is tried over the whole song, the best are fitted to the onsets that lie
// on their beats (least squares of onset time against beat number, so tempo and phase come out
// to a fraction of a ms), and the candidates are ranked by how strong and regular their beats
// are, with a mild preference for tempi near 120 BPM. A steady tempo followed by another gives
// two segments, and so does one tempo whose beat a break (a pause, a bar of another length)
// moved. Nothing when the music has no steady beat (silence, speech, free time). Pure
// computation; any thread.
std::optional<TempoFound> FindTempo(const std::vector<Onset>& onsets, double durationMs,
                                    const TempoSettings& settings = {});

} // namespace zuvalo::analysis
