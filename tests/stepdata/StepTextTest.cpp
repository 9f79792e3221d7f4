/*
 * Checks how raw bytes become lines, through LoadStepFile and through StepTextSplitter directly,
 * with one table holding both to the same rule. CR LF, a lone CR and a lone LF each end a line, a
 * NUL ends the text, and other bytes are kept. The splitter is fed pieces in order, then finish
 * hands over the lines.
 */
#include "stepdata/StepText.h"
#include "stepdata/StepFile.h"

#include "fakes/StepFileFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zuvalo {
namespace {

using namespace std::string_literals;
using fakes::StepFileTest;

struct Split {
    const char* name;
    std::string bytes;
    StepList lines;
};

// A break ends a line and does not start another, so a final one adds nothing and a file of just
// CR LF holds one empty line. Rows with a NUL need the s suffix, because a plain literal would be
// cut at the NUL.
const Split kSplits[] = {
    {"crlf", "L 1\r\nA 2\r\n", {"L 1", "A 2"}},
    {"lf only", "L 1\nA 2\n", {"L 1", "A 2"}},
    {"cr only", "L 1\rA 2\r", {"L 1", "A 2"}},
    {"lf cr adds an empty line", "L 1\n\rA 2", {"L 1", "", "A 2"}},
    {"last line without break", "L 1\r\nA 2", {"L 1", "A 2"}},
    {"empty lines inside", "L 1\r\n\r\n\r\nA 2\r\n", {"L 1", "", "", "A 2"}},
    {"nul ends the text", "L 1\r\nA 2\0B 3\r\n"s, {"L 1", "A 2"}},
    {"nul right after a cr", "L 1\r\0A 2"s, {"L 1"}},
    {"nul at the start", "\0L 1"s, {}},
    {"nothing is trimmed", " L 1 \r\n\tA\r\n", {" L 1 ", "\tA"}},
    {"byte-order mark stays", "\xEF\xBB\xBFL 1\r\n", {"\xEF\xBB\xBFL 1"}},
    {"empty file", "", {}},
    {"one lone break", "\r\n", {""}},
    {"cr cr", "\r\r", {"", ""}},
};

TEST_F(StepFileTest, LoadSplitsLinesByTheReaderRule) {
    for (const Split& c : kSplits) {
        SCOPED_TRACE(c.name);
        writeBytes(path("in.zvl"), c.bytes);
        StepList list{"previous"};
        LoadStepFile(path("in.zvl"), list);
        EXPECT_EQ(list, c.lines);
    }
}

// The file arrives in pieces of any size: a CR LF or a NUL split between two reads changes nothing.
TEST(StepTextSplitter, PiecesOfEverySizeGiveTheSameLines) {
    for (const Split& c : kSplits) {
        // The largest piece exceeds the text, which then arrives in one call. For the empty text
        // feed is never called, and finish must still work.
        for (std::size_t piece = 1; piece <= c.bytes.size() + 1; ++piece) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            StepTextSplitter splitter;
            for (std::size_t at = 0; at < c.bytes.size(); at += piece) {
                splitter.feed(std::string_view(c.bytes).substr(at, piece));
            }
            EXPECT_EQ(splitter.finish(), c.lines);
        }
    }
}

TEST(StepTextSplitter, SaysWhenTheTextEndedAndIgnoresTheRest) {
    StepTextSplitter splitter;
    // The CR already ends the line; the LF that opens the next piece belongs to it and must not
    // add an empty line.
    EXPECT_EQ(splitter.feed("A 1\r"), StepTextSplitter::Status::More);
    EXPECT_EQ(splitter.feed("\nB 2\0C 3"s), StepTextSplitter::Status::Ended);
    EXPECT_EQ(splitter.feed("D 4\r\n"), StepTextSplitter::Status::Ended);
    EXPECT_EQ(splitter.finish(), (StepList{"A 1", "B 2"}));
}

// Each line costs its characters plus one string's bookkeeping; a limit of exactly that much
// holds the lines, one byte less refuses them.
TEST(StepTextSplitter, LimitCountsCharactersAndOneStringPerLine) {
    const std::string text = "A 1\r\n\r\nB 22";
    // The 7 characters of the three lines count, the 4 break bytes do not.
    const std::size_t cost = 3 + 0 + 4 + 3 * sizeof(std::string);
    StepTextSplitter exact(cost);
    EXPECT_EQ(exact.feed(text), StepTextSplitter::Status::More);
    EXPECT_EQ(exact.finish(), (StepList{"A 1", "", "B 22"}));

    StepTextSplitter tooSmall(cost - 1);
    // The last line has no break yet, so the refusal here shows that an unfinished line counts
    // too. The refusal then persists for later pieces.
    EXPECT_EQ(tooSmall.feed(text), StepTextSplitter::Status::TooLarge);
    EXPECT_EQ(tooSmall.feed("more"), StepTextSplitter::Status::TooLarge);
}

} // namespace
} // namespace zuvalo
