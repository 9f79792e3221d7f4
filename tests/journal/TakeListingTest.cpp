/*
 * Checks how kept takes are listed, described, written back out and opened again. The first
 * fixture makes its takes with the real writer, so listing is tested against what recording
 * produces; the second writes files by hand to get damaged and partial takes. Both read the folder
 * through ListTakes(), newest first, and the place in that list, counted from 1, is the number
 * WriteTake() expects.
 */
#include "fakes/ScratchTakes.h"
#include "fakes/TakeFolderFixture.h"

#include "base/Error.h"
#include "journal/TakeListing.h"
#include "stepdata/StepFile.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zuvalo::journal {
namespace {

using namespace std::chrono_literals;

class TakeListingTest : public fakes::TakeFolderFixture {
protected:
    // Two takes: the first ended by Escape and saved, the second killed mid-take.
    void SetUp() override {
        // The base fixture comes first, since the folder and options() used below are its own.
        TakeFolderFixture::SetUp();
        TakeWriter writer(options());
        // All events share one steady time; the dates in names and sidecars come from m_wallNow
        // instead.
        const auto now = TakeWriter::Clock::now();
        writer.handle({TakeEvent::Kind::Start, "/m/first.ogg", TakeEnd::NotEnded}, now);
        for (const std::string& line : m_firstSteps) {
            writer.handle({TakeEvent::Kind::Step, line, TakeEnd::NotEnded}, now);
        }
        writer.handle({TakeEvent::Kind::End, {}, TakeEnd::Escape}, now);
        writer.handle({TakeEvent::Kind::Saved, "/charts/first.zvl", TakeEnd::NotEnded}, now);
        // Puts the second take 90 seconds later, 16:05:03 to 16:06:33, which gives the two
        // different names and a known order.
        m_wallNow += 90s;
        writer.handle({TakeEvent::Kind::Start, "/m/second.mp3", TakeEnd::NotEnded}, now);
        // No End event follows, so this take stays "not ended", as if the program had been killed.
        writer.handle({TakeEvent::Kind::Step, "R 42", TakeEnd::NotEnded}, now);
    }

    // Includes a negative time and the largest 32-bit one, so that writing a take back is also
    // compared at the edges.
    const StepList m_firstSteps{"L 100", "A 250", "Y -3", "B 2147483647"};
};

TEST_F(TakeListingTest, ListsTheTakesNewestFirst) {
    const std::vector<TakeEntry> takes = ListTakes(m_folder);
    ASSERT_EQ(takes.size(), 2U);
    EXPECT_EQ(takes[0].sidecar.music, "/m/second.mp3");
    EXPECT_EQ(takes[0].sidecar.ended, TakeEnd::NotEnded);
    EXPECT_EQ(takes[0].steps, 1U);
    EXPECT_EQ(takes[1].sidecar.music, "/m/first.ogg");
    EXPECT_EQ(takes[1].steps, 4U);
    // The whole text is compared, columns included, so a change of spacing in the list fails here.
    EXPECT_EQ(FormatTakeList(m_folder, takes),
              "Takes kept in " + m_folder + ", newest first:\n" +
                  "  1  2026-12-15 16:06:33 UTC       1 steps  not ended      /m/second.mp3  "
                  "(not saved)\n"
                  "  2  2026-12-15 16:05:03 UTC       4 steps  Escape         /m/first.ogg  "
                  "saved as /charts/first.zvl\n");
}

// A folder that does not exist, as before the first recording, gives an empty list and not an
// error.
TEST_F(TakeListingTest, NoFolderMeansNoTakes) {
    const std::string none = m_folder + "/nothing";
    EXPECT_TRUE(ListTakes(none).empty());
    EXPECT_EQ(FormatTakeList(none, {}), "Takes kept in " + none + ": none\n");
}

TEST_F(TakeListingTest, ATakeIsWrittenBackAsSaveStepsWouldHaveWrittenIt) {
    const std::string saved = (m_root / "saved.zvl").string();
    SaveStepFile(m_firstSteps, saved);
    const std::string out = (m_root / "back").string();
    // Take 2 is the older one, made from m_firstSteps. The returned path carries the ".zvl" that
    // was added to the name.
    EXPECT_EQ(WriteTake(m_folder, 2, out), out + ".zvl");
    // Compared byte for byte with a file from SaveStepFile(), so line ends count too.
    EXPECT_EQ(readBytes(out + ".zvl"), readBytes(saved));
    // The name is taken as the recorder's picker takes it: ".zvl" is appended even so.
    EXPECT_EQ(WriteTake(m_folder, 1, out + ".zvl"), out + ".zvl.zvl");
    EXPECT_EQ(readBytes(out + ".zvl.zvl"), "R 42\r\n");
}

TEST_F(TakeListingTest, ATakeThatIsNotThereIsAClearError) {
    // With two takes the valid numbers are 1 and 2; these are the values just outside, and a
    // negative one.
    for (const long number : {0L, 3L, -1L}) {
        try {
            WriteTake(m_folder, number, (m_root / "x").string());
            // Reached only if WriteTake() did not throw. ADD_FAILURE() records the failure and
            // lets the loop go on.
            ADD_FAILURE() << "take " << number << " was written";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "There is no take " + std::to_string(number) + " (2 kept; see --takes)");
        }
    }
    // The number is refused before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(m_root / "x.zvl"));
}

