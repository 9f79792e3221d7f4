#include "fakes/TakeFolderFixture.h"

#include "base/Error.h"
#include "journal/TakeListing.h"
#include "stepdata/StepFile.h"

#include <gtest/gtest.h>

namespace zuvalo::journal {
namespace {

using namespace std::chrono_literals;

class TakeListingTest : public fakes::TakeFolderFixture {
protected:
    // Two takes: the first ended by Escape and saved, the second killed mid-take.
    void SetUp() override {
        TakeFolderFixture::SetUp();
        TakeWriter writer(options());
        const auto now = TakeWriter::Clock::now();
        writer.handle({TakeEvent::Kind::Start, "/m/first.ogg", TakeEnd::NotEnded}, now);
        for (const std::string& line : m_firstSteps) {
            writer.handle({TakeEvent::Kind::Step, line, TakeEnd::NotEnded}, now);
        }
        writer.handle({TakeEvent::Kind::End, {}, TakeEnd::Escape}, now);
        writer.handle({TakeEvent::Kind::Saved, "/charts/first.zvl", TakeEnd::NotEnded}, now);
        m_wallNow += 90s;
        writer.handle({TakeEvent::Kind::Start, "/m/second.mp3", TakeEnd::NotEnded}, now);
        writer.handle({TakeEvent::Kind::Step, "R 42", TakeEnd::NotEnded}, now);
    }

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
    EXPECT_EQ(FormatTakeList(m_folder, takes),
              "Takes kept in " + m_folder + ", newest first:\n" +
                  "  1  2026-12-15 16:06:33 UTC       1 steps  not ended      /m/second.mp3  "
                  "(not saved)\n"
                  "  2  2026-12-15 16:05:03 UTC       4 steps  Escape         /m/first.ogg  "
                  "saved as /charts/first.zvl\n");
}

TEST_F(TakeListingTest, NoFolderMeansNoTakes) {
    const std::string none = m_folder + "/nothing";
    EXPECT_TRUE(ListTakes(none).empty());
    EXPECT_EQ(FormatTakeList(none, {}), "Takes kept in " + none + ": none\n");
}

TEST_F(TakeListingTest, ATakeIsWrittenBackAsSaveStepsWouldHaveWrittenIt) {
    const std::string saved = (m_root / "saved.zvl").string();
    SaveStepFile(m_firstSteps, saved);
    const std::string out = (m_root / "back").string();
    EXPECT_EQ(WriteTake(m_folder, 2, out), out + ".zvl");
    EXPECT_EQ(readBytes(out + ".zvl"), readBytes(saved));
    // The name is taken as the recorder's picker takes it: ".zvl" is appended even so.
    EXPECT_EQ(WriteTake(m_folder, 1, out + ".zvl"), out + ".zvl.zvl");
    EXPECT_EQ(readBytes(out + ".zvl.zvl"), "R 42\r\n");
}

TEST_F(TakeListingTest, ATakeThatIsNotThereIsAClearError) {
    for (const long number : {0L, 3L, -1L}) {
        try {
            WriteTake(m_folder, number, (m_root / "x").string());
            ADD_FAILURE() << "take " << number << " was written";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "There is no take " + std::to_string(number) + " (2 kept; see --takes)");
        }
    }
    EXPECT_FALSE(std::filesystem::exists(m_root / "x.zvl"));
}

} // namespace
} // namespace zuvalo::journal
