/*
 * Composes the synthetic tracks of the set from a table of specifications. A style's pattern gives
 * the events of one bar in beats, and BeatToMs turns beats into time, including a single change of
 * tempo. The truth and the notes both go through BeatToMs and MsToSample, so a note written on a
 * beat starts on the very sample the truth names. Changing the timing in one of the two paths
 * alone would break that agreement.
 */
#include "WrittenTracks.h"

#include <array>
#include <cmath>

namespace zuvalo::temposet {
namespace {

// General MIDI drum keys and the programs the patterns play.
constexpr int kKick = 36;
constexpr int kRim = 37;
constexpr int kSnare = 38;
constexpr int kClap = 39;
constexpr int kClosedHat = 42;
constexpr int kPedalHat = 44;
constexpr int kOpenHat = 46;
constexpr int kRide = 51;
constexpr int kBassChannel = 1;
// Programs count from 0, as fluidsynth takes them; a General MIDI list numbered from 1 shows this
// one as 34.
constexpr int kBassProgram = 33; // electric bass (finger)
constexpr int kPadChannel = 2;
constexpr int kPadProgram = 89; // warm pad
constexpr int kKeysChannel = 3;
constexpr int kKeysProgram = 4; // electric piano

// Four bars of harmony, repeated: a bass root and a triad for each bar.
constexpr std::array<int, 4> kRoots = {36, 33, 29, 31};
// Each row belongs to the root at the same index, which lies two octaves (24 keys) below the row's
// first note: 60 and 36, 57 and 33, 53 and 29, 55 and 31. Change both tables together.
constexpr std::array<std::array<int, 3>, 4> kChords = {
    {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}};

// One note of a bar's pattern: where in the bar (beats from its first beat), what and how long.
struct Event {
    double beat = 0;
    int channel = kDrumChannel;
    int program = 0;
    int key = kKick;
    int velocity = 100;
    double lengthBeats = 0; // 0: a drum, held its fixed length
    float gain = 1.0f;
};

// Leaves the length at 0, which WrittenNotes takes as the sign to use the fixed drum length.
Event Drum(double beat, int key, int velocity = 100, float gain = 1.0f) {
    return {beat, kDrumChannel, 0, key, velocity, 0, gain};
}
Event Bass(double beat, int key, double lengthBeats, float gain = 0.8f) {
    return {beat, kBassChannel, kBassProgram, key, 100, lengthBeats, gain};
}
void Chord(std::vector<Event>& events, double beat, int bar, int channel, int program,
           double lengthBeats, float gain) {
    // The harmony repeats every four bars: bar 5 takes index 1, the keys 57, 60 and 64. `bar` must
    // not be negative, or the index would wrap.
    for (const int key : kChords[static_cast<std::size_t>(bar % 4)]) {
        events.push_back({beat, channel, program, key, 90, lengthBeats, gain});
    }
}

int Root(int bar) {
    return kRoots[static_cast<std::size_t>(bar % 4)];
}

// The notes of one bar of `style` (of `beats` beats).
std::vector<Event> Bar(Style style, int bar, int beats) {
    std::vector<Event> e;
    const int root = Root(bar);
    // Beats count from 0, so an odd `b` is the second or fourth beat of a bar. Several styles
    // place events at fixed beats up to 3.75 and expect four beats; in a shorter bar those events
    // would land in the next one. The order of events does not matter, as each carries its own
    // position.
    switch (style) {
    case Style::Rock:
        for (int b = 0; b < beats; ++b) {
            e.push_back(Drum(b, b % 2 == 0 ? kKick : kSnare));
            e.push_back(Drum(b, kClosedHat, 80, 0.6f));
            e.push_back(Drum(b + 0.5, kClosedHat, 60, 0.5f));
            e.push_back(Bass(b, root, 0.45));
            e.push_back(Bass(b + 0.5, root, 0.45, 0.6f));
        }
        break;
    case Style::Dance:
        for (int b = 0; b < beats; ++b) {
            e.push_back(Drum(b, kKick, 120));
            e.push_back(Drum(b + 0.5, kOpenHat, 80, 0.5f));
            // The bass plays only between the kicks, an octave above the root, so no bass note
            // marks the beat itself.
            e.push_back(Bass(b + 0.5, root + 12, 0.4));
            if (b % 2 == 1) {
                e.push_back(Drum(b, kClap, 100, 0.8f));
            }
        }
        Chord(e, 0, bar, kPadChannel, kPadProgram, beats, 0.25f);
        break;
    case Style::Swing:
        for (int b = 0; b < beats; ++b) {
            e.push_back(Drum(b, kRide, 90, 0.7f));
            if (b % 2 == 1) {
                // The last third of a triplet: at 96 BPM a beat lasts 625 ms and this stroke comes
                // 416.7 ms into it.
                e.push_back(Drum(b + 2.0 / 3.0, kRide, 70, 0.5f));
                e.push_back(Drum(b, kPedalHat, 80, 0.6f));
            }
            // Semitones above the root, one step for each beat; the modulo keeps the index within
            // the four steps in longer bars.
            const std::array<int, 4> walk = {0, 4, 7, 11};
            e.push_back(Bass(b, root + walk[static_cast<std::size_t>(b % 4)], 0.9));
        }
        e.push_back(Drum(beats - 1 + 2.0 / 3.0, kSnare, 50, 0.4f));
        Chord(e, 1.0 + 2.0 / 3.0, bar, kKeysChannel, kKeysProgram, 0.5, 0.35f);
        break;
    case Style::Syncopated:
        e.push_back(Drum(0, kKick, 110));
        e.push_back(Drum(1.5, kKick, 100));
        e.push_back(Drum(3.75, kKick, 90, 0.8f));
        e.push_back(Drum(1, kSnare));
        e.push_back(Drum(3, kSnare));
        for (int b = 0; b < beats; ++b) {
            e.push_back(Drum(b + 0.5, kClosedHat, 80, 0.5f));
            // The chords fall on the off-beats only, together with the hats, so the regular pulse
            // heard here is half a beat away from the true one.
            Chord(e, b + 0.5, bar, kKeysChannel, kKeysProgram, 0.25, 0.3f);
        }
        e.push_back(Bass(0, root, 0.7));
        e.push_back(Bass(0.75, root + 12, 0.5));
        e.push_back(Bass(1.5, root, 1.0));
        e.push_back(Bass(2.75, root + 7, 0.5));
        e.push_back(Bass(3.5, root + 10, 0.4));
        break;
    case Style::Funk:
        for (int s = 0; s < beats * 4; ++s) {
            // Sixteenths with two accents: velocity alternates, and the gain is higher on the
            // beat. Step 4 (beat 1) gets 80 and 0.6, step 5 (beat 1.25) gets 50 and 0.35, step 6
            // (beat 1.5) gets 80 and 0.35.
            e.push_back(
                Drum(s * 0.25, kClosedHat, s % 2 == 0 ? 80 : 50, s % 4 == 0 ? 0.6f : 0.35f));
        }
        e.push_back(Drum(0, kKick, 115));
        e.push_back(Drum(0.75, kKick, 90));
        e.push_back(Drum(2.5, kKick, 100));
        e.push_back(Drum(1, kSnare));
        e.push_back(Drum(3, kSnare));
        e.push_back(Drum(2.25, kSnare, 40, 0.3f));
        e.push_back(Bass(0, root, 0.2));
        e.push_back(Bass(0.75, root + 12, 0.2));
        e.push_back(Bass(1.5, root + 10, 0.2));
        e.push_back(Bass(2.5, root, 0.4));
        e.push_back(Bass(3.25, root + 7, 0.2));
        break;
    case Style::Breakbeat:
        e.push_back(Drum(0, kKick, 115));
        e.push_back(Drum(1.5, kKick, 100));
        e.push_back(Drum(2.75, kKick, 90));
        e.push_back(Drum(1, kSnare));
        e.push_back(Drum(3, kSnare));
        // Soft extra snares between the main ones on beats 1 and 3.
        e.push_back(Drum(1.75, kSnare, 40, 0.3f));
        e.push_back(Drum(3.25, kSnare, 40, 0.3f));
        for (int h = 0; h < beats * 2; ++h) {
            e.push_back(Drum(h * 0.5, kClosedHat, 70, 0.45f));
        }
        e.push_back(Bass(0, root, 1.4));
        e.push_back(Bass(2.75, root + 7, 1.0));
        break;
    case Style::HalfTime:
        e.push_back(Drum(0, kKick, 115));
        // The only snare of the bar, where Rock has one on every odd beat; the pattern thus
        // suggests half the written tempo.
        e.push_back(Drum(2, kSnare, 110));
        for (int h = 0; h < beats * 2; ++h) {
            e.push_back(Drum(h * 0.5, kClosedHat, 70, 0.45f));
        }
        e.push_back(Bass(0, root, 3.5));
        break;
    case Style::Pads:
        // Held to a tenth of a beat before the bar line, about 83 ms at 72 BPM. There are no other
        // attacks in the bar than those on its first beat.
        Chord(e, 0, bar, kPadChannel, kPadProgram, beats - 0.1, 0.6f);
        e.push_back(Drum(0, kRim, 60, 0.3f));
        e.push_back(Bass(0, root, beats - 0.2, 0.5f));
        break;
    case Style::Sparse:
        e.push_back(Drum(0, kKick, 100));
        e.push_back(Drum(2, kKick, 90));
        Chord(e, 0, bar, kKeysChannel, kKeysProgram, 1.5, 0.5f);
        // In a bar of four, beats 1 and 3 have no attack at all, though the truth still lists
        // them.
        Chord(e, 2, bar, kKeysChannel, kKeysProgram, 1.5, 0.4f);
        break;
    case Style::Waltz:
        e.push_back(Drum(0, kKick, 110));
        e.push_back(Bass(0, root, 0.9));
        for (int b = 1; b < beats; ++b) {
            e.push_back(Drum(b, kClosedHat, 80, 0.5f));
            Chord(e, b, bar, kKeysChannel, kKeysProgram, 0.6, 0.35f);
        }
        // Fixed on the third beat, so the pattern needs a bar of at least three.
        e.push_back(Drum(2, kSnare, 60, 0.4f));
        break;
    }
    return e;
}

// Ms from the start of the track at `beat` beats (fractional) after the first.
double BeatToMs(const TrackSpec& spec, double beat) {
    const double period = 60000.0 / spec.bpm;
    // A `changeBeat` of 0 or less means one tempo throughout. Both formulas agree at the change
    // itself, so time has no jump there. For 120 to 140 BPM at beat 32 with the first beat at 400
    // ms, beat 32 is at 400 + 32 * 500 = 16400 ms and beat 33 at 16400 + 428.57 = 16828.57 ms.
    if (spec.changeBeat <= 0 || beat <= spec.changeBeat) {
        return spec.firstBeatMs + beat * period;
    }
    return spec.firstBeatMs + spec.changeBeat * period +
           (beat - spec.changeBeat) * 60000.0 / spec.bpm2;
}

std::int64_t MsToSample(double ms) {
    return std::llround(ms * kSampleRate / 1000.0);
}

} // namespace

// Values left out at the end of a row keep the defaults of TrackSpec. The c rows spell out no
// intro and -1000 dB only to reach the fields of the tempo change. Their change beats are whole
// multiples of the beats per bar (32 / 4, 40 / 4, 30 / 3), so each new tempo begins on a bar line.
std::vector<TrackSpec> WrittenTracks() {
    using S = Style;
    // name, bpm, beats a bar, first beat ms, seconds, style, intro bars, noise dB, change, bpm2
    return {
        {"w01_rock_120", 120.0, 4, 500.0, 30, S::Rock},
        {"w02_dance_128.37", 128.37, 4, 731.29, 30, S::Dance},
        {"w03_swing_96", 96.0, 4, 212.5, 32, S::Swing},
        {"w04_syncopated_105.5", 105.5, 4, 1043.7, 30, S::Syncopated},
        {"w05_funk_92.25", 92.25, 4, 388.1, 34, S::Funk},
        {"w06_pads_72", 72.0, 4, 950.0, 40, S::Pads},
        {"w07_waltz_144", 144.0, 3, 615.55, 26, S::Waltz},
        {"w08_rock_noise_140", 140.0, 4, 277.0, 28, S::Rock, 0, -12},
        {"w09_dance_intro_124", 124.0, 4, 1500.25, 36, S::Dance, 8},
        {"w10_halftime_174", 174.0, 4, 320.4, 24, S::HalfTime},
        {"w11_breakbeat_165.5", 165.5, 4, 90.9, 24, S::Breakbeat},
        {"w12_rock_200", 200.0, 4, 450.0, 20, S::Rock},
        {"w13_swing_150.8", 150.8, 4, 666.6, 24, S::Swing},
        {"w14_pads_88.88", 88.88, 4, 120.0, 36, S::Pads},
        {"w15_waltz_84", 84.0, 3, 808.08, 34, S::Waltz},
        {"w16_syncopated_noise_136.5", 136.5, 4, 505.05, 28, S::Syncopated, 0, -18},
        {"w17_dance_175.5", 175.5, 4, 47.3, 22, S::Dance},
        {"w18_funk_intro_112.4", 112.4, 4, 2222.2, 34, S::Funk, 4},
        {"w19_rock_78.5", 78.5, 4, 1111.1, 36, S::Rock},
        {"w20_breakbeat_noise_186", 186.0, 4, 351.0, 22, S::Breakbeat, 0, -15},
        {"w21_sparse_70", 70.0, 4, 733.3, 40, S::Sparse},
        {"w22_sparse_noise_118.2", 118.2, 4, 254.0, 30, S::Sparse, 0, -20},
        {"c01_rock_120_to_140", 120.0, 4, 400.0, 36, S::Rock, 0, -1000, 32, 140.0},
        {"c02_dance_96_to_128", 96.0, 4, 612.5, 40, S::Dance, 0, -1000, 32, 128.0},
        {"c03_syncopated_150_to_110", 150.0, 4, 250.75, 36, S::Syncopated, 0, -1000, 40, 110.0},
        {"c04_funk_100_to_90.5", 100.0, 4, 800.0, 40, S::Funk, 0, -1000, 32, 90.5},
        {"c05_waltz_132_to_160", 132.0, 3, 333.3, 30, S::Waltz, 0, -1000, 30, 160.0},
    };
}

Truth WrittenTruth(const TrackSpec& spec) {
    Truth truth;
    truth.segments.push_back({spec.firstBeatMs, spec.bpm, spec.beatsPerBar});
    if (spec.changeBeat > 0) {
        // Starts exactly where the first tempo ends; the beat at the change is listed once in
        // `beatsMs`.
        truth.segments.push_back({BeatToMs(spec, spec.changeBeat), spec.bpm2, spec.beatsPerBar});
    }
    const double endMs = spec.seconds * 1000.0;
    for (int beat = 0;; ++beat) {
        const double ms = BeatToMs(spec, beat);
        // The end is exclusive: at 120 BPM from 500 ms over 30 s the last beat is at 29500 ms, the
        // 59th, and one at 30000 ms is left out.
        if (ms >= endMs) {
            break;
        }
        // Rounded to a sample and back, as the notes are; the segments above keep their unrounded
        // times.
        truth.beatsMs.push_back(static_cast<double>(MsToSample(ms)) * 1000.0 / kSampleRate);
    }
    return truth;
}

std::vector<Note> WrittenNotes(const TrackSpec& spec) {
    std::vector<Note> notes;
    const double endMs = spec.seconds * 1000.0;
    for (int bar = 0;; ++bar) {
        const double barBeat = static_cast<double>(bar) * spec.beatsPerBar;
        // Tests only the bar's first beat, so the last bar may run past the end; its late events
        // are dropped one by one below.
        if (BeatToMs(spec, barBeat) >= endMs) {
            break;
        }
        std::vector<Event> events;
        if (bar < spec.introBars) {
            // The intro has quiet chords alone, with no drums or bass, while the truth counts its
            // beats like the others.
            Chord(events, 0, bar, kPadChannel, kPadProgram, spec.beatsPerBar - 0.1, 0.08f);
        } else {
            // The pattern's bars count from the end of the intro, so the harmony starts again at
            // its first chord there.
            events = Bar(spec.style, bar - spec.introBars, spec.beatsPerBar);
        }
        for (const Event& event : events) {
            const double start = BeatToMs(spec, barBeat + event.beat);
            if (start >= endMs) {
                // Skips this event without leaving the loop, as a pattern's events are not in time
                // order and a later one may still fit.
                continue;
            }
            // Half a second held, which stands for drums; notes with a length replace it below.
            Sound sound{event.channel, event.program, event.key, event.velocity, kSampleRate / 2};
            if (event.lengthBeats > 0) {
                // Held lengths are rounded to 10 ms, so a track renders only a few of each.
                const double ms = BeatToMs(spec, barBeat + event.beat + event.lengthBeats) - start;
                // 0.9 beats at 96 BPM are 562.5 ms, which rounds to 56 steps, or 560 ms. Since
                // Sound is the bank's key, equal rounded lengths share one rendering. The length
                // is a difference of two BeatToMs times, so a note held across the tempo change is
                // measured correctly.
                sound.lengthSamples =
                    static_cast<int>(std::lround(ms / 10.0)) * (kSampleRate / 100);
            }
            notes.push_back({MsToSample(start), sound, event.gain});
        }
    }
    return notes;
}

} // namespace zuvalo::temposet
