#include "stepdata/StepFile.h"

#include "base/Error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace zuvalo {
namespace {

namespace fs = std::filesystem;

class StepFileTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "stepfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    static std::string readBytes(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeBytes(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    std::size_t entriesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
    }

    // Calls `action` and returns the message of the Error it throws ("" when none).
    template <typename Action> static std::string messageOf(Action action) {
        try {
            action();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    fs::path m_dir;
};

TEST_F(StepFileTest, SavesEveryLineWithCrLfAndNothingElse) {
    SaveStepFile({"L 1520", "A 1987"}, path("a.zvl"));
    EXPECT_EQ(readBytes(path("a.zvl")), "L 1520\r\nA 1987\r\n");
}

TEST_F(StepFileTest, EmptyListSavesZeroBytesAndLoadsBackEmpty) {
    SaveStepFile({}, path("empty.zvl"));
    EXPECT_EQ(fs::file_size(path("empty.zvl")), 0u);
    StepList list{"old"};
    LoadStepFile(path("empty.zvl"), list);
    EXPECT_TRUE(list.empty());
}

TEST_F(StepFileTest, RoundTripKeepsLinesInOrderIncludingEmptyAndDuplicates) {
    const StepList lines{"L 1520", "", "A 0", "A 0", "R -15", "\xB5 8-bit"};
    SaveStepFile(lines, path("round.zvl"));
    StepList loaded;
    LoadStepFile(path("round.zvl"), loaded);
    EXPECT_EQ(loaded, lines);
}

TEST_F(StepFileTest, SavingReplacesALongerFileCompletely) {
    writeBytes(path("old.zvl"), std::string(1000, 'x'));
    SaveStepFile({"B 1"}, path("old.zvl"));
    EXPECT_EQ(readBytes(path("old.zvl")), "B 1\r\n");
}

TEST_F(StepFileTest, SavingKeepsThePermissionsOfTheFileReplaced) {
    writeBytes(path("perm.zvl"), "x");
    ::chmod(path("perm.zvl").c_str(), 0640);
    SaveStepFile({"B 1"}, path("perm.zvl"));
    EXPECT_EQ(fs::status(path("perm.zvl")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(StepFileTest, SavingThroughALinkReplacesTheLinkedFile) {
    writeBytes(path("real.zvl"), "old\r\n");
    fs::create_symlink(path("real.zvl"), path("link.zvl"));
    SaveStepFile({"Y 9"}, path("link.zvl"));
    EXPECT_TRUE(fs::is_symlink(path("link.zvl")));
    EXPECT_EQ(readBytes(path("real.zvl")), "Y 9\r\n");
}

TEST_F(StepFileTest, CannotCreateNamesTheFullPathAndTheReason) {
    const std::string missing = path("no-such-folder/out.zvl");
    EXPECT_EQ(messageOf([&] { SaveStepFile({"A 1"}, missing); }),
              "Cannot create file \"" + missing + "\". No such file or directory");

    fs::create_directory(path("folder.zvl"));
    EXPECT_EQ(messageOf([&] { SaveStepFile({"A 1"}, path("folder.zvl")); }),
              "Cannot create file \"" + path("folder.zvl") + "\". Is a directory");
    EXPECT_TRUE(fs::is_directory(path("folder.zvl")));
}

TEST_F(StepFileTest, RelativeNamesAreShownAsFullPaths) {
    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    const std::string message = messageOf([] { SaveStepFile({}, "sub/../nope/x.zvl"); });
    fs::current_path(previous);
    EXPECT_EQ(message,
              "Cannot create file \"" + path("nope/x.zvl") + "\". No such file or directory");
}

// A disk that fills up after `limit` bytes: later writes fail with ENOSPC.
WriteFunction diskFullAfter(std::size_t limit) {
    auto written = std::make_shared<std::size_t>(0);
    return [=](int fd, const void* data, std::size_t size) -> ssize_t {
        const std::size_t room = limit - *written;
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t n = std::min(room, size);
        const ssize_t done = ::write(fd, data, n);
        if (done > 0) {
            *written += static_cast<std::size_t>(done);
        }
        return done;
    };
}

TEST_F(StepFileTest, AFailedWriteLeavesTheEarlierChartByteForByte) {
    const std::string earlier = "L 1520\r\nA 1987\r\nR 2500\r\n";
    const StepList bigger{"L 1", "A 2", "X 3", "Y 4", "B 5", "R 6", "L 7", "A 8"};
    for (std::size_t limit : {0u, 1u, 5u, 16u, 39u}) {
        SCOPED_TRACE(limit);
        writeBytes(path("chart.zvl"), earlier);
        EXPECT_EQ(messageOf([&] { SaveStepFile(bigger, path("chart.zvl"), diskFullAfter(limit)); }),
                  "Stream write error");
        EXPECT_EQ(readBytes(path("chart.zvl")), earlier);
        EXPECT_EQ(entriesInFolder(), 1u) << "a temporary file was left behind";
    }
}

TEST_F(StepFileTest, AFailedWriteOfANewFileLeavesNoFile) {
    EXPECT_EQ(messageOf([&] {
                  SaveStepFile({"A 1", "B 2"}, path("new.zvl"), diskFullAfter(3));
              }),
              "Stream write error");
    EXPECT_EQ(entriesInFolder(), 0u);
}

TEST_F(StepFileTest, AWriteThatJustFitsSucceeds) {
    SaveStepFile({"A 1", "B 2"}, path("fit.zvl"), diskFullAfter(10));
    EXPECT_EQ(readBytes(path("fit.zvl")), "A 1\r\nB 2\r\n");
}

struct Split {
    const char* name;
    std::string bytes;
    StepList lines;
};

TEST_F(StepFileTest, LoadSplitsLinesByTheReaderRule) {
    using namespace std::string_literals;
    const Split cases[] = {
        {"crlf", "L 1\r\nA 2\r\n", {"L 1", "A 2"}},
        {"lf only", "L 1\nA 2\n", {"L 1", "A 2"}},
        {"cr only", "L 1\rA 2\r", {"L 1", "A 2"}},
        {"lf cr adds an empty line", "L 1\n\rA 2", {"L 1", "", "A 2"}},
        {"last line without break", "L 1\r\nA 2", {"L 1", "A 2"}},
        {"empty lines inside", "L 1\r\n\r\n\r\nA 2\r\n", {"L 1", "", "", "A 2"}},
        {"nul ends the text", "L 1\r\nA 2\0B 3\r\n"s, {"L 1", "A 2"}},
        {"nul at the start", "\0L 1"s, {}},
        {"nothing is trimmed", " L 1 \r\n\tA\r\n", {" L 1 ", "\tA"}},
        {"byte-order mark stays", "\xEF\xBB\xBFL 1\r\n", {"\xEF\xBB\xBFL 1"}},
        {"empty file", "", {}},
        {"one lone break", "\r\n", {""}},
    };
    for (const Split& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("in.zvl"), c.bytes);
        StepList list{"previous"};
        LoadStepFile(path("in.zvl"), list);
        EXPECT_EQ(list, c.lines);
    }
}

TEST_F(StepFileTest, LoadFailureNamesTheFileAndKeepsTheList) {
    StepList list{"L 1", "A 2"};
    EXPECT_EQ(messageOf([&] { LoadStepFile(path("missing.zvl"), list); }),
              "Cannot open file \"" + path("missing.zvl") + "\". No such file or directory");
    EXPECT_EQ(messageOf([&] { LoadStepFile(m_dir.string(), list); }),
              "Cannot open file \"" + m_dir.string() + "\". Is a directory");
    EXPECT_EQ(list, (StepList{"L 1", "A 2"}));
}

TEST(SystemErrorText, DropsTrailingFullStopsSpacesAndControls) {
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
}

} // namespace
} // namespace zuvalo
