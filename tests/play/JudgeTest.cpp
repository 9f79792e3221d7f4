/*
 * Judging a run of presses against timed notes is checked here in two forms, the batch JudgeRun
 * and the frame-driven LiveJudge, which must agree. Describe flattens a Judged into one line of
 * text, so a table row or a live run can be compared whole. The table covers pairing, offset, rate
 * and end of play, and the edge tests then walk each window limit to the millisecond. PlayLive
 * feeds a seeded random run to a LiveJudge, handing over a frame's presses before advancing the
 * clock, and records what was delivered so that JudgeRun can be given the same input.
 */
#include "fakes/CaseName.h"

#include "base/Error.h"
#include "play/Judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

namespace zuvalo::play {
namespace {

// A judged run as one line, "n0 Great p0 +40; n1 Miss; n2 -; stray p2": per note its judgement,
// the press that took it and the error ("-" when not reached), then the strays.
std::string Describe(const Judged& judged) {
    std::string text;
    // Puts the separator before every part but the first, so an empty run gives an empty string
    // and there is no trailing "; ".
    const auto add = [&text](const std::string& part) {
        text += text.empty() ? part : "; " + part;
    };
    for (std::size_t i = 0; i < judged.notes.size(); ++i) {
        std::string part = "n" + std::to_string(i) + " ";
        const auto& outcome = judged.notes[i];
        // An empty outcome means the note's window was still open when play ended, which is
        // different from a Miss and has to stay visible in the text.
        if (!outcome) {
            add(part + "-");
            continue;
        }
        // Checked here and not in the text: the outcome's own index must match its slot, so a
        // mix-up fails the calling test even when the line reads as expected.
        EXPECT_EQ(outcome->note, i);
        part += JudgementName(outcome->judgement);
        // A note missed for want of a press has no error to show and reads "n1 Miss", while a
        // press in the Miss band still reads "n0 Miss p0 +150".
        if (outcome->press) {
            part += " p" + std::to_string(*outcome->press) + " " +
                    (outcome->errorMs >= 0 ? "+" : "") + std::to_string(outcome->errorMs);
        }
        add(part);
    }
    // Strays follow the notes in the order the judge lists them. A stray without a press prints
    // "?", because reading the empty optional would be undefined behaviour.
    for (const Outcome& stray : judged.strays) {
        EXPECT_EQ(stray.judgement, Judgement::Stray);
        EXPECT_FALSE(stray.note);
        add("stray p" + (stray.press ? std::to_string(*stray.press) : std::string("?")));
    }
    return text;
}

// Builds settings from a set's name. An unknown name fails the test but carries on with the first
// set, so the null pointer is not followed. The rate goes through unchecked, which lets the
// refusal test hand in zero, negative and NaN rates.
JudgeSettings Settings(std::string_view set, double rate = 1.0, std::int32_t offsetMs = 0) {
    const WindowSet* windows = WindowSetNamed(set);
    EXPECT_NE(windows, nullptr) << set;
    return JudgeSettings{windows ? *windows : WindowSets().front(), rate, offsetMs};
}

// One row of the table, filled by position. Since the expected text is the last field, a row has
// to spell out every field before it, and the defaults do not shorten it.
struct JudgeCase {
    const char* what;
    // Beware the order inside the braces: a note is time then lane, {1000, 3}, while a press is
    // lane then time, {3, 1010}.
    std::vector<PlayNote> notes;
    std::vector<PlayPress> presses;
    std::string set = "Standard";
    double rate = 1.0;
    std::int32_t offsetMs = 0;
    // Song time at which play ended. The comparison is strict: with Standard's 180 ms outer
    // window, a note at 1000 is still open at 1180 and a Miss at 1181.
    std::int32_t endMs = 10'000;
    std::string judged;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// JudgeCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const JudgeCase& c, std::ostream* out) {
    *out << c.what;
}

// Lanes by index into kLanes: 0 L, 1 A, 2 X, 3 Y, 4 B, 5 R.
const std::vector<JudgeCase> kJudgeCases{
    {"a press on time", {{1000, 0}}, {{0, 1000}}, "Standard", 1, 0, 10'000, "n0 Perfect p0 +0"},
    {"early is negative", {{1000, 0}}, {{0, 960}}, "Standard", 1, 0, 10'000, "n0 Great p0 -40"},
    {"two notes of a lane within one window, pressed in turn",
     {{1000, 0}, {1050, 0}},
     {{0, 1040}, {0, 1060}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Great p0 +40; n1 Perfect p1 +10"},
    {"two notes of a lane within one window, one press: the earlier is taken",
     {{1000, 0}, {1050, 0}},
     {{0, 1050}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Good p0 +50; n1 Miss"},
    {"two notes of a lane within one window, pressed before both",
     {{1000, 0}, {1050, 0}},
     {{0, 900}, {0, 1000}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Bad p0 -100; n1 Good p1 -50"},
    {"a chord: each lane's press takes its own lane's note",
     {{1000, 0}, {1000, 3}, {1000, 5}},
     {{3, 1010}, {0, 995}, {5, 1030}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Perfect p1 -5; n1 Perfect p0 +10; n2 Great p2 +30"},
    {"a chord half pressed",
     {{1000, 1}, {1000, 2}},
     {{1, 1000}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Perfect p0 +0; n1 Miss"},
    {"a press between two notes takes the earlier",
     {{1000, 2}, {1200, 2}},
     {{2, 1100}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Bad p0 +100; n1 Miss"},
    {"a press between two notes, then the second on time",
     {{1000, 2}, {1200, 2}},
     {{2, 1100}, {2, 1200}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Bad p0 +100; n1 Perfect p1 +0"},
    {"a press past the first note's window takes the second",
     {{1000, 2}, {1200, 2}},
     {{2, 1181}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Miss; n1 Perfect p0 -19"},
    {"the wrong lane: a stray, and the note missed",
     {{1000, 0}},
     {{1, 1000}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Miss; stray p0"},
    {"a second press on a taken note is a stray",
     {{1000, 0}},
     {{0, 1000}, {0, 1010}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Perfect p0 +0; stray p1"},
    {"presses beyond the outermost window are strays",
     {{1000, 0}},
     {{0, 819}, {0, 1181}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Miss; stray p0; stray p1"},
    {"a press with no note at all, and on no lane",
     {},
     {{4, 500}, {-1, 600}, {6, 700}},
     "Standard",
     1,
     0,
     10'000,
     "stray p0; stray p1; stray p2"},
    {"the Miss band: the press takes the note as a Miss and keeps its error",
     {{1000, 0}},
     {{0, 1150}, {0, 1160}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Miss p0 +150; stray p1"},
    {"the offset is taken off the error",
     {{1000, 0}, {2000, 0}},
     {{0, 1020}, {0, 2035}},
     "Standard",
     1,
     20,
     10'000,
     "n0 Perfect p0 +0; n1 Perfect p1 +15"},
    {"a negative offset", {{1000, 0}}, {{0, 960}}, "Standard", 1, -30, 10'000, "n0 Perfect p0 -10"},
    {"the outermost window moves with the offset: reaches later",
     {{1000, 0}},
     {{0, 1275}},
     "Standard",
     1,
     100,
     10'000,
     "n0 Miss p0 +175"},
    {"the outermost window moves with the offset: no longer reaches as early",
     {{1000, 0}},
     {{0, 830}},
     "Standard",
     1,
     20,
     10'000,
     "n0 Miss; stray p0"},
    // The same presses, judged under each set: errors +20 +40 +60 +120 +150 +170.
    {"errors under Standard",
     {{1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}, {5000, 0}, {6000, 0}},
     {{0, 1020}, {0, 2040}, {0, 3060}, {0, 4120}, {0, 5150}, {0, 6170}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Perfect p0 +20; n1 Great p1 +40; n2 Good p2 +60; n3 Bad p3 +120; n4 Miss p4 +150; "
     "n5 Miss p5 +170"},
    {"the same presses re-judged under Strict",
     {{1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}, {5000, 0}, {6000, 0}},
     {{0, 1020}, {0, 2040}, {0, 3060}, {0, 4120}, {0, 5150}, {0, 6170}},
     "Strict",
     1,
     0,
     10'000,
     "n0 Great p0 +20; n1 Good p1 +40; n2 Bad p2 +60; n3 Miss p3 +120; n4 Miss p4 +150; n5 "
     "Miss; stray p5"},
    {"slowed to 0.5x the windows halve in song time",
     {{1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}, {5000, 0}},
     {{0, 1011}, {0, 2012}, {0, 3045}, {0, 4068}, {0, 5091}},
     "Standard",
     0.5,
     0,
     10'000,
     "n0 Perfect p0 +11; n1 Great p1 +12; n2 Good p2 +45; n3 Miss p3 +68; n4 Miss; stray p4"},
    {"slowed to 0.75x",
     {{1000, 0}, {2000, 0}, {3000, 0}, {4000, 0}},
     {{0, 984}, {0, 2017}, {0, 3101}, {0, 4136}},
     "Standard",
     0.75,
     0,
     10'000,
     "n0 Perfect p0 -16; n1 Great p1 +17; n2 Bad p2 +101; n3 Miss; stray p3"},
    {"faster at 1.5x the windows widen",
     {{1000, 0}},
     {{0, 1033}},
     "Standard",
     1.5,
     0,
     10'000,
     "n0 Perfect p0 +33"},
    {"play ended before a window closed: not reached",
     {{1000, 0}, {5000, 0}},
     {{0, 1000}},
     "Standard",
     1,
     0,
     2000,
     "n0 Perfect p0 +0; n1 -"},
    {"a window closing exactly at the end is still open",
     {{1000, 0}},
     {},
     "Standard",
     1,
     0,
     1180,
     "n0 -"},
    {"a window closed a ms before the end", {{1000, 0}}, {}, "Standard", 1, 0, 1181, "n0 Miss"},
    {"a note pressed before the end counts though its window is open",
     {{1000, 0}},
     {{0, 990}},
     "Standard",
     1,
     0,
     995,
     "n0 Perfect p0 -10"},
    {"notes in any order keep their indexes",
     {{2000, 1}, {1000, 1}},
     {{1, 1005}, {1, 2050}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Good p1 +50; n1 Perfect p0 +5"},
    {"the lead-in: a note at 0 pressed before the music",
     {{0, 4}},
     {{4, -12}},
     "Standard",
     1,
     0,
     10'000,
     "n0 Perfect p0 -12"},
};

class JudgeTableTest : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(JudgeTableTest, JudgesAsTheWindowsSay) {
    const JudgeCase& c = GetParam();
    // Offset and rate act on different things. The offset shifts the error: a press at 830 for a
    // note at 1000 with offset 20 gives 830 - 1000 - 20 = -190, outside 180, so a stray. The rate
    // scales the windows and leaves the error in song time: at 0.5x Good's 90 ms becomes 45, so
    // +45 is still Good and is printed as +45.
    const Judged judged =
        JudgeRun(c.notes, c.presses, Settings(c.set, c.rate, c.offsetMs), c.endMs);
    EXPECT_EQ(Describe(judged), c.judged);
}

INSTANTIATE_TEST_SUITE_P(Cases, JudgeTableTest, ::testing::ValuesIn(kJudgeCases), fakes::RowName());

// Every window's edge in both sets, at full speed and slowed: the last whole ms inside a window
// earns it, the next earns the next judgement, early and late alike; the outermost edge still
// takes the note, a ms beyond is a stray.
TEST(JudgeEdgeTest, EachWindowHoldsItsEdgeAndNotAMsMore) {
    for (const WindowSet& set : WindowSets()) {
        for (const double rate : {1.0, 0.5, 0.75}) {
            const JudgeSettings settings{set, rate, 0};
            // Runs one step past the limits on purpose: the extra step stands for the outermost
            // window, which is kept in its own field.
            for (std::size_t i = 0; i <= set.limitsMs.size(); ++i) {
                const bool outermost = i == set.limitsMs.size();
                const double limit = (outermost ? set.missBeyondMs : set.limitsMs[i]) * rate;
                // Times are whole ms, so the floor is the last one inside. Strict's 15 ms at 0.75x
                // is 11.25, so 11 earns the judgement and 12 does not. The three rates are exact
                // in binary, which keeps rounding out of this sum.
                const auto inside = static_cast<std::int32_t>(std::floor(limit));
                for (const int sign : {-1, 1}) {
                    SCOPED_TRACE(std::string(set.name) + " at " + std::to_string(rate) +
                                 "x, edge " + std::to_string(sign * limit));
                    const std::vector<PlayNote> notes{{5000, 2}};
                    // The end at 9000 lies well past the note's window, so an untaken note comes
                    // out as a Miss and not as unreached.
                    const Judged in = JudgeRun(notes, {{2, 5000 + sign * inside}}, settings, 9000);
                    ASSERT_TRUE(in.notes[0]);
                    // The cast relies on the judgements being numbered from the best, in step with
                    // limitsMs. Reordering either one breaks the judge's table lookup as seen from
                    // here.
                    EXPECT_EQ(in.notes[0]->judgement,
                              outermost ? Judgement::Miss : static_cast<Judgement>(i));
                    EXPECT_EQ(in.notes[0]->press, 0U);
                    EXPECT_EQ(in.notes[0]->errorMs, sign * inside);

                    const Judged out =
                        JudgeRun(notes, {{2, 5000 + sign * (inside + 1)}}, settings, 9000);
                    ASSERT_TRUE(out.notes[0]);
                    // Beyond the outer edge the press and the note part ways: the note is a Miss
                    // without a press and the press is listed as a stray.
                    if (outermost) {
                        EXPECT_EQ(out.notes[0]->press, std::nullopt);
                        EXPECT_EQ(out.strays.size(), 1U);
                    } else {
                        // Past the last limit there is no next judgement to earn, but the press
                        // still lies within the outer window. Under Strict at full speed, 101 ms
                        // is over the limit of 100 and under 160, so the note is a Miss that keeps
                        // its press.
                        EXPECT_EQ(out.notes[0]->judgement, i + 1 < set.limitsMs.size()
                                                               ? static_cast<Judgement>(i + 1)
                                                               : Judgement::Miss);
                        EXPECT_EQ(out.notes[0]->press, 0U);
                    }
                }
            }
        }
    }
}

// A plain comparison would put the +63 press in Bad, so the judge needs a little tolerance at the
// edge. The +64 press shows that the tolerance stays below one whole ms.
TEST(JudgeEdgeTest, AWholeMsLimitAtAnInexactRateStillHoldsItsEdge) {
    // Good's 90 ms at 0.7x is 63 ms of song time, though 90 * 0.7 comes out a hair under 63.
    const Judged judged =
        JudgeRun({{1000, 0}, {2000, 0}}, {{0, 1063}, {0, 2064}}, Settings("Standard", 0.7), 9000);
    EXPECT_EQ(Describe(judged), "n0 Good p0 +63; n1 Bad p1 +64");
}

TEST(JudgeSettingsTest, ARateThatIsNotPositiveIsRefused) {
    // NaN is in the list because it compares false with everything: a guard written as "rate <= 0"
    // would let it through.
    for (const double rate : {0.0, -1.0, std::nan("")}) {
        EXPECT_THROW(JudgeRun({}, {}, Settings("Standard", rate), 0), Error) << rate;
        // The live judge has to refuse in its constructor, before a note or a press is involved.
        EXPECT_THROW(LiveJudge({}, Settings("Standard", rate)), Error) << rate;
    }
}

TEST(WindowSetTest, TheSetsAreFoundByName) {
    ASSERT_EQ(WindowSets().size(), 2U);
    EXPECT_EQ(WindowSets().front().name, "Standard");
    const WindowSet* strict = WindowSetNamed("Strict");
    ASSERT_NE(strict, nullptr);
    // These numbers carry the Strict rows of the table: +20 is over 15 and so Great, +40 is Good,
    // +60 is Bad, +120 is a Miss, and +170 is over 160 and so a stray.
    EXPECT_EQ(strict->limitsMs, (std::array<double, 4>{15, 30, 50, 100}));
    EXPECT_EQ(strict->missBeyondMs, 160);
    EXPECT_EQ(WindowSetNamed("strict"), nullptr);
    EXPECT_EQ(WindowSetNamed(""), nullptr);
}

TEST(JudgementNameTest, NamesGoBothWays) {
    for (std::size_t i = 0; i < kJudgementCount; ++i) {
        // Walks the judgements by number, so they must run from 0 without gaps. The name lookup
        // gives an optional, and an unknown name would compare unequal here.
        const auto j = static_cast<Judgement>(i);
        EXPECT_EQ(JudgementNamed(JudgementName(j)), j);
    }
    EXPECT_EQ(JudgementName(Judgement::Stray), "Stray");
    EXPECT_EQ(JudgementNamed("perfect"), std::nullopt);
}

// The live judge, driven frame by frame as a play drives it, ends where the whole run judged
// again ends, and what it reported on the way is that judgement: each note's last report is its
// outcome, every stray is reported once.
struct LiveRun {
    std::vector<PlayNote> notes;
    // Outcomes name a press by its index in this list, so the batch judge must be given this order
    // and not the presses sorted by time.
    std::vector<PlayPress> delivered; // in the order the play handled them
    std::int32_t endMs = 0;
    // Keyed by note index. A later report replaces an earlier one, as when a late press takes a
    // note already reported missed.
    std::map<std::size_t, Outcome> lastReport;
    std::vector<Outcome> strays;
    Judged judged;
};

// Plays one random run through a LiveJudge. The seed makes it repeatable with a given standard
// library; the distributions may give other numbers with another one.
LiveRun PlayLive(const JudgeSettings& settings, unsigned seed) {
    std::mt19937 random(seed);
    const auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    LiveRun run;
    std::vector<PlayPress> pressed;
    // One step in four is zero, which makes chords and now and then two notes at the same time in
    // the same lane. The other steps are often shorter than a window, so neighbouring windows
    // overlap.
    for (std::int32_t t = 500; t < 20'000; t += uniform(0, 3) == 0 ? 0 : uniform(10, 260)) {
        const int lane = uniform(0, 5);
        run.notes.push_back({t, lane});
        // Rolls 0 to 6 give the note one press, 7 gives none, 8 gives two and 9 gives one in a
        // random lane. The spread of 230 ms reaches past both sets' outer windows, so some of the
        // single presses miss their note too.
        const int roll = uniform(0, 9);
        if (roll < 7) { // pressed somewhere in and around the windows
            pressed.push_back({lane, t + uniform(-230, 230)});
        }
        if (roll == 8) { // pressed twice
            pressed.push_back({lane, t + uniform(-60, 60)});
            pressed.push_back({lane, t + uniform(-60, 60)});
        }
        if (roll == 9) { // a stray anywhere
            pressed.push_back({uniform(0, 5), t + uniform(-500, 500)});
        }
    }
    // The delivery loop stops at the first press later than the frame, so it needs them in time
    // order. Being stable, the sort leaves presses of the same ms in the order they were made.
    std::stable_sort(pressed.begin(), pressed.end(),
                     [](const PlayPress& a, const PlayPress& b) { return a.songMs < b.songMs; });

    LiveJudge live(run.notes, settings);
    const auto take = [&run](const Outcome& outcome) {
        // A stray has no note, so it must be sorted out before the note is read.
        if (outcome.judgement == Judgement::Stray) {
            run.strays.push_back(outcome);
        } else {
            run.lastReport[*outcome.note] = outcome;
        }
    };
    // Frames of 16 ms; a press reaches the judge in the frame after its instant, now and then one
    // frame later still (after the advance that may have reported its note missed).
    std::size_t next = 0;
    std::vector<PlayPress> heldBack;
    std::int32_t frame = 0;
    // Goes on until the last press is handed over, and to 17 s at least. Notes whose windows are
    // still open after the last frame stay unreached, which the comparison covers as well.
    for (; next < pressed.size() || !heldBack.empty() || frame < 17'000; frame += 16) {
        // Held presses go in first, but after those of their own frame that were not held. Of
        // presses at 1003 and 1007, both due in the frame at 1008, a held 1003 arrives at 1024,
        // behind the later one, so the judge sees times going backwards.
        for (const PlayPress& late : heldBack) {
            run.delivered.push_back(late);
            take(live.press(late.lane, late.songMs));
        }
        // Emptied before the loop below fills it again, otherwise a held press would be delivered
        // twice.
        heldBack.clear();
        for (; next < pressed.size() && pressed[next].songMs <= frame; ++next) {
            if (uniform(0, 19) == 0) {
                heldBack.push_back(pressed[next]);
                // The loop still steps to the next press on continue, so a held one is not picked
                // up here again.
                continue;
            }
            run.delivered.push_back(pressed[next]);
            take(live.press(pressed[next].lane, pressed[next].songMs));
        }
        // The clock moves after the frame's presses are in. The other way round, a note whose
        // press is already waiting could be reported missed first.
        for (const Outcome& missed : live.advance(frame)) {
            EXPECT_EQ(missed.judgement, Judgement::Miss);
            EXPECT_FALSE(missed.press);
            // A note that was taken or already reported must not turn up as missed again.
            EXPECT_FALSE(run.lastReport.contains(*missed.note)) << "note " << *missed.note;
            take(missed);
        }
    }
    // The loop has stepped once more on its way out: leaving at 20000, the last advance was at
    // 19984. The batch judge needs that time, or a window closing in between would count as
    // reached in one run and not in the other.
    run.endMs = frame - 16;
    run.judged = live.judged();
    // The judge keeps strays among its presses too, so the indexes in its outcomes match those of
    // the delivered list.
    EXPECT_EQ(live.presses().size(), run.delivered.size());
    return run;
}

TEST(LiveJudgeTest, LiveOutcomesEqualTheWholeRunJudgedAgain) {
    // Each of the twelve combinations gets its own seed, so they do not repeat one run of notes.
    unsigned seed = 1;
    for (const WindowSet& set : WindowSets()) {
        for (const double rate : {1.0, 0.5, 0.75}) {
            for (const std::int32_t offset : {0, 25}) {
                SCOPED_TRACE(std::string(set.name) + " at " + std::to_string(rate) + "x, offset " +
                             std::to_string(offset));
                const JudgeSettings settings{set, rate, offset};
                const LiveRun run = PlayLive(settings, seed++);
                const Judged batch = JudgeRun(run.notes, run.delivered, settings, run.endMs);
                // This compares the final states. The loops below compare what was reported on the
                // way, which the final state would not show to be wrong.
                EXPECT_EQ(Describe(run.judged), Describe(batch));

                ASSERT_EQ(batch.notes.size(), run.notes.size());
                std::size_t reached = 0;
                for (std::size_t i = 0; i < batch.notes.size(); ++i) {
                    const auto reported = run.lastReport.find(i);
                    // A note must have been reported exactly when the batch judge reached it.
                    // Being an assert, it also guards the iterator and the optional read below.
                    ASSERT_EQ(reported != run.lastReport.end(), batch.notes[i].has_value())
                        << "note " << i;
                    if (batch.notes[i]) {
                        ++reached;
                        EXPECT_EQ(reported->second.judgement, batch.notes[i]->judgement) << i;
                        EXPECT_EQ(reported->second.press, batch.notes[i]->press) << i;
                        EXPECT_EQ(reported->second.errorMs, batch.notes[i]->errorMs) << i;
                    }
                }
                ASSERT_EQ(run.strays.size(), batch.strays.size());
                for (std::size_t i = 0; i < batch.strays.size(); ++i) {
                    EXPECT_EQ(run.strays[i].press, batch.strays[i].press);
                }
                // The run covers what it means to: hits, misses and strays all occur.
                EXPECT_GT(reached, run.notes.size() / 2);
                EXPECT_FALSE(batch.strays.empty());
            }
        }
    }
}

TEST(LiveJudgeTest, APressHandledAfterItsNoteWasReportedMissedStillTakesIt) {
    LiveJudge live({{1000, 0}}, Settings("Standard"));
    // The window closed at 1180, so at 1200 the note counts as missed without a press.
    const auto missed = live.advance(1200);
    ASSERT_EQ(missed.size(), 1U);
    EXPECT_EQ(missed[0].note, 0U);
    // What counts is the press's own instant, 1170, and not the clock at 1200 when it is handled.
    // At +170 it is inside 180, so it takes the note, and the Miss now has a press and an error.
    const Outcome late = live.press(0, 1170);
    EXPECT_EQ(late.judgement, Judgement::Miss);
    EXPECT_EQ(late.note, 0U);
    EXPECT_EQ(late.press, 0U);
    EXPECT_EQ(late.errorMs, 170);
    EXPECT_TRUE(live.advance(1300).empty());
    EXPECT_EQ(Describe(live.judged()), "n0 Miss p0 +170");
}

TEST(LiveJudgeTest, AdvanceReportsEachClosedNoteOnceInTimeOrderAndIgnoresTimeGoingBack) {
    LiveJudge live({{3000, 1}, {1000, 0}, {2000, 2}, {1000, 3}}, Settings("Strict"));
    EXPECT_TRUE(live.advance(1160).empty()); // Strict's window closes 160 ms after the note
    // Takes note 3, which shares its time with note 1, so the next advance has to leave it out.
    live.press(3, 1010);
    std::vector<std::size_t> order;
    // At 2161 the notes at 1000 and 2000 are past their 160 ms, the second by a single ms. The
    // note at 3000 stays open until 3160.
    for (const Outcome& o : live.advance(2161)) {
        order.push_back(*o.note);
    }
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 2}));
    EXPECT_TRUE(live.advance(500).empty());
    EXPECT_TRUE(live.advance(2161).empty());
    // The step back to 500 has not reopened notes 1 and 2.
    EXPECT_EQ(Describe(live.judged()), "n0 -; n1 Miss; n2 Miss; n3 Perfect p0 +10");
}

} // namespace
} // namespace zuvalo::play