// Takes as the takes window lists them: one of each state a take's files can be in, written
// straight into the folder, with the music of the oldest still there.
class TakeStatesTest : public fakes::TakeFolderFixture {
protected:
    // The stems carry the start time, so they also fix the order: listed newest first, the cut
    // take is at index 0 and the kept one at index 4. Tests below rely on these places.
    void SetUp() override {
        TakeFolderFixture::SetUp();
        m_music = (m_root / "kept.ogg").string();
        fakes::WriteScratchTake(m_folder, "20261215-160503-123_kept", {"L 100", "A 250"},
                                fakes::ScratchSidecar(m_music, "2026-12-15T16:05:03.123Z",
                                                      TakeEnd::EndOfSong, "/charts/kept.zvl"));
        // Only this music file is created. The kept and the cut take both name it, so neither
        // counts as having lost its music.
        std::ofstream(m_music) << "music";
        fakes::WriteScratchTake(m_folder, "20261215-170000-001_gone", {"B 5"},
                                fakes::ScratchSidecar(m_root.string() + "/gone.mp3",
                                                      "2026-12-15T17:00:00.001Z", TakeEnd::Escape));
        // A sidecar of zeros, as a crash can leave a file that was never synced.
        fakes::WriteScratchTake(m_folder, "20261216-080910-456_zeros", {"X 1", "Y 2", "R 3"},
                                std::string(40, '\0'));
        // An empty optional stands for no sidecar at all, which is reported differently from a
        // damaged one.
        fakes::WriteScratchTake(m_folder, "20261216-090000-000_nosidecar", {}, std::nullopt);
        // Cut short mid-line, with the music file named but the rest lost.
        fakes::WriteScratchTake(m_folder, "20261216-100000-000_cut", {"L 7"},
                                "music=" + m_music + "\nstar");
    }

    std::string m_music;
};

