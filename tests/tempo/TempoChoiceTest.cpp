/*
 * Checks how a tempo map is chosen from the music's candidate maps and an optional fit made from
 * the notes. A table of cases runs through ChooseTempo and compares the chosen map and its source.
 * Separate tests cover the order of the alternatives offered beside the choice, and the step from
 * raw note times to a fit in ChooseTempoForChart. Candidates are listed best first, so the first
 * usable one wins when the notes have no say.
 */
#include "tempo/TempoChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuvalo::tempo {
namespace {

using Segments = std::vector<TempoSegment>;

// One segment whose first beat is at 1020 ms, 20 ms after the 1000 ms of k128 and k64. A result
// starting at 1000 therefore shows that the music's beat was kept, and one starting at 1020 that
// the notes' own map was taken.
NoteFit Fit(double bpm, double share) {
    return NoteFit{{{1020.0, bpm, 4}}, share, 12.0};
}

struct ChoiceCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<Segments> music;
    std::optional<NoteFit> notes;
    Segments chosen;
    TempoSource source;
};

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, PicksTheMapTheNotesAgreeWith) {
    const ChoiceCase& c = GetParam();
    const TempoChoice choice = ChooseTempo(c.music, c.notes);
    EXPECT_EQ(choice.chosen, c.chosen);
    // With no map chosen the source has no meaning, so the Music given in the NothingFound case is
    // only a filler and is not compared.
    if (!c.chosen.empty()) {
        EXPECT_EQ(choice.source, c.source);
    }
}

const Segments k128{{1000.0, 128.0, 4}};
const Segments k96{{1100.0, 96.0, 4}};
const Segments k64{{1000.0, 64.0, 4}};

