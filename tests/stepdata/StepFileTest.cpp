/*
 * Saves and loads step lists as real files in the fixture's folder and compares bytes, messages
 * and leftovers. A save ends each line with CR LF, and a load gives the same lines back. Failures
 * surface as messages and must leave the old state alone: a failed save keeps the earlier file, a
 * failed load keeps the caller's list. SaveStepFile takes an optional write function, through
 * which the tests imitate a full disk.
 */
#include "stepdata/StepFile.h"

#include "fakes/StepFileFixture.h"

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

using fakes::StepFileTest;

TEST_F(StepFileTest, SavesEveryLineWithCrLfAndNothingElse) {
    SaveStepFile({"L 1520", "A 1987"}, path("a.zvl"));
    EXPECT_EQ(readBytes(path("a.zvl")), "L 1520\r\nA 1987\r\n");
}

TEST_F(StepFileTest, EmptyListSavesZeroBytesAndLoadsBackEmpty) {
    SaveStepFile({}, path("empty.zvl"));
    EXPECT_EQ(fs::file_size(path("empty.zvl")), 0u);
    // The list starts with an entry to show that loading replaces its contents, even when the file
    // is empty.
    StepList list{"old"};
    LoadStepFile(path("empty.zvl"), list);
    EXPECT_TRUE(list.empty());
}

TEST_F(StepFileTest, RoundTripKeepsLinesInOrderIncludingEmptyAndDuplicates) {
    // The byte B5 followed by a space is not valid UTF-8, so this line survives only if bytes pass
    // through unconverted.
    const StepList lines{"L 1520", "", "A 0", "A 0", "R -15", "\xB5 8-bit"};
    SaveStepFile(lines, path("round.zvl"));
    StepList loaded;
    LoadStepFile(path("round.zvl"), loaded);
    EXPECT_EQ(loaded, lines);
}

TEST_F(StepFileTest, SavingReplacesALongerFileCompletely) {
    // The new content is 5 bytes long, so any tail of the 1000 old ones would show up.
    writeBytes(path("old.zvl"), std::string(1000, 'x'));
    SaveStepFile({"B 1"}, path("old.zvl"));
    EXPECT_EQ(readBytes(path("old.zvl")), "B 1\r\n");
}

TEST_F(StepFileTest, SavingKeepsThePermissionsOfTheFileReplaced) {
    writeBytes(path("perm.zvl"), "x");
    ::chmod(path("perm.zvl").c_str(), 0640);
    SaveStepFile({"B 1"}, path("perm.zvl"));
    // A newly created file would get its mode from the creation defaults and the umask, so 0640
    // has to be carried over from the old file.
    EXPECT_EQ(fs::status(path("perm.zvl")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(StepFileTest, SavingThroughALinkReplacesTheLinkedFile) {
    writeBytes(path("real.zvl"), "old\r\n");
    fs::create_symlink(path("real.zvl"), path("link.zvl"));
    SaveStepFile({"Y 9"}, path("link.zvl"));
    // Renaming a new file onto the link's own path would turn the link into a plain file; the save
    // has to act on the link's target.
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
    // The working directory belongs to the whole process, so it is restored before the check and
    // later tests are unaffected.
    fs::current_path(previous);
    EXPECT_EQ(message,
              "Cannot create file \"" + path("nope/x.zvl") + "\". No such file or directory");
}

// A disk that fills up after `limit` bytes: later writes fail with ENOSPC.
WriteFunction DiskFullAfter(std::size_t limit) {
    // The count is shared so that copies of the returned function draw on the same disk space.
    auto written = std::make_shared<std::size_t>(0);
    return [=](int fd, const void* data, std::size_t size) -> ssize_t {
        const std::size_t room = limit - *written;
        if (room == 0) {
            errno = ENOSPC;
            return -1;
        }
        // A write that crosses the limit is cut short, not refused. With a limit of 5, a 40-byte
        // write stores 5 bytes and returns 5; the error comes only when the caller writes the
        // rest.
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
    // The eight lines take 5 bytes each, 40 in all, so a limit of 39 fails on the very last byte
    // and 0 fails on the first write.
    for (std::size_t limit : {0u, 1u, 5u, 16u, 39u}) {
        SCOPED_TRACE(limit);
        writeBytes(path("chart.zvl"), earlier);
        EXPECT_EQ(messageOf([&] { SaveStepFile(bigger, path("chart.zvl"), DiskFullAfter(limit)); }),
                  "Stream write error");
        EXPECT_EQ(readBytes(path("chart.zvl")), earlier);
        EXPECT_EQ(entriesInFolder(), 1u) << "a temporary file was left behind";
    }
}

TEST_F(StepFileTest, AFailedWriteOfANewFileLeavesNoFile) {
    EXPECT_EQ(messageOf([&] {
                  SaveStepFile({"A 1", "B 2"}, path("new.zvl"), DiskFullAfter(3));
              }),
              "Stream write error");
    EXPECT_EQ(entriesInFolder(), 0u);
}

TEST_F(StepFileTest, AWriteThatJustFitsSucceeds) {
    // Two lines of 5 bytes fill the limit of 10 exactly. One more call to the write function, even
    // with no data, would fail.
    SaveStepFile({"A 1", "B 2"}, path("fit.zvl"), DiskFullAfter(10));
    EXPECT_EQ(readBytes(path("fit.zvl")), "A 1\r\nB 2\r\n");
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
