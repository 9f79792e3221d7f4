/*
 * Checks the scoring that compares a found tempo map with a track whose beats are known. Small
 * builders make the tracks: a steady one, one with a tempo change, and two laid out in rows as
 * modules are. Score judges a found map against the beats, ScoreModule against rows and attacks,
 * and GridFromBeats turns a list of beat times into a map. Each table row holds a found map and
 * the verdicts expected for it.
 */
#include "TempoScore.h"

#include <gtest/gtest.h>

namespace zuvalo::bench {
namespace {

// A steady track at 120 BPM from 500 ms, 40 beats, tolerance 2 ms.
KnownTrack Steady() {
    // Filled by position, so a change in the order of KnownTrack's fields must be followed in each
    // builder here. The 2.0 is the tolerance in ms.
    KnownTrack track{"steady", "written", 2.0, {{500.0, 120.0, 4}}, {}, {}, false};
    for (int b = 0; b < 40; ++b) {
        track.beatsMs.push_back(500.0 + 500.0 * b);
    }
    return track;
}

// 120 BPM for 16 beats from 500 ms, then 150 BPM.
KnownTrack WithChange() {
    KnownTrack track{"change", "written", 2.0,  {{500.0, 120.0, 4}, {8500.0, 150.0, 4}},
                     {},       {},        false};
    // The sixteenth beat is at 8000 ms, so the new tempo starts just where the next beat would
    // have come and no beat is cut short.
    for (int b = 0; b < 16; ++b) {
        track.beatsMs.push_back(500.0 + 500.0 * b);
    }
    for (int b = 0; b < 24; ++b) {
        track.beatsMs.push_back(8500.0 + 400.0 * b);
    }
    return track;
}

struct ScoreCase {
    const char* name;
    KnownTrack track;
    TempoMap found;
    // The first two need the right tempo, and exact also needs the lines on the beats. The third
    // also accepts double or half the tempo, but still wants the lines on the beats. The last one
    // is about finding the tempo change and stays false for a steady track.
    bool bpmRight, exact, octave, changeFound;
};

TEST(TempoScore, Verdicts) {
    // A tempo 0.01 BPM off passes and 0.06 off fails. The map from 10501.5 ms is 1.5 ms late there
    // and, run back to the first beat, about 2.3 ms late, yet still exact: one beat beyond the
    // tolerance does not spoil it. A change 200 ms from the true one counts as found, one 600 ms
    // away does not.
    const ScoreCase cases[] = {
        {"exact", Steady(), {{500.0, 120.0, 4}}, true, true, true, false},
        {"phase anywhere on the grid", Steady(), {{10501.5, 120.01, 4}}, true, true, true, false},
        {"grid 3 ms off", Steady(), {{503.0, 120.0, 4}}, true, false, false, false},
        {"half a beat off", Steady(), {{750.0, 120.0, 4}}, true, false, false, false},
        {"tempo 0.06 off", Steady(), {{500.0, 120.06, 4}}, false, false, false, false},
        {"twice", Steady(), {{250.0, 240.0, 4}}, false, false, true, false},
        {"half on the odd beats", Steady(), {{1000.0, 60.0, 4}}, false, false, true, false},
        {"nothing", Steady(), {}, false, false, false, false},
        {"a steady track cut in two",
         Steady(),
         {{500.0, 120.0, 4}, {18000.0, 100.0, 4}},
         false,
         false,
         true,
         false},
        {"change found",
         WithChange(),
         {{500.0, 120.0, 4}, {8700.0, 150.0, 4}},
         true,
         false,
         false,
         true},
        {"change found on the beat",
         WithChange(),
         {{500.0, 120.0, 4}, {8500.0, 150.0, 4}},
         true,
         true,
         true,
         true},
        {"change too far",
         WithChange(),
         {{500.0, 120.0, 4}, {9100.0, 150.0, 4}},
         true,
         false,
         false,
         false},
        {"one tempo for a change", WithChange(), {{500.0, 120.0, 4}}, false, false, false, false},
    };
    for (const ScoreCase& c : cases) {
        const Verdict v = Score(c.track, c.found);
        EXPECT_EQ(v.bpmRight, c.bpmRight) << c.name;
        EXPECT_EQ(v.exact, c.exact) << c.name;
        EXPECT_EQ(v.octave, c.octave) << c.name;
        EXPECT_EQ(v.changeFound, c.changeFound) << c.name;
    }
}

TEST(TempoScore, GridThroughATrackersBeats) {
    // Beats of 128 BPM from 100 ms, one missed, one stray, each a little off.
    std::vector<double> beats;
    const double period = 60000.0 / 128.0;
    for (int b = 0; b < 60; ++b) {
        if (b != 20) {
            // The errors of 1 ms alternate in sign, so they cancel over the track and the fitted
            // grid should show neither of them.
            beats.push_back(100.0 + b * period + (b % 2 == 0 ? 1.0 : -1.0));
        }
        // The stray beat comes 187.5 ms after beat 30, far from any line of the grid.
        if (b == 30) {
            beats.push_back(100.0 + 30.4 * period);
        }
    }
    const TempoMap grid = GridFromBeats(beats);
    ASSERT_EQ(grid.size(), 1U);
    EXPECT_NEAR(grid[0].bpm, 128.0, 0.01);
    EXPECT_NEAR(grid[0].beatMs, 100.0, 0.5);
    // Three beats are too few for a grid, and the answer is an empty map.
    EXPECT_TRUE(GridFromBeats({1.0, 2.0, 3.0}).empty());
}

// A module with 120 ms rows for 30 s, a note's attack 1 ms after every fourth row.
KnownTrack Module() {
    // The segment describes rows, not musical beats: 500 BPM is one row each 120 ms.
    KnownTrack track{"module", "module", 2.0, {{0.0, 500.0, 1}}, {}, {}, false};
    for (int row = 0; row < 250; ++row) {
        track.beatsMs.push_back(120.0 * row);
        if (row % 4 == 0) {
            track.attacksMs.push_back(120.0 * row + 1);
        }
    }
    return track;
}

// The same rows with a 2-second break of 250 ms rows at 12 s; the rows after it start at
// 14060 ms, off the grid before the break.
KnownTrack ModuleWithBreak() {
    KnownTrack track{
        "break", "module", 2.0,  {{0.0, 500.0, 1}, {12000.0, 240.0, 1}, {14060.0, 500.0, 1}},
        {},      {},       false};
    for (double ms = 0; ms < 12000; ms += 120) {
        track.beatsMs.push_back(ms);
    }
    for (double ms = 12000; ms < 14000; ms += 250) {
        track.beatsMs.push_back(ms);
    }
    // The old grid has a line at 14040 ms, so these rows are 20 ms off it although their spacing
    // is the same.
    for (double ms = 14060; ms < 30000; ms += 120) {
        track.beatsMs.push_back(ms);
    }
    // Here each row has an attack exactly on it, unlike Module, where they are 1 ms late and only
    // on every fourth row.
    track.attacksMs = track.beatsMs;
    return track;
}

TEST(TempoScore, ModuleVerdicts) {
    struct Case {
        const char* name;
        KnownTrack track;
        TempoMap found;
        // These tell whether a map was found, whether its beat is a whole number of rows, and
        // whether its lines also fall where the attacks do.
        bool given, rows, grid;
        // Rows in one found beat: 125 BPM is 480 ms, or 4 rows of 120 ms. It is 0 when the beat is
        // not a whole number of rows, as with the 300 ms of 200 BPM.
        double cycles;
    };
    // Lines at 2.5 ms are 1.5 ms from the attacks and pass; lines at 4 ms are 3 ms away and fail.
    // Across the break a single grid keeps the right row count but misses the later rows by 20 ms,
    // so only its grid verdict fails.
    const Case cases[] = {
        {"four rows on an attack", Module(), {{1.0, 125.0, 4}}, true, true, true, 4},
        {"eight rows, a line 1.5 ms off", Module(), {{2.5, 62.5, 4}}, true, true, true, 8},
        {"five rows: whole rows", Module(), {{481.0, 100.0, 4}}, true, true, true, 5},
        {"rows right, lines off the attacks", Module(), {{4.0, 125.0, 4}}, true, true, false, 4},
        {"tempo 0.06 off", Module(), {{1.0, 125.06, 4}}, true, false, false, 0},
        {"two and a half rows", Module(), {{1.0, 200.0, 4}}, true, false, false, 0},
        {"nothing", Module(), {}, false, false, false, 0},
        {"one grid across a break that moves the rows",
         ModuleWithBreak(),
         {{0.0, 125.0, 4}},
         true,
         true,
         false,
         4},
        {"each stretch its own grid (the break not scored)",
         ModuleWithBreak(),
         {{0.0, 125.0, 4}, {14060.0, 125.0, 4}},
         true,
         true,
         true,
         4},
    };
    for (const Case& c : cases) {
        const ModuleVerdict v = ScoreModule(c.track, c.found);
        EXPECT_EQ(v.given, c.given) << c.name;
        EXPECT_EQ(v.rows, c.rows) << c.name;
        EXPECT_EQ(v.grid, c.grid) << c.name;
        EXPECT_EQ(v.cycles, c.cycles) << c.name;
    }
    EXPECT_TRUE(SteadyModule(Module()));
    EXPECT_TRUE(SteadyModule(ModuleWithBreak())); // the break is under a tenth of the song
    KnownTrack changing = ModuleWithBreak();
    // Only the segment is changed and the beat times stay 120 ms apart, so the answer has to come
    // from the segments.
    changing.segments.back().bpm = 400.0; // 150 ms rows after the break
    EXPECT_FALSE(SteadyModule(changing));
}

} // namespace
} // namespace zuvalo::bench