TEST_F(TakeStatesTest, EveryTakeIsListedWithWhatIsKnownOfIt) {
    const std::vector<TakeEntry> takes = ListTakes(m_folder);
    struct Expected {
        const char* stem;
        std::size_t steps;
        // True only where a sidecar names a file that is not there. Takes whose music is unknown
        // have false.
        bool musicGone;
        TakeRow row;
    };
    // Where the sidecar lost the start time, it is read from the stem: 20261216-100000-000 gives
    // 10:00:00. What could still be read is kept, so the cut take shows its music although its
    // sidecar is damaged.
    const Expected expected[] = {
        {"20261216-100000-000_cut",
         1,
         false,
         {"2026-12-16 10:00:00 UTC", m_music, "1", "not ended", "not saved",
          "incomplete: damaged sidecar"}},
        {"20261216-090000-000_nosidecar",
         0,
         false,
         {"2026-12-16 09:00:00 UTC", "(unknown)", "0", "not ended", "not saved",
          "incomplete: no sidecar"}},
        {"20261216-080910-456_zeros",
         3,
         false,
         {"2026-12-16 08:09:10 UTC", "(unknown)", "3", "not ended", "not saved",
          "incomplete: damaged sidecar"}},
        {"20261215-170000-001_gone",
         1,
         true,
         {"2026-12-15 17:00:00 UTC", m_root.string() + "/gone.mp3", "1", "Escape", "not saved",
          "music file gone"}},
        {"20261215-160503-123_kept",
         2,
         false,
         {"2026-12-15 16:05:03 UTC", m_music, "2", "end of song", "/charts/kept.zvl", ""}},
    };
    // Stops the test on a wrong count, as the loop indexes both lists by the same i.
    ASSERT_EQ(takes.size(), std::size(expected));
    for (std::size_t i = 0; i < takes.size(); ++i) {
        // Names the take in failure messages, which would otherwise show only the loop's line.
        SCOPED_TRACE(expected[i].stem);
        EXPECT_EQ(takes[i].stepsPath, m_folder + '/' + expected[i].stem + ".zvl");
        EXPECT_EQ(takes[i].steps, expected[i].steps);
        EXPECT_EQ(takes[i].musicGone, expected[i].musicGone);
        const TakeRow row = DescribeTake(takes[i]);
        const TakeRow& want = expected[i].row;
        EXPECT_EQ(row.started, want.started);
        EXPECT_EQ(row.music, want.music);
        EXPECT_EQ(row.steps, want.steps);
        EXPECT_EQ(row.ended, want.ended);
        EXPECT_EQ(row.saved, want.saved);
        EXPECT_EQ(row.note, want.note);
    }
}

TEST_F(TakeStatesTest, AStepFileThatCannotBeReadIsListedAndSaysWhy) {
    // A folder with a step file's name is found by the listing but cannot be read as a file.
    std::filesystem::create_directory(m_folder + "/20261217-000000-000_folder.zvl");
    fakes::WriteScratchTake(m_folder, "20261217-000000-001_gone-too", {"A 1"},
                            fakes::ScratchSidecar(m_root.string() + "/nothing.wav",
                                                  "2026-12-17T00:00:00.001Z", TakeEnd::Escape));
    const std::vector<TakeEntry> takes = ListTakes(m_folder);
    // The five takes of SetUp() and these two. The stem ending in 001 is a millisecond newer than
    // the folder's, so it comes first.
    ASSERT_EQ(takes.size(), 7U);
    EXPECT_EQ(DescribeTake(takes[0]).note, "music file gone");
    const TakeRow folder = DescribeTake(takes[1]);
    EXPECT_EQ(folder.started, "2026-12-17 00:00:00 UTC");
    EXPECT_EQ(folder.steps, "0");
    // This take has no sidecar either, but the note gives the reason the steps could not be read.
    EXPECT_EQ(folder.note, "incomplete: Cannot open file \"" + m_folder +
                               "/20261217-000000-000_folder.zvl\". Is a directory");
}

TEST_F(TakeStatesTest, ATakeOpensWithItsMusicOnlyWhileThatIsThere) {
    const std::vector<TakeEntry> takes = ListTakes(m_folder);
    ASSERT_EQ(takes.size(), 5U);
    // A take whose music is there opens with it and has nothing to tell the user.
    const TakeOpening kept = HowTakeOpens(takes[4]);
    EXPECT_EQ(kept.music, m_music);
    EXPECT_EQ(kept.notice, "");
    const TakeOpening gone = HowTakeOpens(takes[3]);
    EXPECT_EQ(gone.music, "");
    EXPECT_EQ(gone.notice, "The music file \"" + m_root.string() +
                               "/gone.mp3\" of this take is gone: it opens without music.");
    // Index 2 is the take with the sidecar of zeros. Unknown music gets its own notice, since
    // there is no file name to show.
    const TakeOpening unknown = HowTakeOpens(takes[2]);
    EXPECT_EQ(unknown.music, "");
    EXPECT_EQ(unknown.notice, "This take does not say which music file it was recorded to: it "
                              "opens without music.");
    // The music is looked at when the take opens, not when it was listed.
    std::filesystem::remove(m_music);
    // The same entry as above, listed while the file existed, now opens without music.
    EXPECT_EQ(HowTakeOpens(takes[4]).music, "");
}

} // namespace
} // namespace zuvalo::journal
