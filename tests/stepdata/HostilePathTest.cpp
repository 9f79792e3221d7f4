// Step files against names that are not plain files, and folders the user cannot write. Each
// call that could hang runs in a child process with a time limit.
#include "stepdata/StepFile.h"

#include "fakes/ChildProcess.h"
#include "fakes/StepFileFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace zuvalo {
namespace {

namespace fs = std::filesystem;
using fakes::ChildOutcome;
using fakes::RunInChild;

// How each kind of name that is not a plain file is made in the test folder.
enum class Kind { Fifo, LinkToFifo, Socket, Folder };

// Gives the tests a load and a save that cannot hang the test run, and ways to make the names they
// are tried on. Both hand back the error message as text, and an empty text means the call
// succeeded.
class HostilePathTest : public fakes::StepFileTest {
protected:
    // Loads `name` into a list holding one line, in a child with a time limit; returns the
    // message, with a note when the list changed.
    static std::string loadBounded(const std::string& name) {
        // The list lives in the child's memory, where the parent cannot see it, so the comparison
        // is made there and a change travels back inside the message.
        const ChildOutcome outcome = RunInChild([name] {
            StepList list{"L 1"};
            std::string message = messageOf([&] { LoadStepFile(name, list); });
            if (list != StepList{"L 1"}) {
                message += " (the list changed)";
            }
            return message;
        });
        // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in
        // a function that returns a string.
        EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Finished) << outcome.text;
        return outcome.text;
    }

    // Saves a two-line chart as `name` in a child with a time limit; returns the message.
    static ChildOutcome saveBounded(const std::string& name, bool asNobody = false,
                                    const WriteFunction& write = nullptr) {
        // The whole outcome goes back, not just its text, because a run as nobody can be skipped
        // and the caller must then skip its test too.
        return RunInChild(
            [name, write] {
                return messageOf([&] {
                    // Without a write function the shorter call is used, so these tests go through
                    // the default way of writing.
                    if (write) {
                        SaveStepFile({"A 1", "B 2"}, name, write);
                    } else {
                        SaveStepFile({"A 1", "B 2"}, name);
                    }
                });
            },
            asNobody);
    }

    void makeFifo(const std::string& name) const {
        // Opening a pipe for reading normally waits until somebody opens it for writing, which
        // nobody does here. That wait is what the time limit guards against.
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0666), 0);
    }
    void makeSocket(const std::string& name) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // Starts as zeros, so the path copied in below ends with a NUL, which copy() does not add.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string full = path(name);
        // Strictly less, to leave room for that NUL. A very long temporary folder name would stop
        // the helper here.
        ASSERT_LT(full.size(), sizeof address.sun_path);
        full.copy(address.sun_path, full.size());
        // It is bind() that makes the socket file.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd); // the socket file stays
    }

    // Makes `name` in the test folder as a file of that kind (a link to a pipe: beside "pipe").
    void make(Kind kind, const std::string& name) const {
        switch (kind) {
        case Kind::Fifo:
            makeFifo(name);
            break;
        case Kind::LinkToFifo:
            // The pipe's name is fixed, so a second one in the same folder fails until the first
            // is removed.
            makeFifo("pipe");
            fs::create_symlink(path("pipe"), path(name));
            break;
        case Kind::Socket:
            makeSocket(name);
            break;
        case Kind::Folder:
            fs::create_directory(path(name));
            break;
        }
    }

    static mode_t typeOf(const std::string& file) {
        struct stat info {};
        // lstat() looks at the link itself, so a link replaced by a plain file shows as a change.
        // A missing name gives 0, which matches no file type.
        return ::lstat(file.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }
};

// The reason is the end of the expected message. For a link it tells what the link leads to, not
// that it is a link.
struct NotAFile {
    const char* name;
    Kind kind;
    const char* reason;
};

const NotAFile kNotFiles[] = {
    {"named pipe without a writer", Kind::Fifo, "Is a named pipe"},
    {"link to a named pipe", Kind::LinkToFifo, "Is a named pipe"},
    {"socket", Kind::Socket, "Is a socket"},
    {"folder", Kind::Folder, "Is a directory"},
};

