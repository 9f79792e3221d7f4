// --offset and --take N --output FILE --apply-offset on a scratch takes folder, without the
// program around them.
#include "app/TakeCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <stdlib.h>

namespace zuvalo::app {
namespace {

// What a command printed on its two streams.
class Streams {
public:
    Streams()
        : m_out(std::tmpfile())
        , m_err(std::tmpfile()) {}
    ~Streams() {
        std::fclose(m_out);
        std::fclose(m_err);
    }
    // Copying is ruled out because two copies would close the same files twice.
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

    std::FILE* out() { return m_out; }
    std::FILE* err() { return m_err; }
    std::string outText() { return read(m_out); }
    std::string errText() { return read(m_err); }

private:
    // Leaves the stream open for the destructor to close, so a test may read the same text more
    // than once. The rewind is also what makes it legal to switch from writing to reading on the
    // same stream.
    static std::string read(std::FILE* file) {
        std::rewind(file);
        std::string text;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
            text += static_cast<char>(c);
        }
        return text;
    }
    std::FILE* m_out;
    std::FILE* m_err;
};

// A takes folder holding one take, and where the written chart goes.
class OffsetOnATake : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "offset-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so m_root may be set only after this
        // call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_takes = (m_root / "takes").string();
        std::filesystem::create_directories(m_takes);
        // The stream is a temporary that closes at the end of this statement, so the take is on
        // disk before any command runs. Binary mode keeps the CRLF line ends as written.
        std::ofstream(m_takes + "/20261215-160503-123_Song.zvl", std::ios::binary)
            << "L 10\r\nA 1000\r\n# kept\r\nB 1520\r\n";
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // Has no extension: the command adds .zvl itself, which is why written() and the existence
    // checks append it.
    std::string output() const { return (m_root / "out").string(); }
    // Yields an empty string when the file does not exist, so a missing chart shows up as a failed
    // comparison.
    std::string written() const {
        std::ifstream in(output() + ".zvl", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_root;
    std::string m_takes;
    Streams m_streams;
};

TEST_F(OffsetOnATake, TakesTheOffsetOffEveryNoteAndSaysWhereNotesStopped) {
    EXPECT_EQ(
        WriteTakeWithOffsetCommand(m_takes, 1, output(), 23.4, m_streams.out(), m_streams.err()),
        0);
    // 1000 - 23.4 = 976.6 is written as 977, and 1520 - 23.4 = 1496.6 as 1497. 10 - 23.4 would
    // fall below 0, so L stops at 0 and is the one note counted in the message. The # line passes
    // through unchanged and in its place.
    EXPECT_EQ(written(), "L 0\r\nA 977\r\n# kept\r\nB 1497\r\n");
    EXPECT_EQ(m_streams.outText(),
              "Take 1 written to " + output() +
                  ".zvl with your offset of +23 ms taken off\n"
                  "1 note could not move the whole offset and stopped at 0 ms, the earliest a "
                  "note may be\n");
    EXPECT_EQ(m_streams.errText(), "");
}

TEST_F(OffsetOnATake, AnEarlyOffsetMovesNotesLater) {
    EXPECT_EQ(
        WriteTakeWithOffsetCommand(m_takes, 1, output(), -8.0, m_streams.out(), m_streams.err()),
        0);
    // Taking off -8 adds 8, so 10 becomes 18. No note can reach the limit at 0 in this direction.
    EXPECT_EQ(written(), "L 18\r\nA 1008\r\n# kept\r\nB 1528\r\n");
}

TEST_F(OffsetOnATake, WithoutAnOffsetNothingIsWritten) {
    // nullopt means that no offset has been measured, which is an error here, unlike a measured
    // offset of 0.
    EXPECT_EQ(WriteTakeWithOffsetCommand(m_takes, 1, output(), std::nullopt, m_streams.out(),
                                         m_streams.err()),
              1);
    EXPECT_FALSE(std::filesystem::exists(output() + ".zvl"));
    EXPECT_EQ(m_streams.errText(), "zuvalo-stepgen: No offset yet: calibrate first with "
                                   "zuvalo-stepgen --calibrate (nothing was written).\n");
    EXPECT_EQ(m_streams.outText(), "");
}

TEST_F(OffsetOnATake, ATakeThatIsNotThereIsAnError) {
    // The folder holds one take, so number 2 is the first that does not exist. The offset is
    // valid, which leaves the number as the only cause of failure.
    EXPECT_EQ(
        WriteTakeWithOffsetCommand(m_takes, 2, output(), 5.0, m_streams.out(), m_streams.err()), 1);
    EXPECT_FALSE(std::filesystem::exists(output() + ".zvl"));
    EXPECT_NE(m_streams.errText().find("There is no take 2"), std::string::npos);
}

TEST(ShowOffset, PrintsWholeMsOrNone) {
    // -7.5 goes to -8 and is not cut to -7. 0.2 prints 0 and not none, because an offset that
    // rounds to nothing is still an offset.
    for (const auto& [offset, text] : {std::pair<std::optional<double>, std::string>{23.4, "23\n"},
                                       {-7.5, "-8\n"},
                                       {0.2, "0\n"},
                                       {std::nullopt, "none\n"}}) {
        // Fresh streams for each row, since text from an earlier row would otherwise still be in
        // the file.
        Streams streams;
        EXPECT_EQ(ShowOffsetCommand(offset, streams.out()), 0);
        EXPECT_EQ(streams.outText(), text);
    }
}

} // namespace
} // namespace zuvalo::app