// At 111 BPM the notes match 128 neither directly nor at double or half. Then the share decides:
// 0.8 lets the notes' map win, 0.3 leaves k128. In AgreeingBeatsOctave k64 comes first and would
// fit 128.1 when doubled, yet the direct match k128 is preferred.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"NothingFound", {}, std::nullopt, {}, TempoSource::Music},
        ChoiceCase{"MusicAlone", {k128, k96}, std::nullopt, k128, TempoSource::Music},
        ChoiceCase{"NotesAlone", {}, Fit(127.9, 0.8), Fit(127.9, 0.8).segments, TempoSource::Notes},
        // The music's first beat is kept: the notes are late by the author's own lateness.
        ChoiceCase{
            "NotesPickTheSecondCandidate", {k128, k96}, Fit(96.2, 0.8), k96, TempoSource::Music},
        // The notes' level decides: the music's grid taken at their tempo.
        ChoiceCase{"MusicAtHalfTheNotesTempo",
                   {k128, k96},
                   Fit(192.1, 0.8),
                   {{1100.0, 192.0, 4}},
                   TempoSource::Music},
        // At half the music's tempo, on the music's lines the notes' first beat is nearest:
        // every other beat of 128 from 1000 ms holds 1020 ms, the lines between hold 1480 ms.
        ChoiceCase{"MusicAtTwiceTheNotesTempo",
                   {k128},
                   Fit(64.02, 0.8),
                   {{1000.0, 64.0, 4}},
                   TempoSource::Music},
        ChoiceCase{"MusicAtTwiceTheNotesTempoOtherLines",
                   {k128},
                   NoteFit{{{1480.0, 64.02, 4}}, 0.8, 12.0},
                   {{1000.0 + 60000.0 / 128, 64.0, 4}},
                   TempoSource::Music},
        ChoiceCase{"AgreeingBeatsOctave", {k64, k128}, Fit(128.1, 0.8), k128, TempoSource::Music},
        ChoiceCase{"NoAgreementNotesStrong",
                   {k128},
                   Fit(111.0, 0.8),
                   Fit(111.0, 0.8).segments,
                   TempoSource::Notes},
        ChoiceCase{"NoAgreementNotesWeak", {k128}, Fit(111.0, 0.3), k128, TempoSource::Music},
        ChoiceCase{"EmptyCandidatesIgnored", {{}, k96}, std::nullopt, k96, TempoSource::Music}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(TempoChoice, AlternativesDoubleHalfHalfABeatLaterThenTheOthers) {
    const Segments change{{1000.0, 128.0, 4}, {61000.0, 140.0, 3}};
    // The fit has the tempo of the first segment of change, so the whole two-segment map is chosen
    // and both segments must be carried through each alternative.
    const TempoChoice choice = ChooseTempo({change, k96, change}, Fit(128.0, 0.9));
    ASSERT_EQ(choice.chosen, change);
    // An assertion that stops the test, because the lines below index up to element 4.
    ASSERT_EQ(choice.alternatives.size(), 5U); // the repeated candidate once
    EXPECT_EQ(choice.alternatives[0].kind, AlternativeKind::Double);
    EXPECT_EQ(choice.alternatives[0].segments, (Segments{{1000.0, 256.0, 4}, {61000.0, 280.0, 3}}));
    EXPECT_EQ(choice.alternatives[1].kind, AlternativeKind::Half);
    EXPECT_EQ(choice.alternatives[1].segments, (Segments{{1000.0, 64.0, 4}, {61000.0, 70.0, 3}}));
    EXPECT_EQ(choice.alternatives[2].kind, AlternativeKind::HalfBeatLater);
    // Half a beat is 30000 / BPM, worked out with each segment's own tempo: 234.375 ms at 128 BPM
    // but about 214.29 ms at 140.
    EXPECT_NEAR(choice.alternatives[2].segments[0].beatMs, 1000.0 + 30000.0 / 128.0, 1e-9);
    EXPECT_NEAR(choice.alternatives[2].segments[1].beatMs, 61000.0 + 30000.0 / 140.0, 1e-9);
    EXPECT_EQ(choice.alternatives[3].kind, AlternativeKind::Candidate);
    EXPECT_EQ(choice.alternatives[3].source, TempoSource::Music);
    EXPECT_EQ(choice.alternatives[3].segments, k96);
    EXPECT_EQ(choice.alternatives[4].source, TempoSource::Notes);
    EXPECT_EQ(choice.alternatives[4].segments, Fit(128.0, 0.9).segments);
}

TEST(TempoChoice, NoAlternativesWithoutAMap) {
    EXPECT_TRUE(ChooseTempo({}, std::nullopt).alternatives.empty());
}

// The chart's notes count from kMinFitNotes on: fewer leave the music's best map, as many
// choose the candidate at their tempo.
TEST(TempoChoice, ChartNotesChooseFromTheirMinimumOn) {
    const std::vector<Segments> music{k128, k64};
    std::vector<std::int32_t> notes;
    // Stops one short of the minimum, leaving kMinFitNotes - 1 notes.
    for (std::size_t k = 0; k + 1 < kMinFitNotes; ++k) {
        // 937.5 ms is one beat at 64 BPM and two at 128, so the notes lie on the lines of both
        // candidates and only their spacing speaks for k64. The cast drops the half millisecond:
        // 1937.5 becomes 1937.
        notes.push_back(static_cast<std::int32_t>(1000 + 937.5 * static_cast<double>(k)));
    }
    const TempoChoice few = ChooseTempoForChart(music, notes);
    EXPECT_EQ(few.chosen, k128);
    EXPECT_FALSE(few.notesFit);
    // The current size is the index of the next note, so this continues the same spacing and
    // reaches exactly kMinFitNotes.
    notes.push_back(static_cast<std::int32_t>(1000 + 937.5 * static_cast<double>(notes.size())));
    const TempoChoice enough = ChooseTempoForChart(music, notes);
    EXPECT_EQ(enough.chosen, k64);
    EXPECT_TRUE(enough.notesFit);
}

} // namespace
} // namespace zuvalo::tempo