TEST_F(HostilePathTest, LoadingWhatIsNotAFileFailsAtOnceAndKeepsTheList) {
    for (const NotAFile& c : kNotFiles) {
        SCOPED_TRACE(c.name);
        const std::string name = path("in.zvl");
        // Clears what the round before left under this name. A link is removed without its target,
        // which is why "pipe" has its own removal below.
        fs::remove(name);
        make(c.kind, "in.zvl");
        EXPECT_EQ(loadBounded(name), "Cannot open file \"" + name + "\". " + c.reason);
        fs::remove(path("pipe"));
    }
    // Reading would not reveal these: /dev/zero has no end and /dev/null looks like an empty
    // chart. They have to be refused by their type.
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        EXPECT_EQ(loadBounded(device),
                  "Cannot open file \"" + std::string(device) + "\". Is a character device");
    }
}

TEST_F(HostilePathTest, SavingOntoWhatIsNotAFileIsRefusedAndReplacesNothing) {
    for (const NotAFile& c : kNotFiles) {
        SCOPED_TRACE(c.name);
        // A fresh folder each round, so the entry count taken below covers just this kind; the
        // link to a pipe makes two entries, the others one.
        fs::remove_all(m_dir);
        fs::create_directory(m_dir);
        const std::string name = path("out.zvl");
        make(c.kind, "out.zvl");
        const mode_t before = typeOf(name);
        const std::size_t entries = entriesInFolder();
        const ChildOutcome outcome = saveBounded(name);
        EXPECT_EQ(outcome.kind, ChildOutcome::Kind::Finished);
        EXPECT_EQ(outcome.text, "Cannot create file \"" + name + "\". " + c.reason);
        EXPECT_EQ(typeOf(name), before);
        // An equal count shows that the refused save left no extra file behind.
        EXPECT_EQ(entriesInFolder(), entries);
    }
}

TEST_F(HostilePathTest, SavingOntoACharacterDeviceIsRefused) {
    // The real /dev/null, by a user who may write to it but must never get it replaced.
    ChildOutcome outcome = saveBounded("/dev/null", /*asNobody=*/true);
    if (outcome.kind == ChildOutcome::Kind::Skipped) {
        GTEST_SKIP() << outcome.text;
    }
    EXPECT_EQ(outcome.text, "Cannot create file \"/dev/null\". Is a character device");
    EXPECT_EQ(typeOf("/dev/null"), S_IFCHR);

    // As root, a device node of our own (the same device as /dev/null) stands in for it.
    if (::getuid() != 0) {
        // Making a device node takes root, so for other users the test ends with the check above.
        return;
    }
    const std::string node = path("null");
    // Even root can be denied this, for example in a container, and that says nothing about
    // saving.
    if (::mknod(node.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
        GTEST_SKIP() << "cannot make a device node here";
    }
    outcome = saveBounded(node);
    EXPECT_EQ(outcome.text, "Cannot create file \"" + node + "\". Is a character device");
    EXPECT_EQ(typeOf(node), S_IFCHR);
    EXPECT_EQ(entriesInFolder(), 1u);
}

TEST_F(HostilePathTest, SavingThroughADanglingLinkCreatesItsTarget) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links; // link name -> what it holds
        // Where the bytes must arrive, seen from the test folder.
        std::string target;
    } cases[] = {
        {"absolute", {{"out.zvl", path("chart.zvl")}}, "chart.zvl"},
        {"relative", {{"out.zvl", "chart.zvl"}}, "chart.zvl"},
        {"into a folder", {{"out.zvl", "sub/chart.zvl"}}, "sub/chart.zvl"},
        {"chain of two", {{"out.zvl", "middle"}, {"middle", "chart.zvl"}}, "chart.zvl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "sub");
        for (const auto& [link, holds] : c.links) {
            // A link can be made before its target exists. A relative one is resolved from the
            // folder the link is in.
            fs::create_symlink(holds, path(link));
        }
        const ChildOutcome outcome = saveBounded(path("out.zvl"));
        EXPECT_EQ(outcome.text, "");
        EXPECT_EQ(readBytes(path(c.target)), "A 1\r\nB 2\r\n");
        // The save must write at the end of the chain and leave each link as it was. With out.zvl
        // -> middle -> chart.zvl, chart.zvl is created and both links still hold the same text.
        for (const auto& [link, holds] : c.links) {
            EXPECT_TRUE(fs::is_symlink(path(link)));
            EXPECT_EQ(fs::read_symlink(path(link)), holds);
        }
    }
}

