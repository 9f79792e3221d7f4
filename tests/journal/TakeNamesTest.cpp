/*
 * Checks how a take gets its place on disk: the folder chosen from the environment, the file name
 * derived from the music's path, and the sidecar that keeps that path exactly. The name may lose
 * characters, so the sidecar is what leads back to the music. The names are tried both on the
 * naming function alone and through a real writer.
 */
#include "fakes/TakeFolderFixture.h"

#include "journal/TakeFolder.h"
#include "journal/TakeSidecar.h"

#include <gtest/gtest.h>

namespace zuvalo::journal {
namespace {

using namespace std::chrono_literals;

// One music path and the base name expected from it; `what` is only for messages.
struct HostileName {
    const char* what;
    std::string music;
    std::string base;
};

// GoogleTest finds this by its name and prints the short label instead of the struct's raw bytes.
void PrintTo(const HostileName& name, std::ostream* out) {
    *out << name.what;
}

// The last part of the path is taken and its extension dropped. Each run of other characters
// becomes one "_", none is left at either end, and the result is cut to kMaxBaseBytes. So "My Song
// (live)!.mp3" gives "My_Song_live". If nothing remains, the name is "take". The NUL row passes
// its length, 10, as the string would otherwise end at the NUL.
const std::vector<HostileName> kHostileNames{
    {"plain", "/music/Song-1.ogg", "Song-1"},
    {"no folder", "song.wav", "song"},
    {"climbs out", "/music/../../../etc/passwd", "passwd"},
    {"only dots", "..", "take"},
    {"a trailing slash", "/music/songs/", "take"},
    {"hidden", "/music/.hidden.ogg", "hidden"},
    {"dots inside", "a.b.c.mp3", "a_b_c"},
    {"spaces and marks", "/m/My Song (live)!.mp3", "My_Song_live"},
    {"control characters", std::string("/m/\x01\n\r\tx\x7f y.ogg"), "x_y"},
    {"a NUL inside", std::string("/m/a\0b.ogg", 10), "a_b"},
    {"other scripts", "/m/Caf\xc3\xa9 \xe9\x9f\xb3\xe6\xa5\xbd.ogg", "Caf"},
    {"empty", "", "take"},
    {"very long", "/m/" + std::string(5000, 'x') + ".ogg", std::string(kMaxBaseBytes, 'x')},
    {"long runs of junk", "/m/" + std::string(3000, '.') + "a.ogg", "a"},
    {"a separator at the cut", "/m/" + std::string(kMaxBaseBytes - 1, 'x') + " yz.ogg",
     std::string(kMaxBaseBytes - 1, 'x')},
};

class HostileNameTest : public fakes::TakeFolderFixture,
                        public ::testing::WithParamInterface<HostileName> {};

TEST_P(HostileNameTest, TheTakeStaysInTheFolderUnderASafeName) {
    const HostileName& name = GetParam();
    EXPECT_EQ(TakeBaseName(name.music), name.base);

    TakeWriter writer(options());
    writer.handle({TakeEvent::Kind::Start, name.music, TakeEnd::NotEnded},
                  TakeWriter::Clock::now());
    writer.handle({TakeEvent::Kind::End, {}, TakeEnd::Escape}, TakeWriter::Clock::now());
    const std::filesystem::path steps = writer.stepsPath();
    // The parent must be the takes folder itself, so no part of the music's path may act as a
    // folder.
    EXPECT_EQ(steps.parent_path().string(), m_folder);
    EXPECT_EQ(steps.filename().string(), "20261215-160503-123_" + name.base + ".zvl");
    EXPECT_TRUE(std::filesystem::is_regular_file(steps));
    EXPECT_EQ(names(".zvl").size(), 1U);
    EXPECT_TRUE(m_reports.empty());
    // The sidecar gives the name back exactly, on its own line.
    const std::string sidecar = m_folder + "/20261215-160503-123_" + name.base + ".take";
    // Holds for line breaks and control characters too, as the sidecar escapes what would break
    // its lines.
    EXPECT_EQ(ParseTakeSidecar(readBytes(sidecar)).music, name.music);
}

INSTANTIATE_TEST_SUITE_P(Names, HostileNameTest, ::testing::ValuesIn(kHostileNames),
                         [](const ::testing::TestParamInfo<HostileName>& row) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // rows are named by index and not by `what`.
                             return "row" + std::to_string(row.index);
                         });

TEST(TakesFolderTest, FollowsTheStateHomeThenTheHomeFolder) {
    struct Case {
        const char* xdgStateHome;
        const char* home;
        std::string folder;
    };
    // XDG_STATE_HOME counts only when it is an absolute path; unset, empty or relative, it gives
    // way to the home folder. With no absolute home either, the result is empty.
    const std::vector<Case> cases{
        {"/state", "/home/me", "/state/zuvalo-stepgen/takes"},
        {"/state/", "/home/me", "/state/zuvalo-stepgen/takes"},
        {nullptr, "/home/me", "/home/me/.local/state/zuvalo-stepgen/takes"},
        {"", "/home/me", "/home/me/.local/state/zuvalo-stepgen/takes"},
        {"relative/state", "/home/me", "/home/me/.local/state/zuvalo-stepgen/takes"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakesFolder(c.xdgStateHome, c.home), c.folder)
            << (c.xdgStateHome ? c.xdgStateHome : "(unset)") << ", "
            << (c.home ? c.home : "(unset)");
    }
}

TEST(TakeSidecarTest, ReadsBackWhatItWrote) {
    // The values hold the characters the format itself uses: "%" becomes %25 and the line break
    // %0A, while the "=" in the saved path stays as it is and must still read back whole.
    const TakeSidecar written{"/m/a%b\nc.ogg", "2026-12-15T16:05:03.123Z", TakeEnd::WindowClosed,
                              "/out/x=y.zvl", "No space left on device"};
    const std::string text = FormatTakeSidecar(written);
    EXPECT_EQ(text, "music=/m/a%25b%0Ac.ogg\nstarted=2026-12-15T16:05:03.123Z\n"
                    "ended=window closed\nsaved=/out/x=y.zvl\nfailed=No space left on device\n");
    const TakeSidecar read = ParseTakeSidecar(text);
    EXPECT_EQ(read.music, written.music);
    EXPECT_EQ(read.started, written.started);
    EXPECT_EQ(read.ended, written.ended);
    EXPECT_EQ(read.saved, written.saved);
    EXPECT_EQ(read.failed, written.failed);
}

} // namespace
} // namespace zuvalo::journal