TEST_F(HostilePathTest, SavingThroughABrokenLinkIsRefusedAndKeepsTheLink) {
    // Unlike the dangling links above, this one leads into a folder that does not exist, so its
    // target cannot be created.
    fs::create_symlink("no-such-folder/chart.zvl", path("missing.zvl"));
    EXPECT_EQ(saveBounded(path("missing.zvl")).text,
              "Cannot create file \"" + path("missing.zvl") + "\". No such file or directory");
    // Two links that point at each other, so following them has no end. The message names the link
    // the caller gave.
    fs::create_symlink("loop-b.zvl", path("loop-a.zvl"));
    fs::create_symlink("loop-a.zvl", path("loop-b.zvl"));
    EXPECT_EQ(saveBounded(path("loop-a.zvl")).text, "Cannot create file \"" + path("loop-a.zvl") +
                                                        "\". Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(path("missing.zvl")));
    EXPECT_TRUE(fs::is_symlink(path("loop-a.zvl")));
    // The three links and nothing else: neither refusal left a file behind.
    EXPECT_EQ(entriesInFolder(), 3u);
}

TEST_F(HostilePathTest, LoadingAHugeFileStopsAtItsFirstNul) {
    // A gigabyte of nothing after two lines; sparse, so it costs no disk.
    writeBytes(path("huge.zvl"), "A 1\r\nB 2");
    // Growing a file fills it with zeros, so the first NUL comes right after "B 2" and has to end
    // that line, which has no line break.
    fs::resize_file(path("huge.zvl"), std::uintmax_t{1} << 30);
    const ChildOutcome outcome = RunInChild([name = path("huge.zvl")] {
        StepList list;
        LoadStepFile(name, list);
        return list == StepList{"A 1", "B 2"} ? "ok" : "wrong lines";
    });
    EXPECT_EQ(outcome.text, "ok");
}

TEST_F(HostilePathTest, LoadingLinesOverTheLimitFailsAndKeepsTheList) {
    constexpr std::size_t kLimit = 1024 * 1024;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"many short lines",
         [] {
             // Five bytes a line, so the loop stops after 209716 lines at 1048580 bytes, just past
             // the limit.
             std::string text;
             while (text.size() < kLimit) {
                 text += "A 1\r\n";
             }
             return text;
         }()},
        {"one endless line", std::string(kLimit + 1, 'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path("big.zvl"), c.bytes);
        StepList list{"L 1"};
        // Runs without a child, because a file of about 1 MiB comes to an end by itself.
        EXPECT_EQ(messageOf([&] { LoadStepFile(path("big.zvl"), list, kLimit); }),
                  "Cannot open file \"" + path("big.zvl") +
                      "\". File too large for a step chart (its lines would take over 1 MiB of "
                      "memory)");
        EXPECT_EQ(list, StepList{"L 1"});
    }
}

// A folder the user cannot write: as root, the child gives up root first.
class ReadOnlyFolderTest : public HostilePathTest {
protected:
    void SetUp() override {
        // The base comes first, since the locked folder is made inside its m_dir.
        HostilePathTest::SetUp();
        m_folder = m_dir / "locked";
        fs::create_directory(m_folder);
    }
    // Gives the write permission back before the base cleans up, because removing files from a
    // folder needs it.
    void TearDown() override {
        ::chmod(m_folder.c_str(), 0755);
        HostilePathTest::TearDown();
    }
    std::string inFolder(const std::string& name) const { return (m_folder / name).string(); }
    // Makes the folder read-only; false when this user could write to it all the same.
    bool lock() const {
        ::chmod(m_folder.c_str(), 0555);
        // Root passes access() whatever the mode says, but its child gives up root, so the lock
        // counts for it. For other users access() gives the answer.
        return ::getuid() == 0 || ::access(m_folder.c_str(), W_OK) != 0;
    }
    std::size_t entries() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()));
    }
    fs::path m_folder;
};

// A disk that is full after `limit` bytes.
WriteFunction FullAfter(std::size_t limit) {
    // The count lives in the function object, so each copy goes on from its own count. With a
    // limit of 3 the first call writes at most 3 bytes, and later calls fail once those are
    // written.
    return [limit, written = std::size_t{0}](int fd, const void* data,
                                             std::size_t size) mutable -> ssize_t {
        if (written >= limit) {
            // Set by hand, since a real write() that fails leaves its reason in errno.
            errno = ENOSPC;
            return -1;
        }
        // The check above keeps written below limit, so the subtraction cannot wrap around.
        const ssize_t done = ::write(fd, data, std::min(size, limit - written));
        // A failed write returns -1, which must not be added to an unsigned count.
        written += done > 0 ? static_cast<std::size_t>(done) : 0;
        return done;
    };
}

TEST_F(ReadOnlyFolderTest, AWritableFileIsRewrittenInPlace) {
    writeBytes(inFolder("chart.zvl"), "L 1520\r\nA 1987\r\nR 2500\r\n");
    ::chmod(inFolder("chart.zvl").c_str(), 0666);
    // A file rewritten in place keeps its inode number, while a new file renamed over it would
    // bring another.
    const auto inode = [&] {
        struct stat info {};
        ::stat(inFolder("chart.zvl").c_str(), &info);
        return info.st_ino;
    };
    const auto before = inode();
    // Locked after the chart is written, as the folder takes no new files from then on.
    if (!lock()) {
        GTEST_SKIP() << "this user can write to a read-only folder";
    }
    const ChildOutcome outcome = saveBounded(inFolder("chart.zvl"), /*asNobody=*/true);
    if (outcome.kind == ChildOutcome::Kind::Skipped) {
        GTEST_SKIP() << outcome.text;
    }
    EXPECT_EQ(outcome.text, "");
    // The new chart has 10 bytes and the earlier one 24, so this also shows that the old tail was
    // cut off.
    EXPECT_EQ(readBytes(inFolder("chart.zvl")), "A 1\r\nB 2\r\n");
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ReadOnlyFolderTest, AFailedRewriteInPlacePutsTheEarlierChartBack) {
    const std::string earlier = "L 1520\r\nA 1987\r\nR 2500\r\n";
    writeBytes(inFolder("chart.zvl"), earlier);
    ::chmod(inFolder("chart.zvl").c_str(), 0666);
    if (!lock()) {
        GTEST_SKIP() << "this user can write to a read-only folder";
    }
    // Of the new chart's 10 bytes, 0 lets none through, 3 stops inside the first line and 9 is one
    // byte short of the end.
    for (std::size_t limit : {0u, 3u, 9u}) {
        SCOPED_TRACE(limit);
        const ChildOutcome outcome =
            saveBounded(inFolder("chart.zvl"), /*asNobody=*/true, FullAfter(limit));
        if (outcome.kind == ChildOutcome::Kind::Skipped) {
            GTEST_SKIP() << outcome.text;
        }
        EXPECT_EQ(outcome.text, "Stream write error");
        EXPECT_EQ(readBytes(inFolder("chart.zvl")), earlier);
    }
}

TEST_F(ReadOnlyFolderTest, WithoutAWritableFileNothingIsWritten) {
    writeBytes(inFolder("locked.zvl"), "L 1\r\n");
    ::chmod(inFolder("locked.zvl").c_str(), 0444);
    if (!lock()) {
        GTEST_SKIP() << "this user can write to a read-only folder";
    }
    // Two ways to be denied: locked.zvl exists but is read-only, and new.zvl would have to be
    // created in a folder that takes no new files.
    for (const char* name : {"locked.zvl", "new.zvl"}) {
        SCOPED_TRACE(name);
        const ChildOutcome outcome = saveBounded(inFolder(name), /*asNobody=*/true);
        if (outcome.kind == ChildOutcome::Kind::Skipped) {
            GTEST_SKIP() << outcome.text;
        }
        EXPECT_EQ(outcome.text, "Cannot create file \"" + inFolder(name) + "\". Permission denied");
    }
    EXPECT_EQ(readBytes(inFolder("locked.zvl")), "L 1\r\n");
    // Still one entry, so new.zvl was not created, not even empty.
    EXPECT_EQ(entries(), 1u);
}

} // namespace
} // namespace zuvalo
